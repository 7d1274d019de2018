// The application object's running commands and its progress dialog.

#include "app/uApp.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "platform/uTick.h"

#include <algorithm>

namespace {

// Empty until SetProcessingDlgFactory is called, so both dialog methods test it before they create
// a dialog.
TProcessingDlgFactory g_fnProcessingDlgFactory;

// Takes out the first match only. The result tells _RemoveCmd whether the command was still in the
// running list.
bool RemoveFrom(std::vector<TZAppCmd*>& AList, TZAppCmd* ACmd)
{
    const auto it = std::find(AList.begin(), AList.end(), ACmd);
    if (it == AList.end())
        return false;
    AList.erase(it);
    return true;
}

} // namespace

void SetProcessingDlgFactory(TProcessingDlgFactory AFactory)
{
    g_fnProcessingDlgFactory = std::move(AFactory);
}

void TApp::AddCmd(TZAppCmd* ACmd)
{
    {
        TUpdateGuard<TApp> bracket(*this);
        AddUpdateFlag(TAppUFlag::aufAppCmdList);
        // The reference is taken before the command enters the list, and the catch block gives it
        // back if push_back throws, so a failed add leaves the count as it was. On the normal path
        // CmdDone releases it.
        ACmd->AddRef();
        try {
            m_oCmds.push_back(ACmd);
        } catch (...) {
            RemoveFrom(m_oCmds, ACmd);
            ACmd->ReleaseRef();
            throw;
        }
        if (ACmd->m_fBgMode)
            ++m_nBgModeCmds;
    }
    AddAppMsg(TLogMsgType::lmInfo, ACmd->m_sInitiator, ACmd->GetStatusText(false));
}

void TApp::CmdDone(TZAppCmd* ACmd)
{
    TUpdateGuard<TApp> bracket(*this);
    // The command holds a reference of its own while it reports, so this release never frees it.
    ACmd->ReleaseRef();
    ACmd->m_nTimeSpan = TickDiff(ACmd->m_nStartTick, GetTickCount());
    AddUpdateFlag(TAppUFlag::aufAppCmdStatus);
    // Any success status (not only 0) is a success message.
    AddAppMsg(ACmd->m_hrStatus >= 0 ? TLogMsgType::lmInfo : TLogMsgType::lmError, ACmd->m_sInitiator,
              ACmd->GetStatusText(false));
    UpdateCmdsStatus();
}

// Polls the running commands, moves the finished ones out of m_oCmds and recounts the background
// ones. CmdDone, DelayedProgressCmd and _RemoveCmd rely on it to bring the lists up to date.
void TApp::UpdateCmdsStatus()
{
    TUpdateGuard<TApp> bracket(*this);
    int32_t nBgCount = 0;
    // Runs from the back because the loop erases at i: only elements already visited shift down,
    // so none is skipped.
    for (std::size_t i = m_oCmds.size(); i-- > 0;) {
        TZAppCmd* pCmd = m_oCmds[i];
        pCmd->UpdateStatus();
        if (pCmd->m_fStatusChanged) {
            pCmd->m_fStatusChanged = false;
            AddUpdateFlag(TAppUFlag::aufAppCmdStatus);
        }
        // E_PENDING means still running; any other status, success or failure, takes the command
        // out of the list.
        if (pCmd->m_hrStatus == E_PENDING) {
            if (pCmd->m_fBgMode)
                ++nBgCount;
            continue;
        }
        m_oCmds.erase(m_oCmds.begin() + static_cast<std::ptrdiff_t>(i));
        // With no references left the command is deleted here. Otherwise someone still holds it,
        // and it waits in m_oDoneCmds until _RemoveCmd takes it out.
        if (pCmd->m_nRefCount <= 0)
            delete pCmd;
        else
            m_oDoneCmds.push_back(pCmd);
        AddUpdateFlag(TAppUFlag::aufAppCmdList);
    }
    // Only pending commands were counted, so this corrects the total both when a background
    // command ends and when DoCmdProgressDlg has switched one to background mode without touching
    // the counter.
    if (nBgCount != m_nBgModeCmds) {
        m_nBgModeCmds = nBgCount;
        AddUpdateFlag(TAppUFlag::aufAppCmdStatus);
    }
}

void TApp::_RemoveCmd(TZAppCmd* ACmd)
{
    TUpdateGuard<TApp> bracket(*this);
    // The pointer must be out of the lists before the delete below. A command that is no longer
    // running is looked for among the finished ones, after a refresh that may move others there.
    if (!RemoveFrom(m_oCmds, ACmd)) {
        UpdateCmdsStatus();
        RemoveFrom(m_oDoneCmds, ACmd);
    }
    delete ACmd;
    AddUpdateFlag(TAppUFlag::aufAppCmdList);
}

