// The controller tab's device work: the handle, connecting, the command list, the starters and the
// direct requests.
#include "controller_work/uCtrTabWork.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"

// Packs the record's settings into one TCtrLiveOptions, so the link gets them in a single
// SetOptions call. A null handle changes nothing.
void UpdateCtrOptions(TCtrHandle* ACtrH, const TCtrInfo& ACtrI)
{
    if (ACtrH == nullptr)
        return;
    TCtrLiveOptions o;
    o.fAutoSyncClock = ACtrI.AutoSyncClock();
    // Passed on only for ctrmOstrel2Net; for another model it stays false whatever the record
    // says.
    o.fOneReader = ACtrI.Model() == TCtrModel::ctrmOstrel2Net && ACtrI.OneReader();
    o.fInvertReaders = ACtrI.InvertReaders();
    o.fQuickEventPolling = ACtrI.QuickEvent();
    TCtrLink(ACtrH).SetOptions(o);
}

// Gives a record that logs events but has no index yet (-1) the controller's current read index as
// its starting point, then sets the link's fetching from the record. With -1 in the record and 40
// in the status, 40 is stored; an index already in the record is left alone, and a status of -1
// stores nothing.
void UpdateCtrEvReadIdx(TCtrHandle* ACtrH, TCtrInfo& ACtrI)
{
    if (ACtrH == nullptr)
        return;
    TCtrLink oLink(ACtrH);
    const int16_t nRdIdx = oLink.Status().nEvRdIdx;
    // The record changes outside the converter's lock.
    if (ACtrI.EventLog() && ACtrI.m_nEvLogIdx == -1 && nRdIdx != -1)
        ACtrI.SetEvLogIdx(nRdIdx);
    // Must follow the seeding above, as it reads the record's index afresh. It runs also when
    // nothing was seeded, so that switching the log or the monitor off reaches the link.
    oLink.SetFetchFor(ACtrI.EventLog(), ACtrI.EventMonitor(), ACtrI.m_nEvLogIdx);
}

// The live controller behind the tab's handle: the device layer's link and the converter thread.
class TCtrTabWork::THandleLive : public ICtrLive
{
public:
    // Runs while the work's own constructor is still initialising members, so it may only keep the
    // reference and not call into the work.
    explicit THandleLive(TCtrTabWork& AWork) : m_rWork(AWork) {}

    // The queries here ask the work for its link on each call, so a handle made or released later
    // is followed without rebinding this object.
    bool Exists() const override { return m_rWork.Link().Exists(); }
    bool Enabled() const override { return m_rWork.Link().Enabled(); }
    bool Connected() const override { return m_rWork.Link().Connected(); }
    TCtrStatus Status() const override { return m_rWork.Link().Status(); }
    TCtrParamItems ParamItems(uint32_t AGroups) const override { return m_rWork.Link().ParamItems(AGroups); }
    TCvtAppCmd* StartParams(bool AWrite, uint32_t AGroups, const TCtrParamItems* AItems, TCmdDone AOnCmdDone,
                            bool ASkipSuccMsg) override
    {
        // Ends in StartCmd, so without a handle it returns null and AOnCmdDone is not run.
        return m_rWork.StartHandleParamsCmd(AWrite, AGroups, AItems, std::move(AOnCmdDone), ASkipSuccMsg);
    }
    void Request(const TCtrRequest& ARequest) override
    {
        TCtrLink oLink = m_rWork.Link();
        switch (ARequest.nKind) {
        case TCtrRequestKind::OpenDoor: oLink.RequestOpenDoor(ARequest.fOn); break;
        case TCtrRequestKind::SecurityMode: oLink.RequestSecurityMode(ARequest.fOn); break;
        case TCtrRequestKind::AlarmMode: oLink.RequestAlarmMode(ARequest.fOn); break;
        case TCtrRequestKind::FireMode: oLink.RequestFireMode(ARequest.fOn); break;
        case TCtrRequestKind::EcPower: oLink.RequestEcPower(ARequest.fOn); break;
        case TCtrRequestKind::Cvd19Counts: oLink.RequestCvd19Counts(); break;
        }
    }

private:
    TCtrTabWork& m_rWork;
};

