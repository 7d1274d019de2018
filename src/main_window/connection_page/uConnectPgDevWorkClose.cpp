// The connection page's device work closing: a port with the converter and controller tabs that use
// it, converters, controller tabs, every converter of the document.
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/uDevPageLinks.h"
#include "main_window/uPageHost.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"

namespace {

// Whether the page's handle and another handle drive the same converter thread.
bool SameCvtThread(const TCvtHandle* AH, const TCvtHandle* AOther)
{
    return AH != nullptr && AOther != nullptr && AH->m_pCvt == AOther->m_pCvt;
}

} // namespace

// True also means there was nothing to close: no current port, or no handle of the page on it.
bool TConnDevWork::CloseCvt(TCvtInfo* ACvtI, bool AForce)
{
    TCvtPortInfo* pPortI = ACvtI->CurrentPort();
    if (pPortI == nullptr)
        return true;
    TConnCvtH* pCvtH = m_oHs.CvtByPort(pPortI->m_nPortType, pPortI->m_sPortName, false);
    return pCvtH == nullptr || ClosePort(pPortI, pCvtH, AForce, false);
}

bool TConnDevWork::ClosePort(TCvtPortInfo* APortI, bool AForce, bool AAuto)
{
    TConnCvtH* pCvtH = m_oHs.CvtByPort(APortI->m_nPortType, APortI->m_sPortName, false);
    return pCvtH == nullptr || ClosePort(APortI, pCvtH, AForce, AAuto);
}

bool TConnDevWork::ClosePort(TCvtPortInfo* APortI, TConnCvtH* ACvtH, bool AForce, bool AAuto)
{
    // The port is known by type and name from here on: closing tabs may change the document.
    const TPortType nType = ACvtH->Cvt()->PortType();
    // A copy, since the name is still needed after the handle has been released below.
    const QString sName = ACvtH->Cvt()->PortName();
    IPageHost& rHost = m_rHost;
    // Walked from the last tab down, so closing tab 3 of 0 to 3 leaves the indexes 2, 1 and 0
    // valid.
    for (int i = rHost.TabCount() - 1; i >= 0; --i) {
        TDocTabData* pTab = rHost.TabData(i);
        if (pTab == nullptr)
            continue;
        // Looked up anew for each tab, because closing the previous one may have released the
        // handle.
        TConnCvtH* pCvtH = m_oHs.CvtByPort(nType, sName, false);
        const TCvtHandle* pOwn = pCvtH ? pCvtH->m_oCvtH : nullptr;
        if (auto* pCvtLink = pTab->m_nType == TDocTabType::DocTabConverter
                                 ? dynamic_cast<ICvtPageLink*>(pTab->GetView())
                                 : nullptr) {
            const TCvtInfo* pCvtI = pCvtLink->LinkCvtInfo();
            // A tab belongs to the port if its converter record has this port as current, or if it
            // drives the same converter thread. The second test also finds tabs without a matching
            // record.
            if ((pCvtI && pCvtI->CurrentPort() == APortI) || SameCvtThread(pOwn, pCvtLink->LinkCvtHandle())) {
                if (g_pAppSettings->m_fAutoCloseCvtPage)
                    rHost.CloseTab(i, false, true, false);
                else
                    pCvtLink->DoCvtDisconnect();
            }
        } else if (auto* pCtrLink = pTab->m_nType == TDocTabType::DocTabController
                                        ? dynamic_cast<ICtrPageLink*>(pTab->GetView())
                                        : nullptr) {
            const TCtrInfo* pCtrI = pCtrLink->LinkCtrInfo();
            if ((pCtrI && pCtrI->m_pPort == APortI) || SameCvtThread(pOwn, pCtrLink->LinkCvtHandle())) {
                if (g_pAppSettings->m_fCvtCloseCtrDocs) {
                    // Without AForce the tab may ask about saving. A refusal stops here with the
                    // port still held, but tabs already handled at higher indexes stay closed or
                    // disconnected.
                    if (!rHost.CloseTab(i, !AForce, true, true))
                        return false;
                } else {
                    // With the setting off the tab stays open and merely loses its connection.
                    pCtrLink->DoCtrDisconnect();
                }
            }
        }
    }
    // The search is switched off while the handle still exists; CloseCvt then releases it.
    if (TConnCvtH* pCvtH = m_oHs.CvtByPort(nType, sName, false))
        EnableCtrsScan(pCvtH->m_oCvtH, false);
    m_oHs.CloseCvt(nType, sName);
    QString sSource = sName;
    if (g_pDbDoc != nullptr) {
        TDocUpdateGuard oUpdate;
        TCvtPortInfo* pPortI = nullptr;
        // Fetched again by type and name, as APortI may no longer be the document's record after
        // the tabs were closed.
        if (g_pDocDevices->m_oPortMap.TryGetPort(nType, sName, pPortI)) {
            pPortI->SetActivateFlag(false, true);
            TCvtInfo* pCvtI = pPortI->m_pCvtInfo;
            // An automatic close keeps the reconnection marks, so the port can be restored later;
            // a close by the operator clears them.
            if (!AAuto) {
                pPortI->SetRestoreConnectFlag(false);
                // The converter keeps its own mark while it still counts as activated, for
                // instance through another port.
                if (pCvtI && !pCvtI->Activated())
                    pCvtI->SetRestoreConnectFlag(false);
            }
            // The log entry names the converter when it is known and the port otherwise.
            if (pCvtI)
                sSource = pCvtI->GetDisplayName();
        }
    }
    // When the application is to exit on its own, releasing the last handle lets the upload step
    // run again.
    if (m_oHs.Empty() && rHost.AutoAppExit())
        DoAutoUploadLogEvents();
    if (g_pApp)
        g_pApp->AddAppMsg(TLogMsgType::lmInfo, sSource, tr("Converter port \"%1\" is closed.").arg(sName));
    StatusChanged();
    return true;
}

bool TConnDevWork::CloseCtr(TCtrInfo* ACtrI, bool AForce)
{
    const int nIdx = m_rHost.FindCtrTab(ACtrI);
    // A controller without a tab has a negative index and counts as closed. The save question is
    // suppressed by AForce.
    return nIdx < 0 || m_rHost.CloseTab(nIdx, !AForce, true, false);
}

bool TConnDevWork::CloseAllItems(bool AForce)
{
    if (g_pDocDevices == nullptr)
        return true;
    // The objects first: closing may rebuild the lists.
    std::vector<TCvtInfo*> aCvts;
    for (const auto& pCvtI : g_pDocDevices->m_oCvts)
        aCvts.push_back(pCvtI.get());
    // Converters closed before a refusal stay closed.
    for (TCvtInfo* pCvtI : aCvts)
        if (!CloseCvt(pCvtI, AForce))
            return false;
    return true;
}
