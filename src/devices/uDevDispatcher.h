#pragma once

// The device dispatcher: the one owner of converter threads and controller objects. Pages ask it for
// handles (TCvtHandle, TCtrHandle), give them their callbacks, start work through them and release
// them when they close. The first handle for a port opens its converter thread, the last one stops
// and frees it; the first handle for a controller id creates its controller object, the last one
// detaches and frees it.
//
// Threads. Everything here runs on the main thread. Converter threads reach the dispatcher only by
// posting message 1025 + slot (WM_USER + 1 + slot) to its hidden window; the delivery collects the
// converter's and its controllers' notifications, completes finished commands, fires the events and
// calls the handles' callbacks, in that order.

#include "devices/uController.h"
#include "foundation/uNotifier.h"
#include "platform/uMessageWindow.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDevDispatcher;
class TDispCvt;
class TDispCtr;
class TCvtHandle;
class TCtrHandle;
class TDDCvtCmd;

using TCvtNotifs = TCvtThread::TCvtNotifs;
using TDDCmdDoneEvent = std::function<void(TDDCvtCmd* ASender)>;
using TCvtHandleMessageEvent = std::function<void(TCvtHandle* ASender, TCvtNotifs AMsgs)>;
using TCtrHandleMessageEvent = std::function<void(TCtrHandle* ASender, TCtrNotifs AMsgs)>;

// A device command started through the dispatcher: called back on the main thread when it has
// ended, then freed by the dispatcher.
class TDDCvtCmd : public TCvtCmd
{
public:
    TDDCmdDoneEvent FOnCmdDone;
};

class TDispCvt : public TCvtThread
{
public:
    TDispCvt() = default;
    ~TDispCvt() override;

    // Queues a command; the returned command lives until its completion callback has returned.
    TDDCvtCmd* StartCmd(TDDCmdDoneEvent AOnCmdDone, uint8_t AKind, TCvtCmdArgs AArgs = {},
                        QByteArray AData = QByteArray());
    bool ValidHandleExist() const;

    // A page's connection parameters, written under the thread's lock before it is switched on; a
    // proxy key of -1 leaves the thread's key as it is.
    void SetOpenParams(uint32_t ASpeed, int64_t AProxyAuthKey, bool AUseNormalMode)
    {
        TCSLock oLock(m_oCS);
        if (AProxyAuthKey != -1)
            m_nProxyAuthKey = uint32_t(AProxyAuthKey);
        m_nSpeed = ASpeed;
        m_fUseNormalMode = AUseNormalMode;
    }
    // The converter model the thread was made to assume (set once, before the thread starts).
    TCvtModel ForceModel() const { return m_nForceModel; }

    // The thread's parameters as they are now (the defaults of ApplyCvtSettings).
    void GetParams(uint32_t& VSpeed, uint32_t& VProxyAuthKey, bool& VUseNormalMode, TCtrScanMethod& VMethod,
                   TCvtScanDevices& VDevs, uint32_t& VRequestTO, uint32_t& VCheckPeriod);

    int32_t m_nSlotIdx = -1;
    std::map<uint32_t, std::unique_ptr<TDispCtr>> m_oDispCtrMap;
    // Owns the handles; a released handle stands as an empty entry until the next pack.
    std::vector<std::unique_ptr<TCvtHandle>> m_oHs;
    // Controller objects whose detach the thread did not serve in time; freed after the thread ends.
    std::vector<std::unique_ptr<TDispCtr>> m_oLateCtrs;
};

class TDispCtr : public TController
{
public:
    explicit TDispCtr(TDispCvt* ACvt) : TController(ACvt) {}

    TDDCvtCmd* StartCmd(TDDCmdDoneEvent AOnCmdDone, TCmdKind AKind, TCvtCmdArgs AArgs = {},
                        QByteArray AData = QByteArray());
    bool ValidHandleExist() const;
    TDispCvt* DispCvt() const { return static_cast<TDispCvt*>(m_pCvt); }

