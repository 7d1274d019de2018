// The about dialog: its texts, and its links opened by a recording xdg-open.

#include "settings_dialogs/uAboutDlg.h"

#include "app/uAppMsgBox.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uFileUtils.h"
#include "support/gui/GuiWait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(AboutTexts, VersionWithTheLocalesShortDate)
{
    // One byte a part, the major number lowest: 0x04030201 reads as 1.2.3.4.
    const uint32_t nVersion = 1 | (2 << 8) | (3 << 16) | (4u << 24);
    const TDateTime dtBuild = EncodeDateTime(2026, 12, 14, 22, 30, 0, 0);
    EXPECT_EQ(AboutVersionText(nVersion, dtBuild, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("1.2.3.4 (14.12.26)"));
    // 0x0A02: the two upper parts are zero and are left out, giving 2.10 and not 2.10.0.0.
    EXPECT_EQ(AboutVersionText(2 | (10 << 8), dtBuild, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("2.10 (12/14/26)"));
    EXPECT_EQ(AboutVersionText(2 | (10 << 8), 0, QLocale::c()), QStringLiteral("2.10 ()")); // build time unknown
}

TEST(AboutTexts, MailSubjectCarriesMajorAndMinorPercentEncoded)
{
    // The third part, 7, does not reach the subject, and the space before the version becomes %20.
    EXPECT_EQ(AboutMailUrl(QStringLiteral("a@b.example"), 2 | (10 << 8) | (7 << 16)),
              QStringLiteral("mailto:a@b.example?subject=Brelvane%20v2.10"));
    EXPECT_EQ(AboutMailUrl(QStringLiteral("a@b.example"), 0), QStringLiteral("mailto:a@b.example?subject=Brelvane%20v0.0"));
}

// The places are shown in full, one a line; a place the program has not got is left out.
TEST(AboutTexts, DataPlacesAreNamedInFull)
{
    // The empty fourth place adds neither a label nor a line break at the end.
    EXPECT_EQ(AboutDataPlacesText(QStringLiteral("/home/op/.local/share/Tamberlyn/Brelvapp/Brelvapp_2.db"),
                                  QStringLiteral("/home/op/.local/share/Tamberlyn/Brelvapp"),
                                  QStringLiteral("/home/op/.config/Tamberlyn/Brelvapp/Brelvapp.json"), QString()),
              QStringLiteral("Database: /home/op/.local/share/Tamberlyn/Brelvapp/Brelvapp_2.db\n"
                             "Documents folder: /home/op/.local/share/Tamberlyn/Brelvapp\n"
                             "Settings file: /home/op/.config/Tamberlyn/Brelvapp/Brelvapp.json"));
    EXPECT_EQ(AboutDataPlacesText(QString(), QString(), QString(), QStringLiteral("/tmp/b.log")),
              QStringLiteral("Debug log: /tmp/b.log"));
}

TEST(AboutTexts, ClickedAddressWinsOverTheFixedOne)
{
    // An empty clicked address falls back to the fixed one.
    EXPECT_EQ(AboutLinkTarget(QStringLiteral("https://fixed"), QString()), QStringLiteral("https://fixed"));
    EXPECT_EQ(AboutLinkTarget(QStringLiteral("https://fixed"), QStringLiteral("https://own")),
              QStringLiteral("https://own"));
}

// Puts a recording xdg-open first on PATH: each call writes its argument into <dir>/opened.
class AboutDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The address goes to opened.tmp first and is then renamed within the same folder, so
        // "opened" appears only with its whole content. WaitForOpened polls for that name and
        // could otherwise read a half-written file.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.tmp\" && "
                     "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
        script.close();
        // Without the execute permission the search through PATH would pass over the script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_oldPath = qgetenv("PATH");
        // The old PATH stays behind the folder because the script itself needs dirname and mv from
        // it.
        qputenv("PATH", m_dir.path().toUtf8() + ":" + m_oldPath);
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        // The handler set by a test captures that test's locals by reference, so it must not
        // outlive the test.
        SetAppMsgBoxHandler({});
    }

    // The address the fake xdg-open received; empty when it did not run within the limit.
    QString WaitForOpened()
    {
        const QString sFile = m_dir.filePath(QStringLiteral("opened"));
        if (!WaitFor([&] { return QFile::exists(sFile); }))
            return {};
        QFile f(sFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Drops the line break that the script's printf adds.
        const QString s = QString::fromUtf8(f.readAll()).trimmed();
        f.close();
        // Clears the way for the next click: a file left here would satisfy the next wait at once
        // with the old address.
        QFile::remove(sFile);
        return s;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

TEST_F(AboutDlg, ShowsNameIconVersionAndOpensEachLink)
{
    TfmAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Brelvane"));
    EXPECT_EQ(dlg.labAppName->text(), QStringLiteral("Brelvane"));
    // Built from the running program's own version, build time and default locale, so the check
    // holds for each build and machine.
    EXPECT_EQ(dlg.labAppVer->text(), AboutVersionText(GetAppVersion(), GetModuleBuildTime(), QLocale()));
    auto pLogo = dlg.findChild<QLabel*>(QStringLiteral("imgAppLogo"));
    ASSERT_NE(pLogo, nullptr);
    EXPECT_EQ(pLogo->pixmap().size(), QSize(96, 96));
    EXPECT_FALSE(pLogo->pixmap().toImage().isNull());
    // A child widget counts as visible only once its window is shown, so this comes before the
    // isVisible checks.
    dlg.show();
    for (QLabel* pLink : {dlg.labSite, dlg.labEMail, dlg.labForum})
        EXPECT_TRUE(pLink->isVisible());

    // A click on a link hands the label its own address.
    Q_EMIT dlg.labSite->linkActivated(AboutLinks::Site);
    // Each address is awaited before the next link is activated, since a later run of the script
    // replaces "opened".
    EXPECT_EQ(WaitForOpened(), AboutLinks::Site);
    Q_EMIT dlg.labForum->linkActivated(AboutLinks::Forum);
    EXPECT_EQ(WaitForOpened(), AboutLinks::Forum);
    Q_EMIT dlg.labEMail->linkActivated(AboutMailUrl(AboutLinks::EMail, GetAppVersion()));
    EXPECT_EQ(WaitForOpened(), AboutMailUrl(AboutLinks::EMail, GetAppVersion()));
    // The e-mail label carries the mail address with its subject, not the bare address.
    EXPECT_TRUE(dlg.labEMail->text().contains(QStringLiteral("mailto:") + AboutLinks::EMail));

    // Return alone must close the dialog as accepted, with no button clicked.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(AboutDlg, LinkThatCannotBeOpenedShowsTheError)
{
    // PATH now names only a folder that does not exist, so neither the recording script nor an
    // installed xdg-open is found through it.
    qputenv("PATH", QDir(m_dir.filePath(QStringLiteral("nothing-here"))).path().toUtf8());
    QString sShown;
    // Takes the place of the message box: it keeps the text and answers Ok at once, so the test
    // does not wait for a user.
    SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons) {
        EXPECT_EQ(AIcon, TMsgBoxIcon::Error);
        sShown = AText;
        return TMsgBoxResult::Ok;
    });
    TfmAboutDlg dlg;
    Q_EMIT dlg.labSite->linkActivated(AboutLinks::Site);
    // No events are processed after the signal, so the error has to be reported before
    // linkActivated returns.
    EXPECT_FALSE(sShown.isEmpty());
}

} // namespace
