// The main window as a new user meets it, in process on a real database against the device
// emulator over TCP: "Add a converter..." from the window's own action, "Connect now" with the
// settings of a first start, a connection that fails, and a converter's description typed and left
// for a menu before "Exit without saving". Each test keeps a PNG of the window.

#include "MainWndTestUtil.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/uNewCvtDlg.h"
#include "main_window/converter_page/ConverterPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uTableCellLayout.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the window through its named actions and modal dialogs, then checks the document objects,
// tabs and message texts behind it. Tests that connect start the emulator first, because its
// address goes into the dialog. Tests that expect messages install a handler that collects the
// texts in m_aMessages and answers Ok, so that no message box holds up the run. Dialogs are served
// by a callback registered before the action is triggered, as the trigger returns only after the
// dialog has closed. What the window does later is polled with WaitIdle.
class NewcomerTest : public MainWndFixture
{
protected:
    // The old handler goes back before the base class takes the window down, because the installed
    // one captures this fixture and must not outlive it. The flag is needed since m_fnOldHandler
    // is only filled by CatchMessages; without it a test that never caught messages would install
    // an empty handler.
    void TearDown() override
    {
        if (m_fHandlerSet)
            SetAppMsgBoxHandler(m_fnOldHandler);
        MainWndFixture::TearDown();
    }

    // The messages the window shows, answered with Ok.
    void CatchMessages()
    {
        // Installing returns the handler that was in force, which TearDown needs. Call this once
        // per test: a second call would store the fixture's own handler as the old one.
        m_fnOldHandler = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aMessages << AText;
            return TMsgBoxResult::Ok;
        });
        m_fHandlerSet = true;
    }

    // A converter of the emulator behind a TCP server port; its address, or empty when it did not start.
    static QString StartServerConverter(TEmuProcess& AEmu, const char* ASerial)
    {
        // The caller owns the emulator object, as the process has to live on after this helper
        // returns. The command line asks for port 0, so the real port is known only from
        // Endpoint() after the start. On failure the tests print Error() of the same object.
        if (!AEmu.Start(QStringLiteral("portan"), {"--tcp", "0", "--telnet", "--cvt-serial", ASerial}))
            return {};
        return QStringLiteral("127.0.0.1:") + AEmu.Endpoint();
    }

    // Looks the action up by object name through all descendants of the window; null when no child
    // has that name.
    QAction* Action(const char* AName) const { return m_pForm->findChild<QAction*>(QLatin1String(AName)); }

    // "Add a converter..." as the menu item runs it, the dialog filled as the operator fills it: a TCP
    // server's address, "Connect now" ticked. Returns whether the dialog ended with OK.
    bool AddServerConverter(const QString& AAddress, const std::function<void(QDialog*)>& AAfterOk = {})
    {
        QAction* pAdd = Action("actCvtAdd");
        if (pAdd == nullptr)
            return false;
        // Must be registered before the trigger below, which does not return until the dialog is
        // closed.
        WhenModalShown([&](QWidget* AModal) {
            auto* pDlg = qobject_cast<TfmNewCvtDlg*>(AModal);
            // Another modal window than the expected one is rejected so that the trigger can
            // return; m_fDialogShown then stays false and the caller's assertion fails instead of
            // the test hanging.
            if (pDlg == nullptr) {
                static_cast<QDialog*>(AModal)->reject();
                return;
            }
            m_fDialogShown = true;
            // The entry is found by the port type stored as its item data, so its position and
            // caption do not matter.
            const int nServer = pDlg->cbPortType->findData(int(TPortType::ptServer));
            pDlg->cbPortType->setCurrentIndex(nServer);
            // QComboBox sends activated only for a choice made by the user, not for
            // setCurrentIndex, so it is sent by hand to run what a real choice runs.
            pDlg->cbPortType->activated(nServer);
            pDlg->cbPortName->setEditText(AAddress);
            pDlg->chkConnectNow->setChecked(true);
            // As with the combo box, setChecked does not send clicked; only a user's click does.
            pDlg->chkConnectNow->clicked(true);
            KeepScreenshot(pDlg, QStringLiteral("newcomer_new_converter_dialog"));
            pDlg->btnOkClick();
            // Runs while the dialog's modal loop is still active. When OK leaves the dialog open,
            // as after a failed connection, this callback has to close it, or the trigger never
            // returns.
            if (AAfterOk)
                AAfterOk(pDlg);
        });
        // Cleared so that an earlier call's result cannot pass for this one.
        m_fDialogShown = false;
        pAdd->trigger();
        // The connection the page starts for the converter ends before the test goes on.
        WaitIdle([] { return g_pApp->m_oCmds.empty(); });
        // True once the dialog came up and was filled, whatever closed it: the failed connection
        // test rejects the dialog and still gets true.
        return m_fDialogShown;
    }

    // Valid only while m_fHandlerSet is true.
    TMsgBoxHandler m_fnOldHandler;
    bool m_fHandlerSet = false;
    bool m_fDialogShown = false;
    // Texts in the order shown. Tests clear the list before a step whose messages they want to see
    // alone.
    QStringList m_aMessages;
};