    // Not owning (the converter's list owns the handles); may hold empty entries until the next pack.
    std::vector<TCtrHandle*> m_oHs;
};

class TCvtHandle
{
public:
    TCvtHandle(TDispCvt* ACvt, TCvtHandleMessageEvent AOnMessage) : m_pCvt(ACvt), OnCvtMessage(std::move(AOnMessage)) {}
    virtual ~TCvtHandle() = default;
    TCvtHandle(const TCvtHandle&) = delete;
    TCvtHandle& operator=(const TCvtHandle&) = delete;

    TDDCvtCmd* Connect(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetCvtFirmware(const uint8_t* AData, uint32_t ASize, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetCtrFirmware(uint32_t ACtrId, const uint8_t* AData, uint32_t ASize, const QByteArray& AInfoStr,
                              TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetCtrAddress(uint32_t ACtrId, TCtrModel ACtrModel, uint8_t ANewAddress, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* OpenDoor(uint8_t ACtrAddress, bool AExit, uint32_t ACtrId, TCtrModel AAModel,
                        TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetLockDoor(uint8_t ACtrAddress, uint32_t ACtrId, uint16_t ASetTime1, uint16_t ASetTime2,
                           TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetOldEmergOpen(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetFireMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetEvacuationMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetSecurityMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetAlarmMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetEcPower(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetCtrMode(uint8_t ACtrAddress, uint32_t ACtrId, TCtrMode AMode, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SyncCtrClock(uint8_t ACtrAddress, uint32_t ACtrId, TDDCmdDoneEvent AOnCmdDone);

    // The converter thread's state and switches, for the holder of the handle (main thread).
    TConnectionStatus ConnectionStatus() const;
    bool Connected() const;
    bool CtrSearch() const;
    bool AdvancedMode() const;
    void SwitchOn();
    void StartRescanCtrs();
    void SetParams(uint32_t ASpeed, uint8_t AStopBits, uint32_t AProxyAuthKey, bool AUseNormalMode, uint32_t ARequestTO,
                   uint32_t ACheckPortPeriod);

    TDispCvt* m_pCvt;
    TCvtHandleMessageEvent OnCvtMessage;
};

class TCtrHandle : public TCvtHandle
{
public:
    TCtrHandle(TDispCvt* ACvt, TDispCtr* ACtr, TCtrHandleMessageEvent AOnCtrMessage,
               TCvtHandleMessageEvent AOnCvtMessage)
        : TCvtHandle(ACvt, std::move(AOnCvtMessage)), m_pCtr(ACtr), OnCtrMessage(std::move(AOnCtrMessage))
    {
    }

    // The controller object is enabled first.
    TDDCvtCmd* Connect(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetAddress(uint8_t ANewAddress, TDDCmdDoneEvent AOnCmdDone);
    // The completion carries the mode read (TCtrModeArgs).
    TDDCvtCmd* GetCtrMode(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetCtrMode(TCtrMode AMode, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* OpenDoor(bool AExit, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetOldEmergOpen(bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* GetEcState(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetEcPower(bool AOn, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* GetCtrConfig(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SetCtrConfig(const uint8_t* AData, uint32_t ASize, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* GetInfoLines(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* ExtAsk(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* SyncClock(TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* ReadCtrMemory(uint32_t ABanks, TDDCmdDoneEvent AOnCmdDone);
    // A parameter command of the groups AGroups carrying AItems; its completion carries them back as
    // they were read or confirmed (TCtrParamsArgs).
    TDDCvtCmd* ReadCtrParams(uint32_t AGroups, TCtrParamItems AItems, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* WriteCtrParams(uint32_t AGroups, TCtrParamItems AItems, TDDCmdDoneEvent AOnCmdDone);
    TDDCvtCmd* ReadEvents(int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx, TDDCmdDoneEvent AOnCmdDone);

    TDispCtr* m_pCtr;
    TCtrHandleMessageEvent OnCtrMessage;
};

// The dispatcher's events; a listener attaches with SetMultiCaster (dispatcher). Open and close events
// pass an empty set.
class TDevDispatcherEvents : public TZEvents
{
public:
    using TCvtNotifyEvent = std::function<void(TDevDispatcher* Sender, TDispCvt* ACvt, TCvtNotifs AMsgs)>;
    using TCtrNotifyEvent = std::function<void(TDevDispatcher* Sender, TDispCtr* ACtr, TCtrNotifs AMsgs)>;

    TCvtNotifyEvent OnOpenCvt, OnCloseCvt, OnCvtNotify;
    TCtrNotifyEvent OnOpenCtr, OnCloseCtr, OnCtrNotify;
};

class TDevDispatcher : public TZMultiCaster
{
public:
    // First message number of the converters' slots.
    static constexpr uint32_t kCvtMsgBase = WM_USER + 1;
    // How long closing a controller waits for its converter thread to let it go (ms).
    static constexpr uint32_t kDetachTimeOut = 10000;

    TDevDispatcher();
    // Stops and frees every converter (no close events).
    ~TDevDispatcher() override;

    TCvtHandle* CreateCvtHandle(TPortType APortType, const QString& APortName, TCvtHandleMessageEvent AOnMessage,
                                TCvtModel AForceModel = TCvtModel::CvtModelUndef);
    TCvtHandle* CloneCvtHandle(TCvtHandle* AH, TCvtHandleMessageEvent AOnMessage);
    void DestroyCvtHandle(TCvtHandle*& oH);
    TCtrHandle* CreateCtrHandle(TDispCvt* ACvt, uint32_t ACtrId, TCtrModel AModel, TCtrHandleMessageEvent AOnCtrMessage,
                                TCvtHandleMessageEvent AOnCvtMessage);
    void DestroyCtrHandle(TCtrHandle*& oH);

    void UpdateCvtsSettings();
    // Publishes the settings for the workers and wakes every converter thread.
    void UpdateCommonCtrSettings();
    bool IsCvtOpened(TPortType APortType, const QString& APortName) const;
    TDispCvt* GetCvt(TPortType APortType, const QString& APortName) const;
    bool IsCtrOpened(TDispCvt* ACvt, uint32_t ACtrId) const;
    void BreakAllCmds();

    // Hooks for tests and tools: called on a new converter after its settings are applied and before
    // its thread starts (for example to set a port opener or the periods).
    std::function<void(TDispCvt*)> m_fnPrepareCvt;

    // Inspection.
    int32_t CvtCount() const { return int32_t(m_oCvtMap.size()); }
    int32_t SlotCount() const { return int32_t(m_aCvtSlots.size()); }
    THWnd WindowHandle() const { return m_oWindow ? m_oWindow->Handle() : THWnd(); }

protected:
    bool FindCvt(TPortType APortType, const QString& APortName, int& VIdx) const;
    void ApplyCvtSettings(TDispCvt* ACvt);
    void ApplyCtrSettings(TDispCtr* ACtr);
    void CloseCvt(TDispCvt* ACvt);
    void CloseCtr(TDispCtr* ACtr);
    // Completes and frees the converter's finished commands; false when there was none.
    bool CompleteDoneCmds(TDispCvt* ACvt);
    void WndProc(TMessage& AMsg);
    void ProcessCvtMsg(int32_t ASlot);
    void EndDispatch2();
    void Pack2();

    void DoOpenCvt(TDispCvt* ACvt);
    void DoCloseCvt(TDispCvt* ACvt);
    void DoCvtNotify(TDispCvt* ACvt, TCvtNotifs AMsgs);
    void DoOpenCtr(TDispCtr* ACtr);
    void DoCloseCtr(TDispCtr* ACtr);
    void DoCtrNotify(TDispCtr* ACtr, TCtrNotifs AMsgs);

    std::unique_ptr<TMessageWindow> m_oWindow;
    std::vector<TDispCvt*> m_aCvtSlots;
    std::vector<std::unique_ptr<TDispCvt>> m_oCvtMap;
    int32_t m_nDispatching2 = 0;
    bool m_fPack2 = false;
};
