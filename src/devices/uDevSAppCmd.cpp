/*
 * Runs one search command and turns its end into the end of an application command. A starter
 * stores the pointer the search returns; the search later calls CmdDone, which completes with the
 * command's status and then removes it, while BreakCmd removes it first and completes by itself.
 * Both ways meet in Complete.
 */
#include "devices/uDevSAppCmd.h"

#include "devices/uDevSearch.h"

TDevSAppCmd::TDevSAppCmd(TDevSearch* ADevSearch) : m_pDevSearch(ADevSearch != nullptr ? ADevSearch : g_pDevSearch) {}

TDevSAppCmd::~TDevSAppCmd()
{
    if (m_oCvtCmd != nullptr) {
        m_pDevSearch->RemoveAsyncCmd(m_oCvtCmd);
        m_oCvtCmd = nullptr;
    }
}

void TDevSAppCmd::StartGetProxySn(const QString& AProxyAddr, uint32_t AProxyPassword)
{
    m_oCvtCmd =
        m_pDevSearch->GetProxySnAsync(AProxyAddr, AProxyPassword, [this](TDevSearchCmd* ASender) { CmdDone(ASender); });
}

void TDevSAppCmd::StartRebootIP(const QString& AAddr, uint32_t AAuthKey)
{
    m_oCvtCmd = m_pDevSearch->RebootIPAsync(AAddr, AAuthKey, [this](TDevSearchCmd* ASender) { CmdDone(ASender); });
}

void TDevSAppCmd::CmdDone(TDevSearchCmd* ASender)
{
    // Completion may drop the last outside reference, so this one keeps the object alive until the
    // finalizer has run; ReleaseRef comes last there because it may delete the object.
    AddRef();
    struct TFinally
    {
        TDevSAppCmd* p;
        TDevSearchCmd* pCmd;
        ~TFinally()
        {
            p->m_oCvtCmd = nullptr;
            p->m_pDevSearch->RemoveAsyncCmd(pCmd);
            p->ReleaseRef();
        }
    } oFinally{this, ASender};
    Complete(ASender->m_nStatus.load());
}

void TDevSAppCmd::Complete(HRESULT AStatus)
{
    m_hrStatus = AStatus;
    m_fStatusChanged = true;
    CallAppCmdDone();
    if (FOnCmdDone)
        FOnCmdDone(this);
}

void TDevSAppCmd::UpdateStatus()
{
    if (m_oCvtCmd == nullptr)
        return;
    const HRESULT hr = m_oCvtCmd->m_nStatus.load();
    m_fStatusChanged = hr != m_hrStatus;
    m_hrStatus = hr;
}

void TDevSAppCmd::BreakCmd()
{
    TDevSearchCmd* p = m_oCvtCmd;
    if (p == nullptr)
        return;
    HRESULT hr;
    {
        // The thread may end the command at any moment; what it ended with before the removal stands.
        TCSLock oLock(m_pDevSearch->CS());
        hr = p->m_nStatus.load();
        // RemoveAsyncCmd enters the same lock again, so the critical section must be re-entrant.
        m_pDevSearch->RemoveAsyncCmd(p);
    }
    m_oCvtCmd = nullptr;
    TZAppCmdRef oRef(this);
    // A pending command reports E_ABORT; one that had just ended with S_OK still reports S_OK.
    Complete(hr == E_PENDING ? E_ABORT : hr);
}
