// The controller dialog opened by "Change..." on the running window's connection page, against the device
// emulator on a pseudo-terminal with two controllers on one bus: a free address moves the controller and
// its row follows, an address a present controller holds is refused with nothing changed, and a dialog
// cancelled while its address command runs lets the command end without it.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/uControllerDlg.h"
#include "main_window/MainWndTestUtil.h"
#include "main_window/connection_page/ConnectPg.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uTableCtrl.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

class ControllerDlgDevices : public MainWndFixture
{
protected:
    // The boxes as the program block installs them.
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallAppMsgBoxUi();
        // The connection page opens the controller's properties through the dialog the controller pages register.
        InstallControllerPages();
    }
    void TearDown() override
    {
        MainWndFixture::TearDown();
        SetAppMsgBoxHandler({});
    }
    TCvtPortInfo* EmuPort() const { return g_pDbDoc->GetPortInfo(TPortType::ptComPort, m_oEmu.Endpoint()); }
    TCtrInfo* CtrAt(int32_t AAddress) const
    {
        TCvtPortInfo* pPort = EmuPort();
        const int nIdx = pPort ? pPort->FindCtrByAddress(AAddress) : -1;
        return nIdx >= 0 ? pPort->m_oCtrs[size_t(nIdx)].get() : nullptr;
    }
    int CtrRow(const TCtrInfo* ACtr)
    {
        TCtrViewData& vd = m_pPage->CtrViewData();
        for (int i = 0; i < vd.GetCount(); ++i)
            if (vd.GetRec(i).Ctr() == ACtr && vd.GetRec(i).m_pCGCtr == nullptr)
                return i;
        return -1;
    }
    // "Change..." on the controller's row of the controller table, the dialog worked by AAnswer.
    bool ChangeCtr(TCtrInfo* ACtr, TFormAnswer AAnswer)
    {
        m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
        const int nRow = CtrRow(ACtr);
        EXPECT_GE(nRow, 0);
        m_pPage->lvCtrs()->SelectRows({nRow}, nRow);
        m_pPage->UpdateSelectDevice();
        SetNextFormAnswer(std::move(AAnswer));
        return m_pPage->MyActionExecute(TMyActionKind::maEditChange);
    }
    static void ChooseAddress(TfmControllerDlg& ADlg, int AAddress)
    {
        ADlg.cbAddress->setCurrentIndex(AAddress);
        Q_EMIT ADlg.cbAddress->activated(AAddress);
    }

    TEmuProcess m_oEmu;
    TfmConnectPg* m_pPage = nullptr;
};

TEST_F(ControllerDlgDevices, AddressChangeOnTheBus)
{
    ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--address"), QStringLiteral("3"),
                                                        QStringLiteral("--ctr"), QStringLiteral("7:0x1002")}))
        << m_oEmu.Error().toStdString();
    ASSERT_TRUE(AppStartup({QStringLiteral("-n"), QStringLiteral("-p=") + m_oEmu.Endpoint()}));
    std::unique_ptr<QObject> pForm = TfmMain::Create();
    m_pForm.reset(static_cast<TfmMain*>(pForm.release()));
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
    m_pPage = m_pForm->ConnectPage();
    ASSERT_NE(m_pPage, nullptr);
    ASSERT_TRUE(WaitIdle([&] { return CtrAt(3) && CtrAt(3)->IsPresent() && CtrAt(7) && CtrAt(7)->IsPresent(); }))
        << m_oEmu.Log().toStdString();
    TCtrInfo* pFirst = CtrAt(3);
    TCtrInfo* pSecond = CtrAt(7);
    pFirst->SetCtrName(QStringLiteral("First"));
    pSecond->SetCtrName(QStringLiteral("Second"));
    ASSERT_TRUE(WaitIdle([&] { return CtrRow(pFirst) >= 0 && CtrRow(pSecond) >= 0; }));
    SetShowUnanswered(false);

    // A free address: OK waits for the command and closes when it succeeded.
    QStringList aItems;
    bool fWaited = false;
    EXPECT_TRUE(ChangeCtr(pFirst, [&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        EXPECT_TRUE(dlg.grAddress->isVisible());
        for (int n : {3, 7, 20})
            aItems << dlg.cbAddress->itemText(n);
        EXPECT_EQ(dlg.cbAddress->count(), 256);
        EXPECT_EQ(dlg.cbAddress->currentIndex(), 3);
        ChooseAddress(dlg, 20);
        dlg.btnOkClick();
        fWaited = dlg.isVisible();
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        return dlg.result();
    }));
    EXPECT_EQ(aItems, (QStringList{QStringLiteral("  3    current"), QStringLiteral("  7    \"Second\""),
                                   QStringLiteral(" 20")}));
    EXPECT_TRUE(fWaited);
    ASSERT_TRUE(WaitIdle([&] { return pFirst->m_nAddress == 20; }));
    EXPECT_TRUE(WaitIdle([&] { return pFirst->IsPresent(); }));
    const int nCol = FindColumnByTag(m_pPage->lvCtrs(), int(TCtrColumnId::cciAddress));
    if (nCol >= 0) {
        const QAbstractItemModel* pModel = m_pPage->lvCtrs()->model();
        EXPECT_TRUE(WaitIdle([&] {
            return pModel->data(pModel->index(CtrRow(pFirst), nCol)).toString() == QStringLiteral("20");
        }));
    }

    // The address the first controller holds now is refused for the second; nothing is written.
    EXPECT_FALSE(ChangeCtr(pSecond, [&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        EXPECT_EQ(dlg.cbAddress->itemText(20), QStringLiteral(" 20    \"First\""));
        dlg.edtName->setText(QStringLiteral("Renamed"));
        dlg.edtName->setModified(true);
        ChooseAddress(dlg, 20);
        dlg.btnOkClick();
        EXPECT_TRUE(dlg.isVisible());
        return int(QDialog::Rejected);
    }));
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_EQ(AskedTexts().back(), QStringLiteral("Network address 20 is already occupied by controller \"First\"."));
    EXPECT_EQ(pSecond->m_sName, QStringLiteral("Second"));
    EXPECT_EQ(pSecond->m_nAddress, 7);

    // Cancelled while its command runs: the dialog is gone, the command still moves the controller.
    EXPECT_FALSE(ChangeCtr(pSecond, [&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        ChooseAddress(dlg, 30);
        dlg.btnApplyClick();
        EXPECT_TRUE(dlg.Data().AddressPending());
        return int(QDialog::Rejected);
    }));
    EXPECT_TRUE(WaitIdle([&] { return pSecond->m_nAddress == 30; })) << m_oEmu.Log().toStdString();
    EXPECT_TRUE(WaitIdle([&] { return g_pApp->m_oCmds.empty(); }));
    m_pForm->close();
    m_oEmu.Stop();
}

} // namespace