TEST_F(NewcomerTest, AddAConverterIsEnabledInEveryPlaceAndOpensTheDialog)
{
    StartAndOpen();
    QAction* pAdd = Action("actCvtAdd");
    ASSERT_NE(pAdd, nullptr);
    // Every copy of the action (menu items, tool-bar button) follows the window's update.
    ASSERT_TRUE(WaitIdle([&] { return pAdd->isEnabled(); }));
    // Copies are recognised by the same caption, since they are separate QAction objects with
    // names of their own. Only pAdd was waited for, so the copies must be enabled by the same
    // update.
    for (QAction* p : m_pForm->findChildren<QAction*>()) {
        if (p->text() == pAdd->text()) {
            EXPECT_TRUE(p->isEnabled()) << p->objectName().toStdString();
        }
    }
    bool fShown = false;
    WhenModalShown([&](QWidget* AModal) {
        fShown = qobject_cast<TfmNewCvtDlg*>(AModal) != nullptr;
        KeepScreenshot(AModal, QStringLiteral("newcomer_add_converter"));
        // Rejected whichever dialog came up, so that the trigger returns and the check of fShown
        // decides.
        static_cast<QDialog*>(AModal)->reject();
    });
    pAdd->trigger();
    EXPECT_TRUE(fShown);
}

TEST_F(NewcomerTest, ConnectNowWithTheFirstStartsSettingsOpensTheConvertersTab)
{
    TEmuProcess oEmu;
    const QString sName = StartServerConverter(oEmu, "5151");
    ASSERT_FALSE(sName.isEmpty()) << oEmu.Error().toStdString();
    StartAndOpen();
    // With the automatic opening of converter pages switched off, the tab found below can only
    // come from "Connect now".
    ASSERT_FALSE(g_pAppSettings->m_fAutoOpenCvtPage); // as on a first start
    ASSERT_TRUE(AddServerConverter(sName));
    TCvtPortInfo* pPort = g_pDbDoc->GetPortInfo(TPortType::ptServer, sName);
    ASSERT_NE(pPort, nullptr);
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    // The tab may open after the dialog has closed, hence the wait. A failure here does not end
    // the test, so the picture is kept in that case too.
    EXPECT_TRUE(WaitIdle([&] { return m_pForm->FindCvtTab(pPort->m_pCvtInfo) >= 0; }));
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_connect_now"));
}

TEST_F(NewcomerTest, AConnectionThatFailsInTheNewConverterDialogIsShown)
{
    // A port that was open a moment ago and is closed now: nothing answers there.
    quint16 nPort = 0;
    {
        // Listening without a port number takes a free one. The server closes it at the end of
        // this block, which leaves a number where a connection is refused.
        QTcpServer oServer;
        ASSERT_TRUE(oServer.listen(QHostAddress::LocalHost));
        nPort = oServer.serverPort();
    }
    StartAndOpen();
    // Installed after the start, so the list holds only what the connection attempt reports.
    CatchMessages();
    bool fStillOpen = false;
    // The callback waits for the message inside the dialog's own loop. Visibility is checked after
    // the message has come, which shows that the failure did not close the dialog.
    ASSERT_TRUE(AddServerConverter(QStringLiteral("127.0.0.1:%1").arg(nPort), [&](QDialog* ADlg) {
        // The operator sees why the dialog stays open, then gives up.
        fStillOpen = WaitIdle([&] { return !m_aMessages.isEmpty(); }) && ADlg->isVisible();
        KeepScreenshot(ADlg, QStringLiteral("newcomer_connect_failed"));
        ADlg->reject();
    }));
    EXPECT_TRUE(fStillOpen);
    ASSERT_FALSE(m_aMessages.isEmpty());
    // The port number in the text ties the message to this address rather than to some other
    // trouble.
    EXPECT_TRUE(m_aMessages.front().contains(QString::number(nPort))) << m_aMessages.front().toStdString();
}

