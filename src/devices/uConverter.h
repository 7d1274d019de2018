#pragma once

// One converter connection is one worker thread, TCvtThread: it owns the converter's port, its
// protocol object and a queue of device commands, keeps the table of controllers found on the
// converter's bus and steps the controller objects attached to it.
//
// Threads. Other threads never touch the port: they queue commands, attach and detach controllers
// and change parameters under the thread's lock (Lock/Unlock), then wake the thread. The thread
// reports through FOnNotify, called on the thread that raised the notification and outside the
// lock; the owner takes the raised set with GetNotifications (MakePostNotify posts a message to a
// window on the main thread, so that the owner's handling runs there). The lock is never held
// while the thread waits on a port or an event, nor while it notifies; the thread never waits for
// the main thread, and no exception leaves it.

#include "devices/uConverterCmd.h"
#include "devices/uConverterScanInfo.h"
#include "devices/uCvtProto.h"
#include "devices/uDevPort.h"
#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"
#include "platform/uCriticalSection.h"
#include "platform/uEvent.h"
#include "platform/uMessageWindow.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class IDevPortOpener;
class TAdvancedProto;
class TPortanProto;

// The part of a controller that its converter thread drives. Its fields are guarded by the
// converter's lock; the virtual operations run on the converter thread.
class TBController
{
public:
    explicit TBController(TCvtThread* ACvt);
    virtual ~TBController() = default;
    TBController(const TBController&) = delete;
    TBController& operator=(const TBController&) = delete;

    // Called on every attached controller when the converter's connection status changes.
    virtual void DoConnect() = 0;
    // The converter's scan record for this controller was created or changed (the base takes its
    // address); the record stays valid until ClearScanCtrInfo (ALost: the controller stopped
    // answering the scan, so its disconnection follows an error).
    virtual void SetScanCtrInfo(TScanCtrInfo* AInfo, bool ANew);
    virtual void ClearScanCtrInfo(bool ALost) = 0;
    virtual void ProcessStep() = 0;
    // False when unchanged; else stores it and, for an address id, rebuilds the id with it.
    virtual bool SetAddress(int32_t AAddress);
    // Runs the thread's current command, which belongs to this controller, and ends it.
    virtual void ExecuteCmd() = 0;
    virtual QString GetCmdTitle(const TCvtCmd* ACmd) const = 0;
    virtual void Disconnect(bool AAfterError) = 0;

    void Setup(uint32_t ACtrId, TCtrModel AModel);
    void Lock();
    void Unlock();
    // Wakes the converter thread.
    void UpdateThread();
    // Marks the controller for detaching (TCvtThread::DetachCtrWithFlag finishes it).
    void SetDetachFlag();

    TCvtThread* Cvt() const { return m_pCvt; }
    uint32_t CtrId() const;
    TCtrModel Model() const;
    int32_t Address() const;
    bool DetachFlag() const;

    TCvtThread* const m_pCvt;
    uint32_t m_nCtrId = 0;
    TCtrModel m_nModel = TCtrModel::ctrModelUndef;
    int32_t m_nAddress = 0;
    bool m_fDetach = false;
    bool m_fEnabled = false;
    QString m_sLogObjName;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
    uint32_t m_nConnectTick = 0;
    uint32_t m_nRtcAskTick = 0;
    uint32_t m_nExtAskTick = 0;
};

class TCvtThread
{
public:
    enum class TThreadMsg : uint8_t
    {
        tmAddCtrs,
        tmDetachCtrs,
        tmExecuteCmd,
        tmReconnect,
        tmScanCtrs
    };
    using TThreadMsgs = TSet<TThreadMsg, 8>;

    enum class TThreadFlag : uint8_t
    {
        tfConnectInit,
        tfNeedReconnect,
        tfAfterConnectError,
        ftNeedScanCtrs,
        tfFullScanCtrs,
        tfScanCtrsInit,
        tfNeedCtrAsk,
        tfExecuteCmd,
        tfDetachCtrs
    };
    using TThreadFlags = TSet<TThreadFlag, 16>;

