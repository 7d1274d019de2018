// The connection page and the device dispatcher: the listener made with the page, the page's part
// when a converter has connected, and the messages of the page's own handles.
#include "main_window/connection_page/ConnectPg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppTypes.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"

namespace {

using TCvtN = TCvtThread::TCvtNotification;

} // namespace

void TfmConnectPg::CreateDispEvents()
{
    m_oDispListener = std::make_unique<TConnDispListener>(Host().Dispatcher(), m_oDevHs);
    m_oDispListener->OnCvtConnected = [this](TDispCvt* ACvt) {
        if (TCvtH* pCvtH = m_oDevHs.CvtByPort(ACvt->PortType(), ACvt->PortName(), false))
            EnableCtrsScan(pCvtH->m_oCvtH, !g_pAppSettings->m_fNoCtrScanWhileOpen || ACvt->AttachCtrCount() == 0);
    };
    m_oDispListener->OnCvtConnectedUpdated = [this](TDispCvt*) {
        if (Host().AutoAppExit())
            DoAutoUploadLogEvents();
    };
}

// ---- the page's own handles ----------------------------------------------------------------------

void TfmConnectPg::CvtHMessage(TCvtHandle* ASender, TCvtNotifs AMsgs)
{
    if (AMsgs.Contains(TCvtN::cvtnScanCtrsInit) && !m_fScanFinish)
        DoCheckScanFinish();
    if (AMsgs.Contains(TCvtN::cvtnScanCtrsChanged))
        _DoCtrsUpdate(*ASender->m_pCvt);
    if (AMsgs.Contains(TCvtN::cvtnScanCtrsBegin) || AMsgs.Contains(TCvtN::cvtnScanCtrsEnd))
        StatusChanged();
}

void TfmConnectPg::CtrHMessage(TCtrHandle* ASender, TCtrNotifs AMsgs)
{
    if (AMsgs.Contains(TCtrNotification::ctrnConnectChanged) && !ASender->m_pCtr->Enabled()) {
        m_oDevHs.CloseCtr(ASender->m_pCtr->CtrId(), nullptr);
        return;
    }
    if (AMsgs.Contains(TCtrNotification::ctrnNewEvents))
        CheckEventLogNew(ASender);
}