// Shows the dialog for a command that runs by itself: no work function is passed, and the dialog
// calls CmdProgress_GetState to learn the state. Without a factory there is nothing to show and
// the result is true.
bool TApp::DoCmdProgressDlg(TZAppCmd* ACmd)
{
    if (!g_fnProcessingDlgFactory)
        return true;
    std::unique_ptr<IProcessingDlg> pDlg = g_fnProcessingDlgFactory();
    // A borrowed pointer; pDlg owns the dialog. It has to be cleared on every way out, also
    // because a non-null value makes DelayedProgressCmd return nothing.
    m_oProcDlg = pDlg.get();
    TZAppCmdRef ref(ACmd);
    m_pLParam1 = ACmd;
    bool fResult = false;
    try {
        fResult = pDlg->Execute(
            ACmd->GetStatusText(true), {}, [this](IProcessingDlg* ADlg) { CmdProgress_GetState(ADlg); }, 100, true,
            true);
    } catch (...) {
        m_oProcDlg = nullptr;
        m_pLParam1 = nullptr;
        throw;
    }
    // A command still pending when its dialog closes carries on in the background, so
    // DelayedProgressCmd will not offer it again.
    if (ACmd->m_hrStatus == E_PENDING)
        ACmd->m_fBgMode = true;
    m_oProcDlg = nullptr;
    m_pLParam1 = nullptr;
    return fResult;
}

// Called by the dialog while it runs. It polls the command, then either refreshes the progress or,
// once the command has ended, closes the dialog or switches it to its final message.
void TApp::CmdProgress_GetState(IProcessingDlg* ADlg)
{
    auto pCmd = static_cast<TZAppCmd*>(m_pLParam1);
    if (m_oProcDlg == nullptr || pCmd == nullptr) {
        ADlg->Close();
        return;
    }
    if (pCmd->m_hrStatus == E_PENDING) {
        pCmd->UpdateStatus();
        // Tested again because UpdateStatus may just have ended the command; the final state is
        // then shown in this same call.
        if (pCmd->m_hrStatus == E_PENDING) {
            if (ADlg->IsCancelled()) {
                // The dialog is not closed here. It stays until the command's status leaves
                // E_PENDING.
                pCmd->BreakCmd();
            } else {
                ADlg->SetProgress(pCmd->m_nPos, pCmd->m_nMax);
                // The text is built and set again only when the command's change number differs
                // from the one the dialog last showed.
                if (ADlg->m_nStatusChgId != pCmd->m_nStatusChgId) {
                    ADlg->m_nStatusChgId = pCmd->m_nStatusChgId;
                    ADlg->SetProcessName(pCmd->GetStatusText(true));
                }
            }
            return;
        }
    }
    if (pCmd->m_hrStatus == E_ABORT)
        ADlg->Close();
    else if (pCmd->m_hrStatus != 0)
        ADlg->SetErrorMode(pCmd->GetStatusText(true));
    else if (pCmd->m_fSkipSuccMsg)
        ADlg->Close();
    else
        ADlg->SetSuccessMode(pCmd->GetStatusText(true));
}

// Picks the newest command in the foreground that should get a progress dialog, or null. With
// three commands of which two are in the background, 2 >= 3 fails and the search from the back
// finds the third; an empty list gives 0 >= 0 and null.
TZAppCmd* TApp::DelayedProgressCmd()
{
    UpdateCmdsStatus();
    if ((g_pAppSettings != nullptr && g_pAppSettings->m_fCmdInBkgnd) || m_oProcDlg != nullptr ||
        m_nBgModeCmds >= static_cast<int32_t>(m_oCmds.size()))
        return nullptr;
    for (auto it = m_oCmds.rbegin(); it != m_oCmds.rend(); ++it)
        if (!(*it)->m_fBgMode)
            return *it;
    return nullptr;
}

// Unlike DoCmdProgressDlg, this hands the work itself to the dialog and passes no state callback.
// Without a factory the work is not run and the result is false.
bool TApp::DoProgressDlg(const QString& ACaption, TProgressWork AWork, void* AParam1, void* AParam2, void* AParam3)
{
    if (!g_fnProcessingDlgFactory)
        return false;
    std::unique_ptr<IProcessingDlg> pDlg = g_fnProcessingDlgFactory();
    m_oProcDlg = pDlg.get();
    m_pLParam1 = AParam1;
    m_pLParam2 = AParam2;
    m_pLParam3 = AParam3;
    bool fResult = false;
    try {
        fResult = pDlg->Execute(ACaption, std::move(AWork), {}, 100, true, false);
    } catch (...) {
        m_oProcDlg = nullptr;
        throw;
    }
    m_oProcDlg = nullptr;
    m_pLParam1 = m_pLParam2 = m_pLParam3 = nullptr;
    return fResult;
}

// Returns true to go on and false once the user has cancelled; without a dialog the work always
// goes on. Events are processed before the cancel test, so a click waiting in the queue counts in
// this call.
bool TApp::ProgressCallback(int64_t ACurrent, int64_t ATotal)
{
    if (m_oProcDlg == nullptr)
        return true;
    m_oProcDlg->SetProgress(ACurrent, ATotal);
    m_oProcDlg->ProcessEvents();
    return !m_oProcDlg->IsCancelled();
}