    enum class TCvtNotification : uint8_t
    {
        cvtnConnectChanged,
        cvtnCmdDone,
        cvtnCtrNotify,
        cvtnCvtInfoChanged,
        cvtnScanCtrsChanged,
        cvtnScanCtrsInit,
        cvtnScanCtrsBegin,
        cvtnScanCtrsEnd,
        cvtnCtrIdChanged
    };
    using TCvtNotifs = TSet<TCvtNotification, 16>;

    enum class TEventKind : uint8_t
    {
        eUpdate,
        eSend,
        eReceive,
        eRx
    };

    using TScanCtrInfo = ::TScanCtrInfo;
    using TNotifyEvent = std::function<void(TCvtThread* ASender)>;
    // True when the port's input holds a complete answer.
    using TReceivePortCallback = std::function<bool()>;

    struct TCvtInfoRec
    {
        TCvtModel nModel = TCvtModel::CvtModelUndef;
        int32_t nSn = -1;
        uint32_t nFwVersion = 0;
        TDateTime dtFwBuild = 0;
        TCvtMode nMode = TCvtMode::CvtModeUndef;
        int64_t nAuthKey = -1;
        QString sLines;
        bool operator==(const TCvtInfoRec&) const = default;
    };

    TCvtThread();
    virtual ~TCvtThread();
    TCvtThread(const TCvtThread&) = delete;
    TCvtThread& operator=(const TCvtThread&) = delete;

    // Owner's thread ------------------------------------------------------------------------------
    void Setup(TPortType APortType, const QString& APortName, TNotifyEvent AOnNotify, TCvtModel AForceModel);
    // The opener of ports (default: the program's DevPortOpener()); set before Start.
    void SetPortOpener(IDevPortOpener* AOpener) { m_pPortOpener = AOpener; }
    // Starts the thread; when enabled a connection is made at once.
    void Start();
    void SetEnabled(bool AValue);
    void SetParams(uint32_t ASpeed, uint8_t AStopBits, uint32_t AProxyAuthKey, bool AUseNormalMode, uint32_t ARequestTO,
                   uint32_t ACheckPortPeriod);
    // The periods taken from the settings, in ms (0xFFFFFFFF: never).
    void SetPeriods(uint32_t ACvtConnectPeriod, uint32_t ACtrScanPeriod);
    void SetRequestTries(int32_t ATries);
    void SetCtrScanParam(TCtrScanMethod AMethod, TCvtScanDevices ADevs);
    void SetCtrSearch(bool AValue);
    void StartRescanCtrs() { PostThreadMsg(TThreadMsg::tmScanCtrs); }
    void StartReconnect() { PostThreadMsg(TThreadMsg::tmReconnect); }

    void Lock() { m_oCS.Enter(); }
    void Unlock() { m_oCS.Leave(); }
    void UpdateThread() { m_aEvents[0].Set(); }

    // The command's status must be E_PENDING; the queue takes it over. Once the thread is stopped
    // nothing runs it: it is queued already ended with E_ABORT, for the owner to take out.
    void AddCmd(std::unique_ptr<TCvtCmd> ACmd);
    void BreakCmd(TCvtCmd* ACmd);
    void BreakAllCmds();
    QString GetCmdStatusText(const TCvtCmd* ACmd);
    // Changes whenever the running command's status text changes.
    uint32_t CmdStatusChgId();
    // The first finished command that is not running, taken out of the queue; null when none.
    std::unique_ptr<TCvtCmd> ExtractDoneCmd();

    void AttachCtr(TBController* ACtr);
    // Blocks until the thread no longer refers to controllers whose detach flag is set, at most
    // ATimeOut ms; false when the thread did not serve the detach in time (it may still refer to
    // them: the caller keeps them alive until the thread has ended).
    bool DetachCtrWithFlag(uint32_t ATimeOut = INFINITE);

    TConnectionStatus GetConnectionStatus(bool* VAfterError = nullptr);
    TCvtInfoRec GetCvtInfo();
    TCvtNotifs GetNotifications();
    int32_t AttachCtrCount();
    bool ScanCtrsInit();
    bool GetCtrSearchState(int32_t& VCurrAddr, int32_t& VEndAddr);
    bool GetNextChgAddrMsg(TChangeCtrIdMsg& VMsg);
    // Scan records, read under the lock (the caller holds it while it uses the record).
    TScanCtrInfo* GetScanCtrInfoByAddr(int32_t AAddress);
    TScanCtrInfo* GetScanCtrInfoByCtrId(uint32_t ACtrId);
    // Every scan record by controller id (read under the lock, which the caller holds meanwhile).
    const std::map<uint32_t, std::unique_ptr<TScanCtrInfo>>& ScanCtrMap() const { return m_oScanCtrMap; }

