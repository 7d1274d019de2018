// Adding a converter from the connection page: the new-converter dialog, the port it added selected in
// the device tree, and the page's side of the dialog's own connection.

#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/uNewCvtDlg.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uNextAnswer.h"

bool TfmConnectPg::ShowNewCvtDlg()
{
    TfmNewCvtDlg oDlg(Host().DialogParent(window()), &Host());
    oDlg.FOnConnect = [this](TfmNewCvtDlg* ADialog) { NewCvtDlgConnect(ADialog); };
    if (OnNewCvtDlgShown)
        QMetaObject::invokeMethod(&oDlg, [this, &oDlg] { OnNewCvtDlgShown(oDlg); }, Qt::QueuedConnection);
    if (ExecModalForm(oDlg) != QDialog::Accepted)
        return false;
    TCvtPortInfo* pPort = nullptr;
    if (!g_pDocDevices->m_oPortMap.TryGetPort(oDlg.PortType(), oDlg.PortName(), pPort) || pPort->m_pCvtInfo == nullptr)
        return true;
    TCvtInfo* pCvt = pPort->m_pCvtInfo;
    {
        TDocUpdateGuard oUpdate;
        ModifyCvtListStates(g_pDocDevices->m_oCvts, {}, {TCvtInfoState::cvisDevSelected}, {},
                            {TPortInfoState::pisDevSelected}, {}, {TCtrIStateFlag::ctrisDevSelected});
        pPort->SetDevSelected(true);
        pCvt->SetDevSelected(true);
        pCvt->SetDevCollapseFlag(false);
    }
    m_oDevVD.UpdateAllView();
    const int nRow = m_oDevVD.FindObject(pCvt, pPort);
    if (nRow >= 0)
        ListViewSelectAndCenter(m_pLvDevices, nRow, true);
    return true;
}

void TfmConnectPg::NewCvtDlgConnect(TfmNewCvtDlg* ADialog)
{
    const TNewCvtDlgData& d = ADialog->Data();
    TCvtPortInfo* pPort = nullptr;
    if (!g_pDocDevices->m_oPortMap.TryGetPort(d.FPortType, d.FPortName, pPort))
        pPort = g_pDocDevices->NewPortInfo(d.FPortType, d.FPortName, d.FSpeed, d.FAlwaysPresent, false, false,
                                           int64_t(d.m_nProxyPassword), nullptr);
    m_oDevWork.OpenCvtPort(pPort, true, false, true);
    // "Connect now" asks for this converter: its tab opens whatever the automatic opening says.
    if (pPort->m_pCvtInfo != nullptr && pPort->m_pCvtInfo->m_nModel != TCvtModel::CvtModelUndef)
        Host().OpenConverterTab(pPort->m_pCvtInfo, false);
}