// The dispatcher and the tab name come as functions and are called at each use, because the
// dispatcher may be absent at one moment and present at another.
TCtrTabWork::TCtrTabWork(TCtrInfo* ACtrI, std::function<TDevDispatcher*()> ADispatcher,
                         std::function<QString()> ATabName)
    : m_pCtrI(ACtrI), m_fnDispatcher(std::move(ADispatcher)), m_fnTabName(std::move(ATabName)),
      m_oHandleLive(std::make_unique<THandleLive>(*this))
{
}

// The order matters: commands are broken first, while the handle and the members their handlers
// use still exist; then handlers still registered are cleared, and the handle goes last.
TCtrTabWork::~TCtrTabWork()
{
    try {
        BreakAllCmds();
    } catch (...) { // NOLINT(bugprone-empty-catch): a handler's raise must not leave the destructor
    }
    // Whatever is left holds no handler of ours any more.
    for (auto& e : m_oCmds)
        e->pCmd->FOnCmdDone = nullptr;
    m_oCmds.clear();
    ReleaseHandle();
}

// An object set in m_pLive takes precedence over the handle's own.
ICtrLive& TCtrTabWork::Live() const
{
    if (m_pLive != nullptr)
        return *m_pLive;
    return *m_oHandleLive;
}

// Answers from Live(), not from m_oCtrH, so it can be true over a null handle when m_pLive is set.
// Code that needs the handle has to test it separately, as StartCmd does.
bool TCtrTabWork::CtrEnabled() const
{
    return Live().Enabled();
}

bool TCtrTabWork::IsCtrConnected() const
{
    return Live().Connected();
}

void TCtrTabWork::SetAutoProcessStatus(HRESULT AStatus)
{
    // Stored before the hook runs, so the hook can already read the new result.
    m_nAutoProcessRes = AStatus;
    if (Hooks.AutoProcessDone)
        Hooks.AutoProcessDone();
}

// Precondition: the dispatcher exists, as it is used here unchecked; both callers test it first.
// The callbacks capture this, so the handle must be destroyed before this object is gone.
TCtrHandle* TCtrTabWork::MakeCtrHandle(TDispCvt* ACvt)
{
    TDevDispatcher* pDisp = m_fnDispatcher();
    return pDisp->CreateCtrHandle(
        ACvt, m_pCtrI->Id(), m_pCtrI->Model(), [this](TCtrHandle* H, TCtrNotifs M) { CtrH_OnMessage(H, M); },
        [this](TCvtHandle* H, TCvtNotifs M) { CvtH_OnMessage(H, M); });
}

// Takes a handle only when the dispatcher already has this controller open on the record's port.
// Unlike DoCtrConnect it starts no command, switches nothing on and raises nothing when the port
// or the dispatcher is absent.
void TCtrTabWork::AttachIfOpened()
{
    TDevDispatcher* pDisp = m_fnDispatcher();
    if (m_oCtrH != nullptr || pDisp == nullptr || m_pCtrI->m_pPort == nullptr ||
        m_pCtrI->m_pPort->m_nPortType == TPortType::ptPortUndef)
        return;
    TDispCvt* pCvt = pDisp->GetCvt(m_pCtrI->m_pPort->m_nPortType, m_pCtrI->m_pPort->m_sPortName);
    if (pCvt != nullptr && pDisp->IsCtrOpened(pCvt, m_pCtrI->Id()))
        m_oCtrH = MakeCtrHandle(pCvt);
}

// Returns true once the open command has been handed over, not once the controller is connected:
// the outcome arrives in CtrOpenDone. Raises when a handle is needed and the dispatcher or the
// port is absent.
bool TCtrTabWork::DoCtrConnect()
{
    if (CtrEnabled())
        return true;
    // Reset before the command starts, so the result of an earlier attempt is not taken for this
    // one.
    m_nAutoProcessRes = kAutoProcessPending;
    if (m_oCtrH == nullptr) {
        TDevDispatcher* pDisp = m_fnDispatcher();
        if (pDisp == nullptr)
            throw Exception(tr("The device dispatcher is not running"));
        if (m_pCtrI->m_pPort == nullptr)
            throw Exception(tr("The controller has no port"));
        TCvtHandle* pCvtH = pDisp->CreateCvtHandle(m_pCtrI->m_pPort->m_nPortType, m_pCtrI->m_pPort->m_sPortName,
                                                   [this](TCvtHandle* H, TCvtNotifs M) { CvtH_OnMessage(H, M); });
        // The converter handle is needed only to reach m_pCvt for the controller handle. This
        // guard destroys it at the end of the block, also when a step below raises.
        struct TRelease
        {
            TDevDispatcher* pDisp;
            TCvtHandle*& pH;
            ~TRelease() { pDisp->DestroyCvtHandle(pH); }
        } oRelease{pDisp, pCvtH};
        m_oCtrH = MakeCtrHandle(pCvtH->m_pCvt);
        if (!Link().Enabled())
            Link().SwitchOn();
        // The lines are requested when the record has none, or when the settings list them among
        // the parameters to read.
        if (m_pCtrI->m_sInfoLines.isEmpty() || g_pAppSettings->m_nCtrRACParams.Contains(TCtrParamKind::ctrpInfoLines))
            Link().RequestInfoLines();
    }
    StartCmd([this](TCvtAppCmd* ACmd) { ACmd->CtrOpen(m_oCtrH); }, [this](TCvtAppCmd* ACmd) { CtrOpenDone(ACmd); },
             false, true);
    m_fCanCtrCmd = true;
    return true;
}