    // Sets the terminated flag and wakes the thread; with ATimeOut waits for it to end; then breaks
    // every pending command.
    void Stop(bool ATimeOut);

    bool IsLoggable(TLogLevel ALevel) const;
    void AddLog(TLogMsgType AMsgType, const QString& AText) const;

    // Parameters (read with the lock). Port type and name are set by Setup before Start and stay.
    TPortType PortType() const { return m_nPortType; }
    const QString& PortName() const { return m_sPortName; }
    TCvtModel ForceModel() const { return m_nForceModel; }
    bool Enabled();
    bool CtrSearch();
    uint32_t RequestTO();
    int32_t RequestTries();
    bool Connected();
    bool AdvancedMode();
    bool ConnectInit();
    TCvtModel Model();
    int32_t Sn();
    bool Terminated() const { return m_fTerminated.load(); }

    // Any thread.
    void PostThreadMsg(TThreadMsg AMsg);
    void Notify(TCvtNotification AKind);
    // For tests: runs on the posting thread as PostThreadMsg begins, before the message is queued
    // (set before Start).
    std::function<void(TThreadMsg)> m_fnBeforePost;

    // A notification callback that posts ANotifyMsg to the window.
    static TNotifyEvent MakePostNotify(const THWnd& hWnd, uint32_t ANotifyMsg, uintptr_t wParam = 0);

    // On the converter thread, for the controller objects' commands ---------------------------------
    // The running command (null between commands).
    TCvtCmd* CurrCmd() const { return m_pCurrCmd; }
    // Ends the running command with AResult unless it was broken (then it keeps E_ABORT).
    void StopCurrCmd(HRESULT AResult);
    void SetCurrCmdStatusText(const QString& AText);
    // True when connected, connecting first when not; raises when the attempt fails.
    bool CheckConnect();
    // A pause that still serves wake-ups (a break or the end of the thread raises EAbort).
    void _Delay(uint32_t AMs);
    // The next wait of the main loop lasts at most AMs.
    void StartDelay(uint32_t AMs);
    void SetLastError(HRESULT AError) { m_nLastError = AError; }
    // Closes the port and sets csDisconnected; AAfterError raises tfAfterConnectError.
    void DoDisconnect(bool AAfterError);

    // The lock guarding the thread's state and its controller objects (see Lock/Unlock).
    mutable TCriticalSection m_oCS;

protected:
    // The thread's body; every operation below runs on the converter thread.
    void Execute();
    void RunPass();
    void ProcessEvent(int AIdx);
    void ProcessThreadMsgs();
    void DetachCtrs();
    // True when a controller marked for detaching is in a call of the thread (see TCtrsInUse).
    bool DetachMustWait();
    bool AbortCtrCmds(TBController* ACtr);
    // Calls AFn for every attached controller that is not marked for detaching, with all of them
    // kept in use meanwhile; one marked during the walk is skipped when its turn comes.
    void ForEachAttachedCtr(const std::function<void(TBController*)>& AFn);
    void AddNewCtrs();
    void HandleCmdException(std::exception_ptr AException);
    void HandleLoopException(std::exception_ptr AException);
    TCvtCmd* GetNextPendingCmd();
    void ExecuteNextCmd();
    void DoCmdConnect();
    void ExecuteCvtCmd(TCvtCmd* ACmd);