TEST_F(NewcomerTest, ExitWithoutSavingKeepsADescriptionLeftForTheMainMenu)
{
    TEmuProcess oEmu;
    const QString sName = StartServerConverter(oEmu, "5152");
    ASSERT_FALSE(sName.isEmpty()) << oEmu.Error().toStdString();
    StartAndOpen();
    m_pForm->show();
    // An edit field gets keyboard focus only in an active window, so the window is shown and
    // activated before the page is used.
    m_pForm->activateWindow();
    ASSERT_TRUE(AddServerConverter(sName));
    TCvtPortInfo* pPort = g_pDbDoc->GetPortInfo(TPortType::ptServer, sName);
    ASSERT_TRUE(pPort != nullptr && pPort->m_pCvtInfo != nullptr);
    TCvtInfo* pCvt = pPort->m_pCvtInfo;
    m_pForm->OpenConverterTab(pCvt, true);
    const int nTab = m_pForm->FindCvtTab(pCvt);
    ASSERT_GE(nTab, 0);
    auto* pPage = qobject_cast<TfmConverterPg*>(m_pForm->DocTabs()->GetTabData(nTab)->GetView());
    ASSERT_NE(pPage, nullptr);
    const QString sBefore = pCvt->m_sDescription;
    ASSERT_TRUE(WaitIdle([&] { return pPage->edtDescription->isVisible(); }));
    QApplication::setActiveWindow(m_pForm.get());
    pPage->edtDescription->setFocus();
    // Without focus there would be no focus change when the menu opens, and the test would pass
    // without trying anything.
    ASSERT_TRUE(WaitIdle([&] { return pPage->edtDescription->hasFocus(); }));
    QTest::keyClicks(pPage->edtDescription, QStringLiteral("typed, then thought better of"));
    // A menu of the window opens as a popup and closes again.
    auto* pFile = qobject_cast<QMenu*>(m_pForm->findChild<QMenu*>(QStringLiteral("miFileRestoreBackup"))->parentWidget());
    // The menu is reached as the parent of its restore submenu; the cast gives null if that
    // submenu hangs on another kind of widget.
    ASSERT_NE(pFile, nullptr);
    pFile->popup(m_pForm->mapToGlobal(QPoint(20, 20)));
    // popup() returns at once, unlike exec(), so the test waits until the menu really is the
    // active popup.
    ASSERT_TRUE(WaitIdle([&] { return QApplication::activePopupWidget() == pFile; }));
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_menu_open"));
    // Opening a popup takes the focus from the field. The typed text must still be only in the
    // field, not in the converter.
    EXPECT_EQ(pCvt->m_sDescription, sBefore);
    pFile->close();
    Action("actExitWithoutSaving")->trigger();
    EXPECT_FALSE(m_pForm->isVisible());
    // Checked again after the exit: closing the window must not store the pending text either.
    EXPECT_EQ(pCvt->m_sDescription, sBefore);
}

TEST_F(NewcomerTest, TheStatusColumnsShowConnectingWholeAtTheirFirstWidth)
{
    StartAndOpen();
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    ASSERT_NE(pPage, nullptr);
    for (TListView* pList : {pPage->lvDevices(), pPage->lvCtrs()}) {
        const QHeaderView* pHeader = pList->header();
        // Stays -1 when no column is headed "Status", which the assertion below reports with the
        // list's name.
        int nSection = -1;
        for (int i = 0; i < pHeader->count(); ++i)
            if (pList->model()->headerData(i, Qt::Horizontal).toString() == QStringLiteral("Status"))
                nSection = i;
        ASSERT_GE(nSection, 0) << pList->objectName().toStdString();
        // The width a cell needs to show the text uncut: the text in the list's own font, the
        // state image before it and a margin on both sides. A wider column passes as well.
        const int nNeeded = pList->fontMetrics().horizontalAdvance(QStringLiteral("Connecting...")) +
                            c_nStateImageWidth + 2 * c_nCellMargin;
        EXPECT_GE(pHeader->sectionSize(nSection), nNeeded) << pList->objectName().toStdString();
    }
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_status_columns"));
}