// Switches the controller off but keeps m_oCtrH, so a later DoCtrConnect reuses the handle;
// ReleaseHandle is what drops it.
void TCtrTabWork::DoCtrDisconnect()
{
    if (!CtrEnabled())
        return;
    // Cleared before the hooks run, so they already see that commands are not allowed.
    m_fCanCtrCmd = false;
    Link().SwitchOff();
    if (Hooks.StatusChanged)
        Hooks.StatusChanged();
    if (Hooks.CtrSwitchedOff)
        Hooks.CtrSwitchedOff();
}

// Returns whether there was a handle to release. The pointer is cleared even when the dispatcher
// is gone, so a second call returns false.
bool TCtrTabWork::ReleaseHandle()
{
    if (m_oCtrH == nullptr)
        return false;
    if (TDevDispatcher* pDisp = m_fnDispatcher())
        pDisp->DestroyCtrHandle(m_oCtrH);
    m_oCtrH = nullptr;
    return true;
}

// ---- the command list --------------------------------------------------------------------------------

int TCtrTabWork::AddCmdHandler(TCvtAppCmd* ACmd, TCmdDone AOnCmdDone)
{
    // The entry's reference holds the command until RemoveCmdHandler takes the entry out. The
    // index returned holds only until the list next changes.
    auto e = std::make_unique<TCmdEntry>(TCmdEntry{ACmd, std::make_unique<TZAppCmdRef>(ACmd)});
    m_oCmds.push_back(std::move(e));
    ACmd->FOnCmdDone = std::move(AOnCmdDone);
    return int(m_oCmds.size()) - 1;
}

// Returns the index the entry had, or -1 when the command is not listed, so a repeated removal
// does nothing.
int TCtrTabWork::RemoveCmdHandler(TCvtAppCmd* ACmd)
{
    for (size_t i = 0; i < m_oCmds.size(); ++i) {
        if (m_oCmds[i]->pCmd != ACmd)
            continue;
        // The entry's reference goes last: the command may be freed with it.
        std::unique_ptr<TCmdEntry> e = std::move(m_oCmds[i]);
        m_oCmds.erase(m_oCmds.begin() + std::ptrdiff_t(i));
        ACmd->FOnCmdDone = nullptr;
        return int(i);
    }
    return -1;
}

bool TCtrTabWork::TakeCmdResult(TCvtAppCmd* ACmd)
{
    // Read before the removal, because the entry may hold the last reference to the command.
    const HRESULT nStatus = ACmd->m_hrStatus;
    RemoveCmdHandler(ACmd);
    // Any non-negative HRESULT counts as success, S_FALSE included. A command that ended after the
    // handle was released counts as failed, so its handler applies nothing.
    return nStatus >= 0 && m_oCtrH != nullptr;
}

const TCtrParamItems* TCtrTabWork::TakeParamsDone(TCvtAppCmd* ACmd)
{
    return TakeCmdResult(ACmd) ? ACmd->ParamsDone() : nullptr;
}

// Searches from the newest entry back, so of two commands of one kind the later is found. Entries
// without a converter command are passed over.
int TCtrTabWork::FindCmdByKind(TCmdKind AKind) const
{
    for (int i = int(m_oCmds.size()) - 1; i >= 0; --i) {
        const TDDCvtCmd* p = m_oCmds[size_t(i)]->pCmd->m_oCvtCmd;
        if (p != nullptr && p->m_nCmdKind == uint8_t(AKind))
            return i;
    }
    return -1;
}

