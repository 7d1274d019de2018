#pragma once

// The device work of a controller tab, apart from its view: the tab's controller handle, connecting
// and disconnecting, the list of running device commands that carry a completion handler, the small
// command starters and direct requests its pages call, the handle's callbacks, the reading of
// parameters after a connect with their transfer into the controller record (lock times, time zones,
// the key merge, power control), and the events: ranges read from the ring, new events appended to the
// event log, the upload after a connect in automatic-exit mode. The tab reaches the window and its
// pages through the hooks below.
// Main thread only; fields of the live controller object are read and written only under its
// converter's lock, which is released before the record is changed or anybody is told.

#include "controller_work/uCtrLive.h"
#include "devices/uCtrLink.h"
#include "devices/uCvtAppCmd.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uReturnCodes.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCtrInfo;

// Copies the record's reader and polling options into the live controller object of the handle
// (the same rule for every holder of a controller handle); nothing without a handle.
void UpdateCtrOptions(TCtrHandle* ACtrH, const TCtrInfo& ACtrI);
// Sets where the live controller object fetches new events from after the record's event-log or
// event-monitor option changed: nowhere without either, where the log stopped with the log (at
// first the controller's own read pointer, which the record then keeps), else from the write pointer
// on when it has no position yet. Nothing without a handle.
void UpdateCtrEvReadIdx(TCtrHandle* ACtrH, TCtrInfo& ACtrI);

class TCtrTabWork
{
    Q_DECLARE_TR_FUNCTIONS(TfmControllerPg)
public:
    // The result of the automatic processing while nothing is decided.
    static constexpr HRESULT kAutoProcessPending = HRESULT(0x8000000A);
    // Parameter groups read after a connect besides the information lines (bits 2 to 9).
    static constexpr uint32_t kRereadGroupsMask = 0x3FC;

    using TCmdKind = TController::TCmdKind;
    using TCmdDone = TCvtAppCmd::TAppCmdDoneEvent;

    // What the tab does for the work; each optional.
    struct THooks
    {
        // Whether the tab is the window's current page.
        std::function<bool()> IsPageFocused;
        // The tab's status (event monitoring) changed.
        std::function<void()> StatusChanged;
        // The automatic processing has a result (the window is told after the current event).
        std::function<void()> AutoProcessDone;
        // A connect ended well: the tab may offer a newer firmware.
        std::function<void()> OfferFirmware;
        // The window runs an automatic processing and then exits.
        std::function<bool()> AutoAppExit;
        // New events arrived in the controller object's ring (after they were appended to the log).
        std::function<void()> NewEvents;
        // The last key number read changed.
        std::function<void()> LastKeyChanged;
        // The handle was switched off (disconnect), or the converter's connection changed.
        std::function<void()> CtrSwitchedOff;
        std::function<void()> CvtConnectChanged;
        // After the work's own reactions, every notification of the handle.
        std::function<void(TCtrNotifs AMsgs)> CtrNotify;
    };

    // ACtrI is the tab's record (owned by the document); ATabName names the initiator of commands.
    TCtrTabWork(TCtrInfo* ACtrI, std::function<TDevDispatcher*()> ADispatcher, std::function<QString()> ATabName);
    // Breaks the running commands and releases the handle.
    ~TCtrTabWork();
    TCtrTabWork(const TCtrTabWork&) = delete;
    TCtrTabWork& operator=(const TCtrTabWork&) = delete;

    THooks Hooks;

    // ---- the handle ----
    TCtrInfo* CtrInfo() const { return m_pCtrI; }
    TCtrHandle* CtrH() const { return m_oCtrH; }
    // The link to the live controller (over no handle without one).
    TCtrLink Link() const { return TCtrLink(m_oCtrH); }
    // The live controller as the tab's rules reach it: its state, the parameter items, the parameter
    // commands and direct requests sent (uCtrLive.h). The handle's, unless another was put in.
    ICtrLive& Live() const;
    // Puts ALive in place of the handle's (null: the handle's again); it must outlive its use here.
    void SetLive(ICtrLive* ALive) { m_pLive = ALive; }
    // A live controller object stands behind the tab.
    bool HasCtr() const { return Live().Exists(); }
    // The live controller object, or null without a handle.
    TDispCtr* GetCtr() const { return m_oCtrH ? m_oCtrH->m_pCtr : nullptr; }
    bool CtrEnabled() const;
    bool IsCtrConnected() const;
    // Commands may be started: the tab is connected or connecting.
    bool CanCtrCmd() const { return m_fCanCtrCmd; }
    HRESULT AutoProcessRes() const { return m_nAutoProcessRes; }
    void SetAutoProcessStatus(HRESULT AStatus);

