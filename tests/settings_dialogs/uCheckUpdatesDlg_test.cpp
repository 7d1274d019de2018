// The check-for-updates dialog offscreen against a loopback HTTPS server: checking, the history from
// the found version down to the running one, errors, details, a cancelled download, and Install up to
// the start of the installer; the history's lines; the elevated start through a stand-in pkexec.

#include "settings_dialogs/uCheckUpdatesDlg.h"

#include "app/uApp.h"
#include "app/uAppUpdater.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "support/LiveSettings.h"
#include "support/UpdateTestServer.h"
#include "support/gui/GuiWait.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The lines start at the block of the new version and stop before the first block older than the
// running one. With new 2.0 and running 1.0 the 2.1 block is passed over, 2.0 and 1.5 are taken,
// and 0.9 ends the list, the blank line before it dropped as well. The running version's own block
// is included when something newer exists: running 1.5 still shows v1.5.
TEST(UpdateHistory, BlocksFromTheNewVersionDownToTheRunningOne)
{
    // Splitting keeps the blank lines between blocks as empty strings, and the expected lists hold
    // them too.
    const QStringList aFile =
        QStringLiteral("v2.1 beta\n- b1\n\nv2.0 (2026)\n- a\n\nv1.5\n- c\n\nv0.9\n- old").split('\n');
    struct Case
    {
        const char* pName;
        const char *pNew, *pRunning;
        bool fBeta;
        QStringList aExpected;
    };
    const Case aCases[] = {
        {"release mode skips the beta block and stops before older versions", "2.0", "1.0", false,
         QStringLiteral("v2.0 (2026)\n- a\n\nv1.5\n- c").split('\n')},
        {"beta mode starts at the top", "2.1", "1.5", true,
         QStringLiteral("v2.1 beta\n- b1\n\nv2.0 (2026)\n- a\n\nv1.5\n- c").split('\n')},
        {"no older block: to the end", "2.0", "0.5", false,
         QStringLiteral("v2.0 (2026)\n- a\n\nv1.5\n- c\n\nv0.9\n- old").split('\n')},
        {"nothing newer than the running version", "1.5", "1.5", false, {}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        EXPECT_EQ(UpdateHistoryLines(aFile, TestVersion(c.pNew), TestVersion(c.pRunning), c.fBeta), c.aExpected);
    }
}

// A shell script that writes its arguments, one per line, to its own name + ".args" and exits with ACode.
void WriteRecordingScript(const QString& AFileName, int ACode)
{
    // A failed assertion leaves only this helper. The calling test goes on with the failure
    // recorded.
    QFile f(AFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The arguments go to a temporary name first and are then renamed, so whoever waits for the
    // ".args" file finds it complete and never half written.
    f.write(
        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\nexit " +
        QByteArray::number(ACode) + "\n");
    f.close();
    // The script can be started directly only with the execute permission set.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList RecordedArgs(const QString& AScript)
{
    QFile f(AScript + QStringLiteral(".args"));
    // The script runs in a process of its own and may write its file later, hence the wait. If the
    // file does not appear or cannot be opened, the empty list makes the caller's comparison fail.
    if (!WaitFor([&] { return f.exists(); }) || !f.open(QIODevice::ReadOnly))
        return {};
    // The last echo ends with a line feed, which would leave an empty part at the end; skipping
    // empty parts drops it. An empty argument would be dropped too, so the tests pass none.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(UpdateInstaller, ElevatedStartThroughPkexecWhoseRefusalIsNoError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stand-in pkexec that records its arguments and refuses, as a dismissed prompt does.
    const QString sPkexec = dir.filePath(QStringLiteral("pkexec"));
    const QString sInstaller = dir.filePath(QStringLiteral("Brelvapp_update.run"));
    // The exit code 126 plays the refusal. The installer's script below exits with 0, for the case
    // where it is started directly.
    WriteRecordingScript(sPkexec, 126);
    WriteRecordingScript(sInstaller, 0);
    const QByteArray sOldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ':' + sOldPath);
    // The last argument holds a blank. It must arrive as one recorded line, which shows that the
    // arguments are not joined and split again on the way.
    const QStringList aArgs{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                            QStringLiteral("/DIR=/opt/with blank")};
    EXPECT_NO_THROW(RunUpdateInstaller(sInstaller, aArgs, true));
    qputenv("PATH", sOldPath);
    // A process with root rights already starts the installer itself; any other goes through pkexec.
    if (geteuid() == 0)
        EXPECT_EQ(RecordedArgs(sInstaller), aArgs);
    else
        EXPECT_EQ(RecordedArgs(sPkexec), QStringList{sInstaller} + aArgs);
}

// Each test runs the dialog against its own server, settings and configuration directory. The step
// that would start an installer is replaced by one that only records the call, so nothing is
// installed. SetUp changes state shared by the whole process, and TearDown has to put it back.
class CheckUpdatesDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SharedTestCerts().isEmpty());
        ASSERT_TRUE(m_oHome.isValid());
        m_sOldConfig = qgetenv("XDG_CONFIG_HOME");
        // The configuration directory moves into the temporary home. The downloaded installer
        // lands below it, which is where the first test later looks for it.
        qputenv("XDG_CONFIG_HOME", m_oHome.path().toUtf8());
        // Without a port there is no server to check against, so the test stops here and prints
        // what the server wrote.
        ASSERT_NE(m_oServer.Port(), 0) << m_oServer.ErrorOutput().toStdString();
        SetAppUpdateAddresses(Url(QStringLiteral("release.txt")), {});
        m_pOldApp = g_pApp;
        g_pApp = &m_oApp;
        // The function captures this fixture, so TearDown has to take it out again before the
        // fixture is destroyed.
        TCheckUpdatesDlgState::SetInstallerStarter(
            [this](const QString& AProgram, const QStringList& AArgs, bool AElevated) {
                m_sStarted = AProgram;
                m_aStartArgs = AArgs;
                m_fElevated = AElevated;
                // The hash is taken at the moment of the start, so it tells what would have been
                // run even if the file changes afterwards.
                m_sStartedHash = FileSha256(AProgram);
            });
        // With details on, the history is visible from the start; the test of the heights relies
        // on that.
        Settings().m_fUpdShowDetails = true;
        // The file has one block above the release, the release itself and one older than the
        // running version, so a correct result holds only the middle one. Its lines end in CR LF,
        // while the tests expect plain line feeds.
        Put(QStringLiteral("history.txt"), "v2.1 beta\r\n- b1\r\n\r\nv2.0 new\r\n- a\r\n\r\nv0.9\r\n- old\r\n");
    }
    void TearDown() override
    {
        TCheckUpdatesDlgState::SetInstallerStarter({});
        FreeAppUpdater();
        SetAppUpdateAddresses({}, {});
        g_pApp = m_pOldApp;
        qputenv("XDG_CONFIG_HOME", m_sOldConfig);
    }

    QString Url(const QString& APath) const { return m_oServer.Url(APath); }
    void Put(const QString& AName, const QByteArray& AData) { ASSERT_TRUE(m_oServer.Put(AName, AData)); }
    // Writes a release file of three lines: the version with the package's address, the package's
    // SHA-256 in hex, and the address of the history. The hash comes from APackage and not from
    // the server, so the caller must also Put the same bytes where the address leads, or the check
    // after the download cannot succeed.
    void PutRelease(const char* AVersion, const QString& APackagePath, const QByteArray& APackage)
    {
        Put(QStringLiteral("release.txt"),
            "v" + QByteArray(AVersion) + ": " + Url(APackagePath).toUtf8() +
                "\r\nSHA256: " + QCryptographicHash::hash(APackage, QCryptographicHash::Sha256).toHex() +
                "\r\nHistory_ENU: " + Url(QStringLiteral("history.txt")).toUtf8() + "\r\n");
    }
    // The dialog is shown and not executed, so the test keeps control and waits for each state
    // itself. The callback passed to it counts its calls and returns true. The caller owns the
    // dialog.
    std::unique_ptr<TfmCheckUpdatesDlg> Open()
    {
        auto p = std::make_unique<TfmCheckUpdatesDlg>(nullptr, [this] {
            ++m_nMainCloses;
            return true;
        });
        p->show();
        return p;
    }
    TAppSettings& Settings() { return m_oSettings.m_oSettings; }

    QTemporaryDir m_oHome;
    QByteArray m_sOldConfig;
    TUpdateTestServer m_oServer;
    TLiveSettings m_oSettings;
    TApp m_oApp;
    // The application pointer found at the start, put back in TearDown because g_pApp is global
    // and m_oApp dies with the fixture.
    TApp* m_pOldApp = nullptr;
    int m_nMainCloses = 0;
    QString m_sStarted;
    QByteArray m_sStartedHash;
    QStringList m_aStartArgs;
    bool m_fElevated = false;
};