TEST_F(NewcomerTest, ARenamedConvertersNameShowsAtOnceInTheControllerTable)
{
    StartAndOpen();
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    ASSERT_NE(pPage, nullptr);
    // Converter, port and controller are made directly in the document, so no device or emulator
    // takes part.
    TCvtInfo* pCvt = g_pDocDevices->NewCvtInfo(TCvtModel::CvtModelQ814IP, 4242, QStringLiteral("Gatehouse"), QString(),
                                               false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                               TCvtMode::CvtModeUndef, TCvtScanDevices{TCvtScanDevice::csdNetController},
                                               TCtrScanMethod::ctrsmAuto);
    TCvtPortInfo* pPort = g_pDocDevices->NewPortInfo(TPortType::ptServer, QStringLiteral("10.1.1.1:1000"), -1, false,
                                                     false, false, -1, pCvt);
    pCvt->UpdateCurrentPort();
    // The controller is given only its port, and the port holds the converter. The converter's
    // name in the controller's row therefore comes through the port, and a rename has to reach
    // that row although the controller itself does not change.
    TCtrInfo* pCtr = g_pDbDoc->NewCtrInfo(MakeCtrId(0x25, 77, 0), 2, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                          pPort, QStringLiteral("Front door"), QString());
    pCtr->SetPresentFlag(true, true);
    TListView* pCtrs = pPage->lvCtrs();
    // Fetches the rows anew on each call and finds the controller by its caption, not by position.
    // Gives false while the row is not there yet, so it can serve as a wait condition.
    const auto rowShows = [&](const QString& AText) {
        for (int i = 0; i < pCtrs->GetItemCount(); ++i) {
            const TListItem item = pCtrs->FetchRow(i);
            if (item.Caption == QStringLiteral("Front door"))
                return item.SubItems.contains(AText);
        }
        return false;
    };
    // The old name has to be seen first; only then does the new name prove that an existing row
    // was refreshed.
    ASSERT_TRUE(WaitIdle([&] { return rowShows(QStringLiteral("Gatehouse")); }));
    // Firmware type, key and scan settings are handed back as they are, so the name is the change
    // under test.
    pCvt->SetProperties(QStringLiteral("North gate"), QString(), false, false, pCvt->m_nFwType, pCvt->m_nAuthKey,
                        pCvt->m_nCtrScanMethod, pCvt->m_nCtrsScanTypes);
    EXPECT_TRUE(WaitIdle([&] { return rowShows(QStringLiteral("North gate")); }));
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_renamed_converter"));
}

