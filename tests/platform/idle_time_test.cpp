#include "platform/uIdleTime.h"

#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Restores DISPLAY when a test changed it.
class IdleTimeDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* psz = std::getenv("DISPLAY");
        m_fHad = psz != nullptr;
        if (psz)
            m_sOld = psz;
    }
    void TearDown() override
    {
        if (m_fHad)
            ::setenv("DISPLAY", m_sOld.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    bool m_fHad = false;
    std::string m_sOld;
};

TEST_F(IdleTimeDisplay, UnknownWithoutDisplay)
{
    ::unsetenv("DISPLAY");
    uint32_t nIdle = 12345;
    EXPECT_FALSE(TryGetUserIdleMs(nIdle));
    EXPECT_EQ(nIdle, 12345u);
}

TEST_F(IdleTimeDisplay, UnknownWhenTheDisplayCannotBeOpened)
{
    ::setenv("DISPLAY", "unix:/nonexistent-brelv-display:97", 1);
    uint32_t nIdle = 12345;
    EXPECT_FALSE(TryGetUserIdleMs(nIdle));
    EXPECT_EQ(nIdle, 12345u);
}

// A real X server: the idle time comes from its screen-saver extension. The server counts every
// client connection as activity, so each reading restarts the count and, on a loaded machine, the
// server may take its time to notice: a reading can only be bounded by the server's age.
TEST_F(IdleTimeDisplay, ReadsTheIdleTimeOfARealDisplay)
{
    const QString sXvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (sXvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QElapsedTimer oAge;
    oAge.start();
    QProcess x;
    QString sError;
    const QString sDisplay = StartXvfbServer(x, QStringLiteral("320x240x24"), &sError);
    ASSERT_FALSE(sDisplay.isEmpty()) << sError.toStdString();
    ::setenv("DISPLAY", sDisplay.toLocal8Bit().constData(), 1);

    uint32_t nFirst = 12345678, nSecond = 12345678;
    const bool fFirst = TryGetUserIdleMs(nFirst);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool fSecond = TryGetUserIdleMs(nSecond);
    const qint64 nAge = oAge.elapsed();
    x.terminate();
    x.waitForFinished(5000);

    ASSERT_TRUE(fFirst);
    ASSERT_TRUE(fSecond);
    EXPECT_LE(nFirst, uint32_t(nAge));
    EXPECT_LE(nSecond, uint32_t(nAge));
}

} // namespace