TEST_F(CheckUpdatesDlg, ANewUserSeesTheNewVersionItsHistoryAndInstallsIt)
{
    const QByteArray sPackage = "#!/bin/sh\necho 2.0\n";
    Put(QStringLiteral("pkg.run"), sPackage);
    PutRelease("2.0", QStringLiteral("pkg.run"), sPackage);
    auto pDlg = Open();
    // These checks come right after show(), before the test waits for anything, so they see the
    // dialog while the check is still under way.
    EXPECT_EQ(pDlg->labStatus->text(), QStringLiteral("Checking for updates..."));
    EXPECT_FALSE(pDlg->btnInstall->isVisible());
    EXPECT_TRUE(pDlg->ProgressBar1->isVisible());
    EXPECT_EQ(pDlg->labThisVersionVal->text(), VersionToStr(GetAppVersion()));
    // The version and the history arrive by separate requests. Waiting for the final history and
    // for empty flags makes sure that both are in before the labels are read.
    ASSERT_TRUE(WaitFor([&] { return pDlg->State().HistoryFinal() && pDlg->State().GetFlags().IsEmpty(); }));
    EXPECT_EQ(pDlg->labStatus->text(), QStringLiteral("A new version of Brelvane is available."));
    // The version text drops a trailing zero part, so 2.0 appears as "2".
    EXPECT_EQ(pDlg->labNewVersionVal->text(), QStringLiteral("2"));
    EXPECT_TRUE(pDlg->labNewVersionVal->font().bold());
    EXPECT_TRUE(pDlg->btnInstall->isVisible());
    EXPECT_FALSE(pDlg->ProgressBar1->isVisible());
    EXPECT_EQ(Settings().m_nUpdNewVersion, TestVersion("2.0"));
    // The history from the found version down to the running one, the headers in bold, as plain text.
    EXPECT_EQ(pDlg->edtHistory->toPlainText(), QStringLiteral("v2.0 new\n- a"));
    const QTextBlock oHeader = pDlg->edtHistory->document()->firstBlock();
    EXPECT_TRUE(oHeader.begin().fragment().charFormat().font().bold());
    EXPECT_FALSE(oHeader.next().begin().fragment().charFormat().font().bold());

    pDlg->btnInstall->click();
    EXPECT_EQ(pDlg->labStatus->text(), QStringLiteral("Loading update..."));
    ASSERT_TRUE(WaitFor([&] { return !m_sStarted.isEmpty(); }));
    // The main window is asked to close exactly once, as the installer replaces the running
    // program.
    EXPECT_EQ(m_nMainCloses, 1);
    EXPECT_EQ(m_sStartedHash, QCryptographicHash::hash(sPackage, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(m_fElevated);
    // The installer runs silently and gets the directory of the running program, so the update
    // goes where the program already is.
    EXPECT_EQ(m_aStartArgs, (QStringList{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                         QStringLiteral("/DIR=") + TApp::ExeDir()}));
    EXPECT_EQ(pDlg->result(), QDialog::Accepted);

    // Opened again: the installer on disk is the verified one of this version and starts at once.
    m_sStarted.clear();
    auto pAgain = Open();
    ASSERT_TRUE(WaitFor([&] { return pAgain->btnInstall->isVisible(); }));
    // The count is taken after the check has made its own requests. If it is the same after the
    // click, the package was not downloaded a second time.
    const int nGets = static_cast<int>(ReadJsonLines(m_oServer.RequestLog()).size());
    pAgain->btnInstall->click();
    // There is no wait here: with a verified file on disk the start has to happen within the
    // click.
    EXPECT_FALSE(m_sStarted.isEmpty());
    EXPECT_EQ(static_cast<int>(ReadJsonLines(m_oServer.RequestLog()).size()), nGets);
    // A changed installer is not started.
    m_sStarted.clear();
    QFile oInstaller(
        m_oHome.filePath(QStringLiteral("Tamberlyn/Brelvapp/") + TApp::ExeTitle() + QStringLiteral("_update.run")));
    // Appending keeps the file in place and changes only its contents, so its hash no longer
    // matches the release. Merely finding the file must not be enough to start it.
    ASSERT_TRUE(oInstaller.open(QIODevice::Append));
    oInstaller.write("echo tampered\n");
    oInstaller.close();
    auto pThird = Open();
    ASSERT_TRUE(WaitFor([&] { return pThird->btnInstall->isVisible(); }));
    pThird->btnInstall->click();
    ASSERT_TRUE(WaitFor([&] { return !m_sStarted.isEmpty(); })); // downloaded again and checked
    EXPECT_EQ(FileSha256(m_sStarted), QCryptographicHash::hash(sPackage, QCryptographicHash::Sha256).toHex());
}

TEST_F(CheckUpdatesDlg, NoUpdatesErrorsAndDontRemind)
{
    // This release is not newer than the running version, so the address it names is not needed
    // and no package is put on the server.
    Put(QStringLiteral("release.txt"), "v1.0: " + Url(QStringLiteral("pkg.run")).toUtf8() + "\r\n");
    {
        auto pDlg = Open();
        ASSERT_TRUE(WaitFor([&] { return pDlg->State().GetFlags().IsEmpty(); }));
        EXPECT_EQ(pDlg->labStatus->text(), QStringLiteral("No updates found."));
        EXPECT_FALSE(pDlg->btnInstall->isVisible());
        EXPECT_FALSE(pDlg->labNewVersionVal->font().bold());
    }
    // The dialog has already gone with the end of its block when the updater is freed. The next
    // dialog then begins with a fresh check.
    FreeAppUpdater();
    // With the file gone the server answers 404, and the code has to reach the status text.
    m_oServer.Remove(QStringLiteral("release.txt"));
    {
        auto pDlg = Open();
        ASSERT_TRUE(WaitFor([&] { return pDlg->State().GetFlags().IsEmpty(); }));
        EXPECT_TRUE(pDlg->State().IsStatusError());
        EXPECT_TRUE(pDlg->labStatus->text().contains(QLatin1String("404"))) << pDlg->labStatus->text().toStdString();
        EXPECT_FALSE(pDlg->btnInstall->isVisible());
    }
    FreeAppUpdater();
    Put(QStringLiteral("pkg.run"), "x");
    PutRelease("3.0", QStringLiteral("pkg.run"), "x");
    auto pDlg = Open();
    ASSERT_TRUE(WaitFor([&] { return pDlg->btnInstall->isVisible(); }));
    EXPECT_FALSE(pDlg->chkDontRemind->isChecked());
    pDlg->chkDontRemind->setChecked(true);
    // The choice is looked up in the settings after the dialog is closed, and what is kept is the
    // version found, 3.0, not a plain yes or no.
    pDlg->reject();
    EXPECT_EQ(Settings().m_nUpdIgnoreVersion, TestVersion("3.0"));
}

TEST_F(CheckUpdatesDlg, DetailsHeightsAndACancelledDownload)
{
    QByteArray sBig(64 * 1024, 'x');
    Put(QStringLiteral("big.run"), sBig);
    // The file is stored as "big.run" but the release names it under "slow/", so that the download
    // lasts long enough to be cancelled halfway.
    PutRelease("2.0", QStringLiteral("slow/big.run"), sBig);
    auto pDlg = Open();
    ASSERT_TRUE(WaitFor([&] { return pDlg->btnInstall->isVisible() && pDlg->State().HistoryFinal(); }));
    // Kept to show that hiding and showing the details again brings back exactly the same height.
    const int nWithDetails = pDlg->height();
    EXPECT_TRUE(pDlg->edtHistory->isVisible());
    pDlg->chkDetails->click();
    EXPECT_FALSE(Settings().m_fUpdShowDetails);
    EXPECT_FALSE(pDlg->edtHistory->isVisible());
    EXPECT_LT(pDlg->height(), nWithDetails);
    // Without the details there is nothing to stretch, so the height is fixed: the smallest and
    // the largest are equal.
    EXPECT_EQ(pDlg->minimumHeight(), pDlg->maximumHeight());
    pDlg->chkDetails->click();
    EXPECT_TRUE(pDlg->edtHistory->isVisible());
    EXPECT_EQ(pDlg->height(), nWithDetails);

    pDlg->btnInstall->click();
    EXPECT_TRUE(pDlg->btnCancelDownload->isVisible());
    // Cancelling only after some progress makes sure that a running download is stopped, not one
    // that has yet to begin.
    ASSERT_TRUE(WaitFor([&] { return pDlg->ProgressBar1->value() > 0; }));
    pDlg->btnCancelDownload->click();
    EXPECT_FALSE(pDlg->btnCancelDownload->isVisible());
    EXPECT_FALSE(pDlg->ProgressBar1->isVisible());
    // A cancelled download is no error: the status goes back to the offer of the new version.
    EXPECT_EQ(pDlg->labStatus->text(), QStringLiteral("A new version of Brelvane is available."));
    EXPECT_TRUE(m_sStarted.isEmpty());
}

} // namespace