TEST_F(NewcomerTest, AnUnreadableSettingsFileIsShownInTheWindowAndKeptAside)
{
    // The file has to exist before the program starts, and so does its folder, which nothing has
    // created yet.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile()).absolutePath()));
    {
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ this is not the settings the program wrote");
    }
    // Start and the wait for PostInitDone are separate here, so that the handler is in place
    // before the start-up reports the file. StartAndOpen would leave no room for it.
    Start();
    CatchMessages();
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
    ASSERT_EQ(m_aMessages.size(), 1);
    EXPECT_TRUE(m_aMessages[0].contains(SettingsFile())) << m_aMessages[0].toStdString();
    // The message says what the program does: it goes on with the defaults, the file is kept aside.
    EXPECT_TRUE(m_aMessages[0].contains(QStringLiteral("The default settings are used")))
        << m_aMessages[0].toStdString();
    EXPECT_TRUE(m_aMessages[0].contains(SettingsFile() + QStringLiteral(".unreadable")))
        << m_aMessages[0].toStdString();
    // The problem must also stay in the application's message list as a warning, not only in the
    // box that was answered.
    EXPECT_TRUE(std::any_of(g_pApp->m_oAppMsgs.begin(), g_pApp->m_oAppMsgs.end(),
                            [](const TAppCmdMsg& AMsg) { return AMsg.m_nType == TLogMsgType::lmWarning; }));
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_unreadable_settings"));
    // It was set aside at once, not at the first save.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
    EXPECT_TRUE(QFileInfo::exists(SettingsFile() + QStringLiteral(".unreadable")));
    // Saving writes the settings beside it and has nothing more to say.
    g_pAppSettings->SetSnapToEdges(!g_pAppSettings->m_fSnapToEdges);
    // Drops the start-up message, so the check below sees only what saving has to say.
    m_aMessages.clear();
    Action("actSaveSettings")->trigger();
    EXPECT_TRUE(m_aMessages.isEmpty()) << m_aMessages.join(QLatin1Char(' ')).toStdString();
    const QStringList aKept = QDir(QFileInfo(SettingsFile()).absolutePath()).entryList(QDir::Files);
    // Before the save the folder holds one file, the one set aside; the save adds the new
    // settings, which makes two. A third would be a leftover of the save.
    EXPECT_EQ(aKept.size(), 2) << aKept.join(QLatin1Char(' ')).toStdString();
}

// Repeats the deletion with both values of its parameter: true leaves the converter's own tab as
// it is, false closes it first.
class DeletedConverterTest : public NewcomerTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DeletedConverterTest, ADeletedConnectedConverterStaysGone)
{
    const bool AWithTab = GetParam();
    TEmuProcess oEmu;
    const QString sName = StartServerConverter(oEmu, "5153");
    ASSERT_FALSE(sName.isEmpty()) << oEmu.Error().toStdString();
    StartAndOpen();
    ASSERT_TRUE(AddServerConverter(sName));
    TCvtPortInfo* pPort = g_pDbDoc->GetPortInfo(TPortType::ptServer, sName);
    ASSERT_TRUE(pPort != nullptr && pPort->m_pCvtInfo != nullptr);
    // Used only up to the deletion. The checks afterwards go by port name and serial number, as
    // the object may no longer exist.
    TCvtInfo* pCvt = pPort->m_pCvtInfo;
    // Its controller is found and shown.
    ASSERT_TRUE(WaitIdle([&] { return !g_pDbDoc->m_oCtrs.empty(); }));
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    // With and without the converter's own tab open.
    if (!AWithTab) {
        // Negative when the converter has no tab, and then there is nothing to close.
        const int nTab = m_pForm->FindCvtTab(pCvt);
        if (nTab >= 0) {
            ASSERT_TRUE(m_pForm->CloseTab(nTab, false, true, false));
        }
    }
    // The deletion works on the selection, so the devices table is made current first and then the
    // converter's row is selected in it.
    pPage->SelectTable(TfmConnectPg::TTableId::tiDevs, true);
    const int nRow = pPage->DevViewData().FindObject(pCvt, nullptr);
    ASSERT_GE(nRow, 0);
    pPage->lvDevices()->SelectRows({nRow}, nRow);
    ASSERT_TRUE(pPage->DeleteItem(true));
    // Both the port and the converter must be missing from the document. The serial number 5153 is
    // the one the emulator was started with, so a converter that is found again and added as a new
    // object is noticed too.
    const auto gone = [&] {
        const auto& cvts = g_pDocDevices->m_oCvts;
        return g_pDbDoc->GetPortInfo(TPortType::ptServer, sName) == nullptr &&
               std::none_of(cvts.begin(), cvts.end(), [](const auto& p) { return p->m_nSn == 5153; });
    };
    EXPECT_TRUE(gone());
    // The emulator goes on answering; nothing brings the converter back.
    QDeadlineTimer deadline(3000);
    // Waits for something that must not happen: it ends early if the converter comes back,
    // otherwise after at most three seconds. The result of the wait is not used; the check below
    // decides.
    WaitIdle([&] { return !gone() || deadline.hasExpired(); });
    EXPECT_TRUE(gone());
    // The document alone is not enough: a device handle left at this port could go on talking to
    // the converter.
    EXPECT_EQ(pPage->DevHandles().CvtByPort(TPortType::ptServer, sName, false), nullptr);
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_converter_deleted"));
}