bool TCtrTabWork::BreakCmdByKind(TCmdKind AKind)
{
    const int nIdx = FindCmdByKind(AKind);
    if (nIdx < 0)
        return false;
    TCvtAppCmd* pCmd = m_oCmds[size_t(nIdx)]->pCmd;
    // BreakCmd may run the done handler, which can remove the entry and its reference; this one
    // keeps the command alive for the removal below. That removal goes by pointer, as nIdx may be
    // stale by then.
    TZAppCmdRef oKeep(pCmd);
    pCmd->BreakCmd();
    RemoveCmdHandler(pCmd);
    return true;
}

void TCtrTabWork::BreakAllCmds()
{
    // A copy, because handlers run by BreakCmd take entries out of m_oCmds while the loop is
    // going.
    std::vector<TCvtAppCmd*> aCmds;
    for (auto& e : m_oCmds)
        aCmds.push_back(e->pCmd);
    // Every command is broken even when a handler raises; the first raise passes on afterwards.
    std::exception_ptr oFirst;
    for (auto it = aCmds.rbegin(); it != aCmds.rend(); ++it) {
        TZAppCmdRef oKeep(*it);
        try {
            (*it)->BreakCmd();
        } catch (...) {
            if (!oFirst)
                oFirst = std::current_exception();
        }
        // A handler that did not remove itself (it raised, or a page forgot) leaves now.
        RemoveCmdHandler(*it);
    }
    if (oFirst)
        std::rethrow_exception(oFirst);
}

// The common path of the commands started over the handle. Without a handle it returns null and
// AOnCmdDone is dropped unrun; a raise while starting takes the handler back out and passes on to
// the caller.
TCvtAppCmd* TCtrTabWork::StartCmd(const std::function<void(TCvtAppCmd*)>& AStart, TCmdDone AOnCmdDone,
                                  bool ASkipSuccMsg, bool ABgMode)
{
    if (m_oCtrH == nullptr)
        return nullptr;
    auto* pCmd = new TCvtAppCmd;
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = m_fnTabName();
    pCmd->m_fSkipSuccMsg = ASkipSuccMsg;
    pCmd->m_fBgMode = ABgMode;
    // Noted before the move below, since a moved-from function can't be relied on to tell whether
    // it held a handler, and the catch block needs to know.
    const bool fHandler = bool(AOnCmdDone);
    if (fHandler)
        AddCmdHandler(pCmd, std::move(AOnCmdDone));
    try {
        // AStart runs only here, before StartCmd returns, which is why starters may capture their
        // arguments by reference.
        AStart(pCmd);
        g_pApp->AddCmd(pCmd);
    } catch (...) {
        if (fHandler)
            RemoveCmdHandler(pCmd);
        throw;
    }
    return pCmd;
}

// ---- starters ------------------------------------------------------------------------------------------

void TCtrTabWork::ReadInfoLines(TCmdDone AOnCmdDone, bool ABgMode)
{
    StartCmd([this](TCvtAppCmd* C) { C->StartReadInfoLines(m_oCtrH); }, std::move(AOnCmdDone), false, ABgMode);
}

void TCtrTabWork::RefreshExtAskInfo()
{
    StartCmd([this](TCvtAppCmd* C) { C->StartExtAsk(m_oCtrH); }, nullptr, false);
}

void TCtrTabWork::ReadCtrConfig(TCmdDone AOnCmdDone)
{
    StartCmd([this](TCvtAppCmd* C) { C->StartGetCtrConfig(m_oCtrH); }, std::move(AOnCmdDone), true);
}

void TCtrTabWork::WriteCtrConfig(const uint8_t* AData, uint32_t ASize, TCmdDone AOnCmdDone)
{
    StartCmd([&](TCvtAppCmd* C) { C->StartSetCtrConfig(m_oCtrH, AData, ASize); }, std::move(AOnCmdDone), true);
}

// Started without a handler, so it gets no entry in m_oCmds: FindCmdByKind, BreakCmdByKind and
// BreakAllCmds do not reach it. The same goes for the other starters that pass nullptr.
void TCtrTabWork::GetCtrMode()
{
    StartCmd([this](TCvtAppCmd* C) { C->StartGetCtrMode(m_oCtrH); }, nullptr, true);
}

void TCtrTabWork::SetCtrMode(TCtrMode AMode)
{
    StartCmd([&](TCvtAppCmd* C) { C->StartSetCtrMode(m_oCtrH, AMode); }, nullptr, true);
}