    // Firmware updates (the command's data is the image; a controller update's text is its info line).
    void DoCmdSetFirmwareCvt(TCvtCmd* ACmd);
    void _DoSetFirmwareAdvUsbCvt(const QByteArray& AImage);
    // A network converter's firmware over the advanced protocol's converter channel; true when the
    // end request was sent (the converter is then connected again after its restart).
    bool DoSetFirmwareNetCvt(const QByteArray& AImage);
    void DoCmdSetFirmwareCtr(TCvtCmd* ACmd);
    // True on success; the failure's code is in m_nLastError.
    bool _DoSetFirmwareCtr(uint32_t ACtrId, const QByteArray& AImage, const QByteArray& AInfoLine);
    // The programming loop: false on a failure the controller reported or a request outside the
    // payload; true when flashing completed or the failure budget was spent.
    bool CtrFlashLoop(uint16_t ATivrel, const QByteArray& APayload, const QByteArray& AInfoLine);
    bool WaitCtrFirmwareStart(uint32_t ACtrId, uint16_t ATivrel, bool AELock);
    void StoreNewCtrFirmware(uint32_t ACtrId, uint16_t ATivrel, bool AELock);
    TThreadFlags Flags();
    void SetFlag(TThreadFlag AFlag, bool AOn);
    bool HasFlag(TThreadFlag AFlag);