// Bool() yields false and true, so the test runs twice.
INSTANTIATE_TEST_SUITE_P(TabOpenOrNot, DeletedConverterTest, ::testing::Bool());

TEST_F(NewcomerTest, OpeningAConvertersTabLeavesTheWindowsSizeAsItIs)
{
    StartAndOpen();
    m_pForm->show();
    // Small on purpose, so that a page asking for more room would push the window larger.
    m_pForm->resize(560, 380);
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->size() == QSize(560, 380); }));
    TCvtInfo* pCvt = g_pDocDevices->NewCvtInfo(TCvtModel::CvtModelQ814IP, 4343, QStringLiteral("Annex"), QString(),
                                               false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                               TCvtMode::CvtModeUndef, TCvtScanDevices{TCvtScanDevice::csdNetController},
                                               TCtrScanMethod::ctrsmAuto);
    g_pDocDevices->NewPortInfo(TPortType::ptServer, QStringLiteral("10.1.1.2:1000"), -1, false, false, false, -1, pCvt);
    pCvt->UpdateCurrentPort();
    m_pForm->OpenConverterTab(pCvt, true);
    ASSERT_GE(m_pForm->FindCvtTab(pCvt), 0);
    // An unchanged size gives no event to wait for, so the event loop gets half a second in which
    // a late layout could still resize the window.
    const QDeadlineTimer settle(500);
    WaitIdle([&] { return settle.hasExpired(); });
    EXPECT_EQ(m_pForm->size(), QSize(560, 380));
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_converter_tab_small_window"));
}