void TCtrTabWork::SetOldEmergOpen(bool AOn)
{
    StartCmd([&](TCvtAppCmd* C) { C->StartSetOldEmergOpen(m_oCtrH, AOn); }, nullptr, true);
}

void TCtrTabWork::ReadCtrMemory(uint32_t ABanks, TCmdDone AOnCmdDone)
{
    StartCmd([&](TCvtAppCmd* C) { C->StartReadCtrMemory(m_oCtrH, ABanks); }, std::move(AOnCmdDone), true);
}

void TCtrTabWork::ReadElStatus()
{
    StartCmd([this](TCvtAppCmd* C) { C->StartGetEcState(m_oCtrH); }, nullptr, true);
}

// ---- direct requests -------------------------------------------------------------------------------------

void TCtrTabWork::DoOpenDoor(bool AExit)
{
    // Like the requests below, it goes through Live() and not the command list, so no command or
    // completion comes back to the caller.
    Live().Request({TCtrRequestKind::OpenDoor, AExit});
}

void TCtrTabWork::SetSecurityMode(bool AOn)
{
    Live().Request({TCtrRequestKind::SecurityMode, AOn});
}

void TCtrTabWork::SetAlarmMode(bool AOn)
{
    Live().Request({TCtrRequestKind::AlarmMode, AOn});
}

void TCtrTabWork::SetFireMode(bool AOn)
{
    Live().Request({TCtrRequestKind::FireMode, AOn});
}

void TCtrTabWork::PowerOff()
{
    Live().Request({TCtrRequestKind::EcPower, false});
}

void TCtrTabWork::PowerOn()
{
    Live().Request({TCtrRequestKind::EcPower, true});
}

void TCtrTabWork::RefreshACvdStatus()
{
    // The false is only a filler: THandleLive ignores fOn for this kind.
    Live().Request({TCtrRequestKind::Cvd19Counts, false});
}

// Switching on uses one mechanism, fire mode first; switching off clears each one the controller
// supports, since either may have been on. With both flags, on sends only the fire mode request,
// while off sends that request and the old emergency command. With neither flag nothing is sent.
void TCtrTabWork::SetEvacuationMode(bool AOn)
{
    const bool fExtAsk = m_pCtrI->HasFlag(TCtrFlag::ctrfExtAsk);
    const bool fOldEmerg = m_pCtrI->HasFlag(TCtrFlag::ctrfOldEmergOpen);
    if (AOn) {
        if (fExtAsk)
            SetFireMode(true);
        else if (fOldEmerg)
            SetOldEmergOpen(true);
        return;
    }
    if (fExtAsk)
        SetFireMode(false);
    if (fOldEmerg)
        SetOldEmergOpen(false);
}

void TCtrTabWork::TogglePowerMode()
{
    // Bit 0 of m_nEcState is trusted only while the state is marked valid. A valid 3 powers off, a
    // valid 2 powers on, and a state not marked valid powers on whatever its bits.
    if (m_pCtrI->HasState(TCtrIStateFlag::ctrisEcStateValid) && (m_pCtrI->m_nEcState & 1) != 0)
        PowerOff();
    else
        PowerOn();
}

void TCtrTabWork::ToggleSecurityMode()
{
    // Toggles from the record's state, so until the record changes a second call sends the same
    // request again.
    SetSecurityMode(!m_pCtrI->HasState(TCtrIStateFlag::ctrisSecurityMode));
}

void TCtrTabWork::ToggleAlarmMode()
{
    SetAlarmMode(!m_pCtrI->HasState(TCtrIStateFlag::ctrisAlarmMode));
}

void TCtrTabWork::ToggleEvacuationMode()
{
    // Either state counts as evacuation being on, so it is switched on only when both are clear.
    SetEvacuationMode(!m_pCtrI->HasState(TCtrIStateFlag::ctrisOldEmergOpen) &&
                      !m_pCtrI->HasState(TCtrIStateFlag::ctrisFireMode));
}

// The :: in the body is needed: the plain name would find this member, which takes no arguments,
// and hide the free function.
void TCtrTabWork::UpdateCtrOptions()
{
    ::UpdateCtrOptions(m_oCtrH, *m_pCtrI);
}

void TCtrTabWork::UpdateCtrEvReadIdx()
{
    ::UpdateCtrEvReadIdx(m_oCtrH, *m_pCtrI);
}