    // At the tab's opening: a handle at once when the controller's object is already open on its port.
    void AttachIfOpened();
    // Opens the handle when needed and starts the connect command; true (also when already connected).
    bool DoCtrConnect();
    void DoCtrDisconnect();
    // Releases the handle; false when there was none.
    bool ReleaseHandle();

    // ---- the command list ----
    int AddCmdHandler(TCvtAppCmd* ACmd, TCmdDone AOnCmdDone);
    // The former index, or -1 when the command was not in the list.
    int RemoveCmdHandler(TCvtAppCmd* ACmd);
    int FindCmdByKind(TCmdKind AKind) const;
    bool BreakCmdByKind(TCmdKind AKind);
    void BreakAllCmds();
    int CmdCount() const { return int(m_oCmds.size()); }
    TCvtAppCmd* Cmd(int AIdx) const { return m_oCmds[size_t(AIdx)]->pCmd; }

    // ---- command starters (nothing without a handle) ----
    void ReadInfoLines(TCmdDone AOnCmdDone, bool ABgMode);
    void RefreshExtAskInfo();
    void ReadCtrConfig(TCmdDone AOnCmdDone);
    void WriteCtrConfig(const uint8_t* AData, uint32_t ASize, TCmdDone AOnCmdDone);
    void GetCtrMode();
    void SetCtrMode(TCtrMode AMode);
    void SetOldEmergOpen(bool AOn);
    void ReadCtrMemory(uint32_t ABanks, TCmdDone AOnCmdDone);
    void ReadElStatus();
    // Reads ACount events of the ring from position AIdx on; AUpdateEvRdIdx also moves the controller's
    // own read pointer past them. A page that reads on request breaks a running read first
    // (BreakCmdByKind with cReadEvents).
    void ReadEvents(int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx, TCmdDone AOnCmdDone);
    // Reads the parameter groups the settings ask for after a connect, and stores them in the record. A
    // group the controller has but the device layer cannot read through its converter (the fire and
    // security settings outside the converter's advanced mode) is left out of the read and reported
    // failed with the reason, in the program messages.
    void RereadCtrParams();

    // ---- direct requests to the controller object (nothing without a handle) ----
    void DoOpenDoor(bool AExit);
    void SetSecurityMode(bool AOn);
    void SetAlarmMode(bool AOn);
    void SetFireMode(bool AOn);
    void PowerOff();
    void PowerOn();
    void RefreshACvdStatus();
    void SetEvacuationMode(bool AOn);
    void TogglePowerMode();
    void ToggleSecurityMode();
    void ToggleAlarmMode();
    void ToggleEvacuationMode();

    void UpdateCtrOptions();
    void UpdateCtrEvReadIdx();

    // ---- synchronisation of the record with the controller (uCtrTabSync.cpp) ----
    // The preparations do nothing without an enabled controller object; each prepares the controller
    // object's items under the converter's lock and starts its command after the lock is released.
    // Those that may start nothing say whether they started a command.
    // Lock-door mode: the doors' open times 0 (locked) or the record's open times, written.
    void SetLockDoorMode(bool AValue);
    // The opposite of the lock-door mode the controller object reports.
    void ToggleLockDoorMode();
    void DoSyncLockTimes(bool ASave);
    void DoSyncTimeZones(bool ASave);
    // The zones of one list whose bit ATzMask has, those out of step unless AForce.
    bool DoSyncTimeZones(bool ASave, TTzListId AList, uint32_t ATzMask, bool AForce);
    // The key cells (see TKeySyncChoice): AForce every cell, else those out of step; a write with a
    // non-zero AWithFlag only the keys carrying one of those marks.
    bool DoSyncKeys(bool ASave, bool AForce, uint32_t AWithFlag);
    // The starters (nothing without a handle). AItems, when given, are the group's items the command
    // carries; without them it carries the items as the controller object holds them now. The command's
    // completion carries what was read or confirmed, and its handler applies only that.
    void SyncLockTimes(bool AWrite);
    void SyncTimeZones(bool AWrite);
    // A key write first stores the cells it will write as out of step in the database (uCtrKeySync.h);
    // when that fails, the error passes on and nothing is written.
    void SyncKeys(bool AWrite, const TCtrParamItems* AItems = nullptr);
    // The started command (null without a handle); its handler stores in the record the limits the
    // command was started with pending, and no other.
    TCvtAppCmd* SyncMaxCvd19(bool AWrite, const TCtrParamItems* AItems = nullptr);
    void SyncSecurityParams(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems = nullptr);
    void SyncFireParams(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems = nullptr);
    void SyncApbTime(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems = nullptr);
    void SyncElParams(bool AWrite, TCmdDone AOnCmdDone, const TCtrParamItems* AItems = nullptr);
    void SyncClock();

