/*
 * Checks that autostart is switched on and off through a desktop entry file, and how its command
 * line is quoted. The fixture points XDG_CONFIG_HOME at a temporary folder before each test and
 * puts the old value back afterwards, so the user's own autostart folder is not touched.
 */
#include "foundation/Zyb.Application.h"
#include "platform/uAutoStart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

class AutoStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const char* psz = std::getenv("XDG_CONFIG_HOME");
        // Kept apart from the text, because a variable that was set but empty must be restored as
        // empty and not removed.
        m_fHadOld = psz != nullptr;
        if (psz)
            m_sOld = psz;
        ::setenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        if (m_fHadOld)
            ::setenv("XDG_CONFIG_HOME", m_sOld.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    QString ReadEntry()
    {
        // A missing entry gives an empty string, so the text checks fail instead of the read.
        QFile f(m_dir.path() + QStringLiteral("/autostart/Brelvapp.desktop"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir m_dir;
    bool m_fHadOld = false;
    std::string m_sOld;
};

TEST_F(AutoStart, WritesQueriesAndRemovesTheEntry)
{
    const QString sName = QStringLiteral("Brelvapp");
    EXPECT_FALSE(IsAutoStart(sName));
    // The path contains a space, so its quotes have to reach the Exec line unchanged.
    ASSERT_TRUE(SetAutoStart(true, sName, QStringLiteral("\"/opt/brelv app/brelvapp\" /autorun")));
    EXPECT_TRUE(IsAutoStart(sName));
    const QString sText = ReadEntry();
    EXPECT_TRUE(sText.startsWith(QStringLiteral("[Desktop Entry]\n"))) << sText.toStdString();
    EXPECT_TRUE(sText.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(sText.contains(QStringLiteral("\nExec=\"/opt/brelv app/brelvapp\" /autorun\n"))) << sText.toStdString();

    EXPECT_TRUE(SetAutoStart(false, sName, QString()));
    EXPECT_FALSE(IsAutoStart(sName));
    EXPECT_TRUE(SetAutoStart(false, sName, QString())); // nothing left to remove
}

TEST_F(AutoStart, ExecQuotingAndUnsafeNames)
{
    // "%" starts a field code in an Exec line and is therefore doubled; without blanks no quotes
    // are added.
    EXPECT_EQ(XdgQuoteExec({QStringLiteral("/usr/bin/p"), QStringLiteral("100%")}), QStringLiteral("/usr/bin/p 100%%"));
    // Inside quotes "$" gets a backslash, which the key-file format doubles.
    EXPECT_EQ(XdgQuoteExec({QStringLiteral("/a b/$x")}), QStringLiteral("\"/a b/\\\\$x\""));
    // The name becomes a file name, so one that leaves the folder or starts with a dot is refused.
    EXPECT_FALSE(SetAutoStart(true, QStringLiteral("../evil"), QStringLiteral("x")));
    EXPECT_FALSE(SetAutoStart(true, QStringLiteral(".hidden"), QStringLiteral("x")));
    EXPECT_FALSE(IsAutoStart(QStringLiteral("../evil")));
}

} // namespace