TEST_F(NewcomerTest, AnExportedTableThatNoProgramOpensIsShownAndLeavesNoFile)
{
    // The desktop's opener finding no program for the type, as on a desktop without a spreadsheet program.
    {
        QFile script(Path("bin/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 3\n");
        script.close();
        // Without the execute permission the search along PATH would pass over the script and find
        // the desktop's real opener.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    ASSERT_TRUE(QDir().mkpath(Path("tmp")));
    const QByteArray aOldPath = qgetenv("PATH");
    const QByteArray aOldTmp = qgetenv("TMPDIR");
    // The test's folder comes first, so its xdg-open is found before any other, while the old path
    // behind it keeps the remaining programs reachable. Both variables are set before the program
    // starts.
    qputenv("PATH", Path("bin").toLocal8Bit() + ':' + aOldPath);
    // A temporary folder of the test's own, so that files left behind can be listed without those
    // of other programs.
    qputenv("TMPDIR", Path("tmp").toLocal8Bit());
    StartAndOpen();
    CatchMessages();
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    // Goes through both export formats. The list is cleared on each pass, so each format has to
    // bring its own message.
    for (bool fExcel : {true, false}) {
        m_aMessages.clear();
        pPage->CtrExportToSheet(fExcel);
        EXPECT_TRUE(WaitIdle([&] { return !m_aMessages.isEmpty(); })) << fExcel;
    }
    // The environment belongs to the whole process. It is restored before the assertions below,
    // because a failed one leaves the function and later tests would run with the changed values.
    qputenv("PATH", aOldPath);
    // An unset variable is read as a null array, a variable set to nothing as an empty one.
    // Writing the null array back would leave TMPDIR set, so it is removed instead.
    if (aOldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", aOldTmp);
    ASSERT_FALSE(m_aMessages.isEmpty());
    // The list now holds the messages of the last pass, the one with fExcel false.
    EXPECT_TRUE(m_aMessages[0].contains(QStringLiteral("could not be opened"))) << m_aMessages[0].toStdString();
    const QStringList aLeft = QDir(Path("tmp")).entryList({QStringLiteral("Brelvapp-*")}, QDir::Files);
    EXPECT_TRUE(aLeft.isEmpty()) << aLeft.join(QLatin1Char(' ')).toStdString();
}

// Commands that find nothing to show say so in the window rather than doing nothing.
TEST_F(NewcomerTest, HelpAndTheDebugLogSayWhyTheyShowNothing)
{
    StartAndOpen();
    CatchMessages();
    // Each action with a word its message must contain, compared without regard to case.
    const std::pair<const char*, QString> aCases[] = {
        {"actHelpContents", QStringLiteral("help")},
        {"miDLogOpen", QStringLiteral("debug log")},
        {"miDLogExplore", QStringLiteral("debug log")},
    };
    for (const auto& [pName, sWord] : aCases) {
        m_aMessages.clear();
        QAction* pAction = Action(pName);
        ASSERT_NE(pAction, nullptr) << pName;
        pAction->trigger();
        // Checked without waiting: the message has to come while the action runs, and only once.
        ASSERT_EQ(m_aMessages.size(), 1) << pName;
        EXPECT_TRUE(m_aMessages[0].contains(sWord, Qt::CaseInsensitive)) << m_aMessages[0].toStdString();
    }
    // F1 reaches the help as the menu item does.
    m_aMessages.clear();
    m_pForm->show();
    m_pForm->activateWindow();
    // The key goes to the window itself, not to the action, so this covers the shortcut as well.
    // The window has to be shown and active for it.
    QTest::keyClick(m_pForm.get(), Qt::Key_F1);
    EXPECT_TRUE(WaitIdle([&] { return !m_aMessages.isEmpty(); }));
}

// Going through the items of the window's menus and their submenus (their hints show in the status
// bar) moves nothing in the window.
TEST_F(NewcomerTest, TheLayoutStaysWhileTheMenusAreGoneThrough)
{
    StartAndOpen();
    m_pForm->show();
    // A fixed starting size, reached before the first snapshot, so that later differences come
    // from the menus alone.
    m_pForm->resize(800, 560);
    QApplication::setActiveWindow(m_pForm.get());
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->size() == QSize(800, 560); }));
    // Where each part of the window is: the widgets of the central area, two levels down.
    const auto layout = [&] {
        // Builds one text line per widget, so that two layouts compare as strings and a failure
        // shows what moved. A widget named "tabs" at 0,24 with a size of 800 by 500 gives "tabs
        // 0,24 800x500". Positions are relative to the parent.
        QStringList a;
        for (const QWidget* p : m_pForm->findChildren<QWidget*>()) {
            const QWidget* pParent = p->parentWidget();
            // Open menus are windows of their own and are left out by isWindow(); otherwise each
            // popup would count as a change. Direct children of the main window are included, so a
            // status bar that grows with a hint is caught.
            if (p->isVisible() && !p->isWindow() && pParent != nullptr &&
                (pParent == m_pForm.get() || pParent == m_pForm->centralWidget() ||
                 pParent->parentWidget() == m_pForm->centralWidget())) {
                const QRect r = p->geometry();
                a << QStringLiteral("%1 %2,%3 %4x%5")
                         .arg(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName())
                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            }
        }
        return a.join(QLatin1Char('\n')).toStdString();
    };
    const std::string aBefore = layout();
    auto* pFile = qobject_cast<QMenu*>(m_pForm->findChild<QMenu*>(QStringLiteral("miFileRestoreBackup"))->parentWidget());
    ASSERT_NE(pFile, nullptr);
    // The menu itself and its direct submenus; deeper levels are not visited.
    QList<QMenu*> aMenus{pFile};
    for (QAction* p : pFile->actions())
        if (p->menu() != nullptr)
            aMenus << p->menu();
    for (QMenu* pMenu : aMenus) {
        pMenu->popup(m_pForm->mapToGlobal(QPoint(40, 40)));
        for (QAction* pItem : pMenu->actions()) {
            // Makes the item current as pointing at it does, without triggering it, so its hint
            // appears but its command does not run.
            pMenu->setActiveAction(pItem);
            // Gives the hint 60 milliseconds per item to show and the layout to react before it is
            // compared.
            const QDeadlineTimer settle(60);
            WaitIdle([&] { return settle.hasExpired(); });
            // Compared with the layout from before the first menu, not with the previous item's,
            // so small shifts cannot add up unnoticed.
            EXPECT_EQ(layout(), aBefore) << pMenu->title().toStdString() << " / " << pItem->text().toStdString();
        }
        pMenu->close();
    }
    KeepScreenshot(m_pForm.get(), QStringLiteral("newcomer_after_menus"));
}

} // namespace