    // Connection (uConverterConnect.cpp)
    bool Connect(bool AForceFrameProto);
    void Reconnect();
    void SetConnectStatus(TConnectionStatus AStatus);
    void SetCvtInfo(const TCvtInfoRec& AInfo);
    void OpenPort(uint32_t ASpeed, uint8_t AStopBits, TCvtModel AForceModel, uint32_t AProxyAuthKey);
    void _ClosePort();
    void SendPort(const void* AData, int32_t ACount, uint32_t ARequestTO, bool ALogHex);
    bool ReceivePort(const TReceivePortCallback& ACb, uint32_t ARequestTO, bool ALogHex);
    // Waits on the four events until the deadline measured from m_nRequestTick; false on time-out.
    bool WaitEventsUntil(uint32_t ARequestTO);
    void SendGetInfo(TCvtInfoRec& VInfo);
    // The controller scan hooks of the main loop and of an advanced connection.
    void ScanStep();
    void AskCtrs();
    void _AdvScanCtrs();

public:
    // Requests (uConverterRequests.cpp); on the converter thread, also for controller objects.
    bool SendRequest();
    bool SendRequest(uint32_t ATimeOut, int32_t ATries, bool AResponse);
    bool TrySendGetCtrVersion(uint8_t AAddress, uint32_t ATimeOut, int32_t ATries, uint32_t& VBankSize,
                              TCtrFlags& VCtrFlags, TPassPointType& VPassPoint);
    bool TrySendGetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t& VModelCode, uint8_t& VAddress,
                                       uint16_t& VFwVersion, uint8_t& VInfoLines, bool& VBootMode, int32_t ATries);
    void SendGetCtrInfoLine(uint16_t ATivrelAddr, bool AELock, uint8_t ALineN, QString& VLine);
    void SendSetCtrAddrByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t ANewAddress);
    void SendSetCtrAddr(uint8_t AAddress, uint8_t ANewAddress, uint8_t AModelCode);
    void SendCtrReset(uint8_t AAddress);
    void SendGetCtrMode(uint8_t AAddress, TCtrMode& VCtrMode, uint8_t& VActFlags);
    void SendSetCtrMode(uint8_t AAddress, TCtrMode ACtrMode);
    void SendOpenDoor(uint8_t AAddress, bool AExit);
    void SendGetFireParams(uint8_t AAddress, uint8_t& VSrcFlags, uint8_t& VLimitTemp, uint8_t& VState,
                           uint8_t& VTemperature);
    void SendSetFireParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t ALimitTemp, uint8_t& VState,
                           uint8_t& VTemperature);
    void SendSetFireMode(uint8_t AAddress, bool AOn);
    void SendGetSecurityParams(uint8_t AAddress, uint8_t& VSrcFlags, uint8_t& VAlarmTime, uint8_t& VState);
    void SendSetSecurityParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t AAlarmTime, uint8_t& VState);
    void SendSetSecurityMode(uint8_t AAddress, bool AOn);
    void SendSetAlarmMode(uint8_t AAddress, bool AOn);
    void SendSetEcPower(uint8_t AAddress, bool AOn);
    void SendGetEcState(uint8_t AAddress, uint8_t& VState, uint8_t& VConfig, uint8_t& VDelaySec);
    void SendGetCtrConfig(uint8_t AAddress, QByteArray& VData);
    void SendSetCtrConfig(uint8_t AAddress, const uint8_t* AData, int32_t ASize);
    // VData points into the protocol's answer body, valid until the next request.
    bool TrySendCtrRead(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                        uint8_t ACount, const uint8_t*& VData);
    void SendCtrRead(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset, uint8_t ACount,
                     const uint8_t*& VData);
    void SendCtrWrite(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                      const uint8_t* AData, uint8_t ACount);
    void SendSetOldEmergOpen(uint8_t AAddress, uint8_t AWriteCmd, bool AOn);
    bool TrySendReadRtcParameters(uint8_t AAddress, uint8_t AReadCmd, TCtrFlags ACtrFlags, TCtrClock& VTime,
                                  bool& VClockStopped, uint16_t& VEvWrAddr, uint16_t& VEvRdAddr, TKeyNum& VLastNum,
                                  bool* VOldEmergOpen = nullptr);
    void SendWriteClock(uint8_t AAddress, uint8_t AWriteCmd, const QDateTime& ATime, bool AStopped);
    void SendWriteEventAddrs(uint8_t AAddress, uint8_t AWriteCmd, uint16_t AWriteAddr, uint16_t AReadAddr);
    void SendReadKeyTopAddr(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN, uint16_t& VAddr);
    void SendReadLockTimes(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN, TCtrFlags ACtrFlags, uint16_t& VOpen,
                           uint16_t& VControlClose, uint16_t& VControlOpen, bool& VBigTime);
    void SendWriteLockTimes(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABankN, uint16_t AOpen, uint16_t AControlClose,
                            uint16_t AControlOpen, bool ABigTime);
    bool TrySendAdvExtAsk(uint8_t AAddress, TCtrMode& VCtrMode, uint8_t& VClockSecond, uint8_t& V12V,
                          uint8_t& VTemperature, uint8_t& VCR2032V, uint8_t& VState);
    void SendAdvGetCtrs(std::array<uint8_t, 13>& VCtrBits);
    // The advanced converter's record of the controller at a bus address; false when it knows none.
    bool TrySendAdvGetCtrInfo(uint8_t AAddress, uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion,
                              uint32_t& VBankSize, TPassPointType& VPassPoint, TCtrFlags& VInitCtrFlags,
                              TCtrFlags& VCtrFlags, uint16_t& VWrEvAddr, uint16_t& VRdEvAddr);
    bool TrySendNormGetCtrInfo(uint8_t AAddress, bool AELock, uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion,
                               uint8_t& VLineCount, bool& VBootMode);
    bool SendScanRange(uint16_t ABegSn, uint16_t AEndSn, bool AELock, uint32_t AScanRangeTO);
    void SendScanVoskNetCtrs(uint16_t ASn, bool& VBusy, uint8_t& VCtrCount);
    void SendGetVoskNetCtrSn(uint16_t AVoskNetSn, uint8_t ACtrIdx, uint16_t& VCtrSn);

    TBController* GetControllerByAddr(int32_t AAddress);
    // The protocol object; raises 0x80040229 when there is none (never connected).
    TCvtProto& Prot();
    TCvtProto* Proto() { return m_oProt.get(); }
    TDevPort* Port() { return m_oPort.get(); }
    HRESULT LastError() const { return m_nLastError; }

    // Scan records (uConverterScanInfo.cpp). Changed on the converter thread only (or before Start);
    // values are written under the lock.
    TScanCtrInfo* AddScanCtrInfo(uint32_t ACtrId, TCtrModel AModel, uint8_t AModelCode, uint8_t AAddress, int32_t ASn,
                                 uint16_t AFwVersion, uint32_t ABankSize, TPassPointType APassPoint,
                                 TCtrFlags AInitCtrFlags, TCtrFlags ACtrFlags, bool ANotify);
    bool SetScanCtrLockDoorInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify);
    bool SetScanCtrOldEmergOpenInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify);
    bool SetScanCtrFireModeInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify);
    bool SetScanCtrSecurityModeInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify);
    bool SetScanCtrAlarmModeInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify);
    bool SetScanCtrEcPowerInfo(TScanCtrInfo* AInfo, bool AOn, bool ANotify);
    bool SetScanCtrModeInfo(TScanCtrInfo* AInfo, TCtrMode AMode, bool ANotify);
    bool SetCtrAddressInfo(uint32_t ACtrId, uint8_t ANewAddress, bool ANotify);
    void SendCtrIdChangedMsg(uint32_t AOldId, uint32_t ANewId);
    // Notifies cvtnScanCtrsChanged.
    void NotifyScanCtrInfoChanged(TScanCtrInfo* AInfo, bool ANew);
    // Passes a changed record to the attached controller of its id.
    void PassScanCtrInfoToCtr(TScanCtrInfo* AInfo, bool ANew);

    // Scan records and the controller scan (uConverterScan.cpp, uConverterScanRange.cpp).
    // Adds the features that the model code and firmware imply, and their bits to the known mask.
    // A network converter's model (Q814IP to Ostrel6NfcWiFi).
    static bool IsNetCvtModel(TCvtModel AModel);
    // The flags a controller's version answer speaks for when nothing more is known.
    static TCtrFlags DefaultInitCtrFlags();
    static void _CorrectCtrFlags(uint8_t AModelCode, uint16_t AFwVersion, TCtrFlags& VInitFlags, TCtrFlags& VFlags);
    bool SetScanCtrInfo(TScanCtrInfo* AInfo, TCtrModel AModel, uint8_t AModelCode, uint8_t AAddress, int32_t ASn,
                        uint16_t AFwVersion, uint32_t ABankSize, TPassPointType APassPoint, TCtrFlags AInitCtrFlags,
                        TCtrFlags ACtrFlags, bool ANotify);
    // Updates the record of that id or adds one (VNew); true when something changed.
    bool SetScanCtrInfoById(uint32_t ACtrId, TCtrModel AModel, uint8_t AModelCode, uint8_t AAddress, int32_t ASn,
                            uint16_t AFwVersion, uint32_t ABankSize, TPassPointType APassPoint,
                            TCtrFlags AInitCtrFlags, TCtrFlags ACtrFlags, TScanCtrInfo*& VInfo, bool& VNew);
    bool SetScanCtrEventIdxs(TScanCtrInfo* AInfo, int16_t AWrIdx, int16_t ARdIdx, bool ANotify);
    // ASecDiff: controller clock minus the computer's, in seconds; INT64_MIN when it is no valid date.
    bool SetScanCtrRtcInfo(TScanCtrInfo* AInfo, int16_t AWrIdx, int16_t ARdIdx, int64_t ASecDiff, bool ANotify);
    // The readings of the extended status query (mode, clock difference, sensors, state byte).
    bool SetScanCtrExtAskInfo(TScanCtrInfo* AInfo, TCtrMode AMode, int8_t ASecDiff, uint8_t A12V, uint8_t ATemperature,
                              uint8_t ACR2032, uint8_t AState, bool ANotify);
    static int8_t ClockSecToDiff(uint8_t ACtrSec, int8_t APrevDiff);
    // Called by a controller object when its connection status changed.
    void OnCtrConnectChange(TBController* ACtr);