    // ---- the event log ----
    // Appends the events fetched since the log's position (uCtrEvLogFeed.h); false when they could not
    // be logged. Nothing without a handle.
    bool CheckEventLogNew();
    // The upload after a connect in automatic-exit mode: reads the events from the log's position up to
    // the controller's write pointer, appends them and reports the status as the result of the
    // automatic processing. Without a log position (or a ring to read) it reports success at once.
    void StartUploadLogEvents();
    // Writes the three handbooks of the log's folder anew; a failure raises.
    void RefreshHandbook();

private:
    class THandleLive;

    struct TCmdEntry
    {
        TCvtAppCmd* pCmd;
        std::unique_ptr<TZAppCmdRef> oRef;
    };

    // Builds a command named after the tab, lets AStart start it on the handle (with AOnCmdDone
    // attached when given) and hands it to the application; a raise removes the handler and passes on.
    // Returns the command handed over, null without a handle.
    TCvtAppCmd* StartCmd(const std::function<void(TCvtAppCmd*)>& AStart, TCmdDone AOnCmdDone, bool ASkipSuccMsg,
                         bool ABgMode = false);
    // A parameter command of the groups AGroups (bits of TCtrParamKind), carrying AItems when given.
    TCvtAppCmd* StartParamsCmd(bool AWrite, uint32_t AGroups, TCmdDone AOnCmdDone, bool ASkipSuccMsg,
                               const TCtrParamItems* AItems = nullptr);
    // The same on the handle, for the handle's live controller.
    TCvtAppCmd* StartHandleParamsCmd(bool AWrite, uint32_t AGroups, const TCtrParamItems* AItems, TCmdDone AOnCmdDone,
                                     bool ASkipSuccMsg);
    // AItems: the item bits of the items prepared for the command (see uCtrTabSync.cpp), all for a
    // command whose items a caller prepared.
    void StartSyncLockTimes(bool AWrite, uint32_t AItems, const TCtrParamItems* AValues = nullptr);
    void StartSyncTimeZones(bool AWrite, uint32_t AItems, const TCtrParamItems* AValues = nullptr);
    void SyncLockTimesDone(TCvtAppCmd* ACmd, uint32_t AItems);
    void SyncTimeZonesDone(TCvtAppCmd* ACmd, uint32_t AItems);
    void SyncKeysDone(TCvtAppCmd* ACmd, bool AWrite);
    // ASlots: the limits the command served (bit z for slot z).
    void SyncMaxCvd19Done(TCvtAppCmd* ACmd, uint32_t ASlots);
    void CtrOpenDone(TCvtAppCmd* ACmd);
    void UploadEventsDone(TCvtAppCmd* ACmd);
    void RereadCtrParamsDone(TCvtAppCmd* ACmd, uint32_t AGroups);
    // A group asked for that the parameter commands pass over, with the reason.
    struct TGroupNotRead
    {
        TCtrParamKind nKind;
        HRESULT nReason;
    };
    // Marks the items of the groups to read in VItems; the groups to read, and in VNotRead those left out.
    uint32_t PrepareRereadParams(std::vector<TGroupNotRead>& VNotRead, TCtrParamItems& VItems);
    void ReportNotRead(const std::vector<TGroupNotRead>& ANotRead);
    // Removes the finished command from the list; true when it ended well and the handle is still there.
    bool TakeCmdResult(TCvtAppCmd* ACmd);
    // TakeCmdResult of a parameter command: what it read or confirmed, null when it did not end well.
    const TCtrParamItems* TakeParamsDone(TCvtAppCmd* ACmd);
    // The lock times and time zones of AItems the controller confirmed (read, or written and still the
    // record's), into the record; the caller brackets the update.
    void ApplyLockTimes(const TCtrParamItems& ADone, uint32_t AItems = ~0u);
    void ApplyTimeZones(const TCtrParamItems& ADone, uint32_t AItems = ~0u);
    void CvtH_OnMessage(TCvtHandle* ASender, TCvtNotifs AMsgs);
    void CtrH_OnMessage(TCtrHandle* ASender, TCtrNotifs AMsgs);
    void CtrH_AddressChanged();
    void CtrH_InfoLines();
    void CtrH_EventIdxsChanged();
    void CtrH_ExtAskChanged();
    void SetEventReadIdx();
    TCtrHandle* MakeCtrHandle(TDispCvt* ACvt);

    TCtrInfo* m_pCtrI;
    std::function<TDevDispatcher*()> m_fnDispatcher;
    std::function<QString()> m_fnTabName;
    TCtrHandle* m_oCtrH = nullptr;
    std::unique_ptr<THandleLive> m_oHandleLive;
    ICtrLive* m_pLive = nullptr;
    std::vector<std::unique_ptr<TCmdEntry>> m_oCmds;
    HRESULT m_nAutoProcessRes = kAutoProcessPending;
    bool m_fCanCtrCmd = false;
};
