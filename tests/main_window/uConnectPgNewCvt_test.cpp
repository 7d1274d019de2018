// Adding a converter in the running main window, as a new user would: the page's "Add" with a server
// name and "Connect now" stores the converter, connects it through the page, records its model and
// serial number, selects its port and opens its tab.

#include "main_window/connection_page/ConnectPg.h"

#include "MainWndTestUtil.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/converter_page/ConverterPg.h"
#include "main_window/connection_page/uConnectPgHandles.h"
#include "main_window/uDocTabHost.h"
#include "main_window/connection_page/uNewCvtDlg.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "ui_kit/uTableCtrl.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

TEST_F(MainWndFixture, AddAConverterWithConnectNowSelectsItsPort)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {"--tcp", "0", "--telnet", "--cvt-serial", "5151"}))
        << oEmu.Error().toStdString();
    const QString sName = QStringLiteral("127.0.0.1:") + oEmu.Endpoint();
    StartAndOpen();
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    ASSERT_NE(pPage, nullptr);
    g_pAppSettings->m_fAutoOpenCvtPage = true;
    pPage->OnNewCvtDlgShown = [&](TfmNewCvtDlg& ADlg) {
        const int nServer = ADlg.cbPortType->findData(int(TPortType::ptServer));
        ADlg.cbPortType->setCurrentIndex(nServer);
        ADlg.cbPortType->activated(nServer);
        ADlg.cbPortName->setEditText(sName);
        ADlg.Data().FConnectNow = true;
        ADlg.btnOkClick();
    };
    ASSERT_TRUE(pPage->ShowNewCvtDlg());
    TCvtPortInfo* pPort = g_pDbDoc->GetPortInfo(TPortType::ptServer, sName);
    ASSERT_NE(pPort, nullptr);
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nSn, 5151);
    EXPECT_NE(pPort->m_pCvtInfo->m_nModel, TCvtModel::CvtModelUndef);
    EXPECT_TRUE(pPort->DevSelected());
    EXPECT_TRUE(pPort->m_pCvtInfo->DevSelected());
    const int nRow = pPage->DevViewData().FindObject(pPort->m_pCvtInfo, pPort);
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(pPage->lvDevices()->ItemIndex(), nRow);
    // The page holds the port the dialog connected, as the operator's own: its converter tab opens and
    // both reconnect at the next start.
    EXPECT_TRUE(WaitIdle([&] { return pPage->DevHandles().CvtByPort(TPortType::ptServer, sName, false) != nullptr; }));
    EXPECT_TRUE(WaitIdle([&] { return m_pForm->FindCvtTab(pPort->m_pCvtInfo) >= 0; }));
    EXPECT_TRUE(WaitIdle([] { return g_pApp->m_oCmds.empty(); }));
    EXPECT_TRUE(pPort->RestoreConnect());
    EXPECT_TRUE(pPort->m_pCvtInfo->RestoreConnect());
    // Opening it again starts no second connect command.
    const size_t nCmds = g_pApp->m_oCmds.size();
    pPage->DevWork().OpenCvtPort(pPort, true, false, true);
    EXPECT_EQ(g_pApp->m_oCmds.size(), nCmds);
}

// A converter whose port the document cannot find when its connect ends (taken out of the port index
// here): the dialog lets the converter go and says why, and stays open for another try.
TEST_F(MainWndFixture, APortGoneWhileConnectingIsReportedAndTheConverterLetGo)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {"--keys", "3"})) << oEmu.Error().toStdString();
    const QString sName = oEmu.Endpoint();
    StartAndOpen();
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    ASSERT_NE(pPage, nullptr);
    QStringList aErrors;
    const TMsgBoxHandler oOldBox = SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
        aErrors << AText;
        return TMsgBoxResult::Ok;
    });
    bool fStillOpen = false;
    TCvtPortInfo* pRemoved = nullptr;
    pPage->OnNewCvtDlgShown = [&](TfmNewCvtDlg& ADlg) {
        const int nCom = ADlg.cbPortType->findData(int(TPortType::ptComPort));
        ADlg.cbPortType->setCurrentIndex(nCom);
        ADlg.cbPortType->activated(nCom);
        ADlg.cbPortName->setEditText(sName);
        ADlg.Data().FConnectNow = true;
        ADlg.btnOkClick();
        TCvtPortInfo* pPort = g_pDbDoc->GetPortInfo(TPortType::ptComPort, sName);
        ASSERT_NE(pPort, nullptr);
        pRemoved = pPort;
        ASSERT_GE(g_pDocDevices->m_oPortMap.RemovePort(TPortType::ptComPort, sName), 0);
        fStillOpen = WaitIdle([&] { return !aErrors.isEmpty(); }) && ADlg.isVisible();
        ADlg.reject();
    };
    EXPECT_FALSE(pPage->ShowNewCvtDlg());
    SetAppMsgBoxHandler(oOldBox);
    EXPECT_TRUE(fStillOpen);
    ASSERT_EQ(aErrors.size(), 1);
    EXPECT_TRUE(aErrors.front().contains(QStringLiteral("is no longer in the document"))) << aErrors.front().toStdString();
    ASSERT_NE(pRemoved, nullptr);
    g_pDocDevices->m_oPortMap.AddPort(pRemoved);
    // The dialog's converter is let go: nothing holds the port open.
    EXPECT_TRUE(WaitIdle([&] { return pPage->DevHandles().CvtByPort(TPortType::ptComPort, sName, false) == nullptr; }));
}

} // namespace