protected:
    // The controller scan.
    struct TRangeScanState
    {
        std::vector<TScanCtrInfo*> aSnapshot;
        std::array<bool, 256> aSeen{};
        bool fFoundAny = false;
        bool fAddrsFine = true;
    };
    void EndScan(bool AAfterError);
    void PollScanStep();
    void AdvScanStep();
    // Walks the advanced converter's controller list into the table; AFirst decides whether the
    // event pointers it reports can be trusted.
    void AdvWalkCtrs(bool AFirst);
    void _DoRangeScanCtrs();
    bool IdentifyRangeSn(uint16_t ASn, uint8_t AProbeModelCode, TRangeScanState& VState, uint8_t& VModelCode);
    // Reads the controller's clock and event pointers into its record; false when it did not answer.
    bool ReadScanCtrRtc(TScanCtrInfo* AInfo, bool ANotify, bool& VChanged);
    void RemoveLostCtrs();
    // Drops the records marked deleted, telling their attached controllers; ALost: they stopped
    // answering the scan (logged, and their controllers lost after an error).
    void RemoveScanCtrs(bool ALost);
    bool _ReassignScanCtrs();
    void _ScanCtrEventWrIdxChanged(TScanCtrInfo* AInfo);

    // Converter-level commands of kinds 8 to 18 (uConverterCtrCmds.cpp).
    void DoCmdSetCtrAddr(TCvtCmd* ACmd);
    void DoCmdOpenDoor(TCvtCmd* ACmd);
    void DoCmdCtrState(TCvtCmd* ACmd);
    void RunCtrStateCmd(TCvtCmd* ACmd, TScanCtrInfo* AInfo);
    bool SetScanCtrFlag(TScanCtrInfo* AInfo, TSCIFlag AValid, TSCIFlag AValue, bool AOn, bool ANotify);
    void ReindexScanCtrs();
    TBController* FindAttachedCtr(uint32_t ACtrId);

    // Parameters
    TPortType m_nPortType = TPortType::ptPortUndef;
    QString m_sPortName;
    TCvtModel m_nForceModel = TCvtModel::CvtModelUndef;
    bool m_fEnabled = false;
    bool m_fCtrSearch = true;
    TCtrScanMethod m_nCtrScanMethod = TCtrScanMethod::ctrsmAuto;
    TCvtScanDevices m_nScanDevs{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock};
    uint32_t m_nProxyAuthKey = 0;
    bool m_fUseNormalMode = false;
    uint32_t m_nSpeed = 19200;
    uint8_t m_nStopBits = 0;
    int32_t m_nRequestTries = 3;
    uint32_t m_nRequestTO = 5000;
    uint32_t m_nCheckPortPeriod = 0;
    uint32_t m_nCvtConnectPeriod = 10000;
    uint32_t m_nCtrScanPeriod = 3000;
    TNotifyEvent FOnNotify;
    IDevPortOpener* m_pPortOpener = nullptr;

    // Synchronisation (m_oCS above)
    TEvent m_aEvents[4];
    uint32_t m_nWait = INFINITE;
    TThreadMsgs m_nTMsgs;
    std::atomic<bool> m_fTerminated{false};
    std::thread m_oThread;

    // Connection
    std::unique_ptr<TDevPort> m_oPort;
    HRESULT m_nLastError = S_OK;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
    uint32_t m_nConnectTick = 0;
    TThreadFlags m_nFlags;
    std::unique_ptr<TCvtProto> m_oProt;
    uint32_t m_nRequestTick = 0;
    QString m_sLogObjName;

    // Converter information
    TCvtInfoRec m_rCvtInfo;

    // Controller scan
    TScanCtrsMode m_nScanCtrsMode = TScanCtrsMode::scmIdle;
    uint32_t m_nScanCtrsTick = 0;
    int32_t m_nScanCtrAddr = 0;
    int32_t m_nScanMinAddr = 1;
    int32_t m_nScanEndAddr = 31;
    uint8_t m_nAdv00EvValid = 0;
    TScanCtrInfo* m_pReassignSCI = nullptr;
    std::map<uint32_t, std::unique_ptr<TScanCtrInfo>> m_oScanCtrMap;
    std::vector<TScanCtrInfo*> m_aScanCtrs;

    // Notifications
    TCvtNotifs m_nNMsgs;
    std::vector<TChangeCtrIdMsg> m_oChgAdrMsgs;

    // Commands
    std::vector<std::unique_ptr<TCvtCmd>> m_oCmds;
    size_t m_nNextCmdIdx = 0;
    TCvtCmd* m_pCurrCmd = nullptr;
    QString m_sCmdStatus;
    uint32_t m_nCmdStatusChgId = 0;

    // Controllers
    std::map<uint32_t, TBController*> m_oCtrMap;
    // The controllers the thread is calling into or walking over (converter thread only). A detach
    // of one of them waits until the thread has let go of it: its owner frees it once the detach is
    // done, and the call may serve thread messages (a request's wait) before it returns.
    class TCtrsInUse
    {
    public:
        TCtrsInUse(TCvtThread& ACvt, const std::vector<TBController*>& ACtrs);
        ~TCtrsInUse();
        TCtrsInUse(const TCtrsInUse&) = delete;
        TCtrsInUse& operator=(const TCtrsInUse&) = delete;

    private:
        TCvtThread& m_rCvt;
        size_t m_nBefore;
    };
    std::vector<TBController*> m_aCtrsInUse;
    std::vector<TBController*> m_oNewCtrs;
    std::vector<TEvent*> m_oWaits;

    friend class TBController;
};
