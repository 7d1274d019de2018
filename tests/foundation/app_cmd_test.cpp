// The application command base: status texts and counted references.

#include "foundation/uAppCmd.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

class TTestCmd : public TZAppCmd
{
public:
    explicit TTestCmd(bool* AFreed = nullptr) : m_pFreed(AFreed) {}
    ~TTestCmd() override
    {
        if (m_pFreed != nullptr)
            *m_pFreed = true;
    }
    void BreakCmd() override { m_hrStatus = E_ABORT; }
    bool* m_pFreed;
};

TEST(AppCmd, StatusTexts)
{
    QLocale::setDefault(QLocale::c());
    TTestCmd c;
    c.m_sCmdName = QStringLiteral("Reading keys");
    EXPECT_EQ(c.GetStatusText(false), QStringLiteral("Executing \"Reading keys\"..."));
    c.m_hrStatus = S_OK;
    c.m_nTimeSpan = 1234;
    // The duration's text begins with a blank of its own: two blanks in all.
    EXPECT_EQ(c.GetStatusText(false), QStringLiteral("Reading keys completed successfully.  (1.23 sec)"));
    c.m_hrStatus = 1;
    EXPECT_TRUE(c.GetStatusText(false).startsWith(QStringLiteral("Reading keys completed successfully.")));
    c.m_hrStatus = E_ABORT;
    const QString sBar = c.GetStatusText(false);
    const QString sBox = c.GetStatusText(true);
    EXPECT_TRUE(sBar.startsWith(QStringLiteral("Failed to execute \"Reading keys\": "))) << sBar.toStdString();
    EXPECT_TRUE(sBox.startsWith(QStringLiteral("Failed to execute \"Reading keys\".\r\n"))) << sBox.toStdString();
    EXPECT_TRUE(sBar.endsWith(c.GetErrorText()));
    EXPECT_FALSE(c.GetErrorText().isEmpty());
}

// A command whose name quotes its port is not quoted again: the status bar reads the port once.
TEST(AppCmd, ANameThatQuotesItsPortIsNotQuotedAgain)
{
    TTestCmd c;
    c.m_sCmdName = QStringLiteral("Connection to the converter \"127.0.0.1:1\"");
    EXPECT_EQ(c.GetStatusText(false), QStringLiteral("Executing Connection to the converter \"127.0.0.1:1\"..."));
    c.m_hrStatus = E_FAIL;
    const QString sBar = c.GetStatusText(false);
    EXPECT_TRUE(sBar.startsWith(QStringLiteral("Failed to execute Connection to the converter \"127.0.0.1:1\": ")))
        << sBar.toStdString();
    EXPECT_EQ(sBar.count(QLatin1Char('"')), 2) << sBar.toStdString();
}

// Without a host, the last release frees the command.
TEST(AppCmd, LastReleaseFreesWithoutHost)
{
    bool fFreed = false;
    auto* p = new TTestCmd(&fFreed);
    EXPECT_EQ(p->AddRef(), 1);
    {
        TZAppCmdRef oRef(p);
        EXPECT_EQ(p->m_nRefCount, 2);
    }
    EXPECT_FALSE(fFreed);
    EXPECT_EQ(p->ReleaseRef(), 0);
    EXPECT_TRUE(fFreed);
}

} // namespace
