#pragma once

// TController: the logic of one door controller on a converter's bus. It has no thread of its own:
// the converter thread it is attached to calls its virtual operations, and it talks to the
// controller only through that thread's requests.
//
// Threads. Everything but the page operations runs on the converter thread. Page operations run on
// the main thread and touch only the request mask, the notification set, the enabled flag and plain
// reads, under the converter's lock. The converter thread writes every field that pages read under
// the lock; pages read them holding the lock (Lock/Unlock).

#include "devices/uConverter.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uKeyNum.h"
#include "foundation/uSet.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <exception>
#include <vector>

using TCtrNotifs = TSet<TCtrNotification, 32>;

// The operating system's date-time record: each field 16 bits.
struct TSystemTime
{
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

// One occupancy limit entry with its sync state.
using TCvd19MaxEntry = TCvd19Max;

class TController : public TBController
{
public:
    enum class TThreadMsg : uint8_t
    {
        tmReconnect,
        tmReadInfoLines,
        tmReadCntCvd19,
        tmOpenDoor,
        tmOpenDoorExit,
        tmSetFireMode,
        tmSetFireModeOn,
        tmSetSecurityMode,
        tmSetSecurityModeOn,
        tmSetAlarmMode,
        tmSetAlarmModeOn,
        tmSetEcPower,
        tmSetEcPowerOn,
        tmGetEcState,
        tmSyncCtrClock
    };
    using TThreadMsgs = TSet<TThreadMsg, 16>;

    enum class TThreadFlag : uint8_t
    {
        tfNeedReconnect,
        tfAfterConnectError,
        tfInfoLinesInit,
        tfNeedExtAsk,
        tfNeedRtcAsk,
        tfNeedSyncClock,
        tfNeedCheckFS
    };
    using TThreadFlags = TSet<TThreadFlag, 8>;

    enum class TCmdKind : uint8_t
    {
        cConnect,
        cSetAddress,
        cGetCtrMode,
        cSetCtrMode,
        cOpenDoor,
        cSetOldEmergOpen,
        cGetEcState,
        cSetEcPower,
        cGetCtrConfig,
        cSetCtrConfig,
        cGetInfoLines,
        cExtAsk,
        cSyncClock,
        cReadCtrMemory,
        cReadCtrParams,
        cWriteCtrParams,
        cReadEvents
    };

    // Result codes of the controller's commands.
    static constexpr HRESULT ZR_E_CTRADDRBUSY = ::ZR_E_CTRADDRBUSY;
    static constexpr HRESULT ZR_E_CTRNOTSUPPORTED = ::ZR_E_CTRUNSUPPORTED;
    // Known-flags mask of a controller identified without the advanced converter's help.
    static TCtrFlags DefaultInitCtrFlags();

    explicit TController(TCvtThread* ACvt);
    ~TController() override = default;

    // TBController, on the converter thread.
    void DoConnect() override;
    void SetScanCtrInfo(TScanCtrInfo* AInfo, bool AReconnect) override;
    void ClearScanCtrInfo(bool ALost) override;
    void ProcessStep() override;
    bool SetAddress(int32_t AAddress) override;
    void ExecuteCmd() override;
    QString GetCmdTitle(const TCvtCmd* ACmd) const override;
    void Disconnect(bool AAfterError) override;

    // Page operations (main thread).
    TCtrNotifs GetNotifications();
    void SetEnabled(bool AValue);
    bool Enabled();
    bool GetConnected();
    bool GetInfoLinesInit();
    TConnectionStatus GetConnectionStatus(bool* VAfterError = nullptr);
    void StartReconnect() { PostThreadMsg(TThreadMsg::tmReconnect); }
    void StartReadCtrInfoLines() { PostThreadMsg(TThreadMsg::tmReadInfoLines); }
    void StartReadCntCvd19() { PostThreadMsg(TThreadMsg::tmReadCntCvd19); }
    void StartGetEcState() { PostThreadMsg(TThreadMsg::tmGetEcState); }
    void StartSyncCtrClock() { PostThreadMsg(TThreadMsg::tmSyncCtrClock); }
    void StartOpenDoor(bool AExit) { PostArgMsg(TThreadMsg::tmOpenDoor, TThreadMsg::tmOpenDoorExit, AExit); }
    void StartSetFireMode(bool AOn) { PostArgMsg(TThreadMsg::tmSetFireMode, TThreadMsg::tmSetFireModeOn, AOn); }
    void StartSetSecurityMode(bool AOn)
    {
        PostArgMsg(TThreadMsg::tmSetSecurityMode, TThreadMsg::tmSetSecurityModeOn, AOn);
    }
    void StartSetAlarmMode(bool AOn) { PostArgMsg(TThreadMsg::tmSetAlarmMode, TThreadMsg::tmSetAlarmModeOn, AOn); }
    void StartSetEcPower(bool AOn) { PostArgMsg(TThreadMsg::tmSetEcPower, TThreadMsg::tmSetEcPowerOn, AOn); }
    // -1 while an index is unknown.
    int32_t GetEventCount();
    int32_t GetIOCount();
    TKeyNum GetLastKeyNum();

    // Any thread.
    void PostThreadMsg(TThreadMsg AMsg);
    void Notify(TCtrNotification ANotification);

    // The title of a controller command of kind AKind with the arguments.
    static QString CmdTitle(TCmdKind AKind, const TCvtCmdArgs& AArgs, uint32_t ACtrId, uint32_t ABankSize);
    // The title of a parameter command that reads (writes with AWrite) the groups AGroups.
    static QString ParamsTitle(bool AWrite, uint32_t AGroups);

    // Fields (see the class comment for the locking rules).
    TThreadMsgs m_nTMsgs;
    TCtrNotifs m_nNMsgs;
    TThreadFlags m_nFlags;
    uint8_t m_nModelCode = 0;
    uint8_t m_nReadCmd = 0;
    uint8_t m_nWriteCmd = 0;
    TScanCtrInfo* m_pSCI = nullptr;
    bool m_fNotifySCI = false;
    uint16_t m_nFwVersion = 0;
    TDateTime m_dtFwBuild = 0;
    uint32_t m_nBankSize = 0;
    TPassPointType m_nPassPoint = TPassPointType::pptUndef;
    TCtrFlags m_nInitCtrFlags;
    TCtrFlags m_nCtrFlags;
    TCtrMode m_nCtrMode = TCtrMode::cmInactive;
    int32_t m_nInfoLines = -1;
    QString m_sInfoLines;
    TSystemTime m_rClock;
    bool m_fClockStopped = false;
    int64_t m_nClockDiff = 0;
    std::array<int16_t, 2> m_aKeyTopIdxs{-1, -1};
    uint8_t m_nKeySize = 8;
    uint32_t m_nBankMaxKeys = 0;
    int16_t m_nEvWrIdx = -1;
    int16_t m_nEvRdIdx = -1;
    TKeyNum m_rLastKeyNum;
    std::vector<TCtrEvent> m_aEvents;
    TCtrEventRange m_rReadEvents;
    uint16_t m_nReadEvIt = 0;
    uint16_t m_nReadEvLeft = 0;
    bool m_fReadEvKeys = false;
    uint8_t m_nCtrState = 0;
    uint8_t m_n12V = 0;
    uint8_t m_nTemperature = 0;
    uint8_t m_nCR2032 = 0;
    int8_t m_nSecDiff = 0;
    bool m_fOldEmergOpen = false;
    bool m_fFireMode = false;
    bool m_fSecurityMode = false;
    bool m_fAlarmMode = false;
    bool m_fLockDoor = false;
    bool m_fFireSecurityInit = false;
    uint8_t m_nSecurityState = 0;
    uint8_t m_nFireState = 0;
    uint32_t m_nFireTemp = 0;
    uint8_t m_nEcState = 0;
    uint8_t m_nEcConfig = 0;
    uint8_t m_nDelaySec = 0;
    TDateTime m_dtEcStateTime = 0;
    bool m_fAutoSyncClock = false;
    bool m_fOneReader = false;
    bool m_fInvertReaders = false;
    bool m_fQuickEventPolling = false;
    TKeyNumFormat m_nKeyNumFmt = TKeyNumFormat::knfUndef;
    std::array<TCtrBank, 2> m_aBanks{};
    std::array<TCtrTimeZone, 2> m_aModeTZs{};
    TApbTimeConfig m_rApbTime;
    TSecurityConfig m_rSecurity;
    TFireConfig m_rFire;
    TElectroConfig m_rElConfig;
    std::array<TCvd19MaxEntry, 8> m_aCvd19Maxs{};
    std::array<uint8_t, 16> m_aCvd19Cnts{};
    int16_t m_nEvReadIdx = -1;

protected:
    // The controller data operations run on the converter thread on this object's behalf.
    friend class TCtrData;

    // Stores a cached value under the converter lock; false when it was already that value.
    template <typename T>
    bool StoreLocked(T& AField, const T& AValue)
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (AField == AValue)
            return false;
        AField = AValue;
        return true;
    }

    // On the converter thread.
    void PostArgMsg(TThreadMsg AMsg, TThreadMsg AArg, bool AOn);
    void SetConnectStatus(TConnectionStatus AStatus);
    bool EnsureConnected();
    bool Connect();
    bool Reconnect();
    void ProcessThreadMsgs();
    bool SetCtrInfo(uint8_t AAddress, uint8_t AModelCode, TCtrModel AModel, uint16_t AFwVersion, uint32_t ABankSize,
                    TPassPointType APassPoint, int32_t AInfoLines, TCtrFlags AInitFlags, TCtrFlags AFlags,
                    bool AUpdateSCI);
    int32_t GetBankCount() const;
    void HandleError(std::exception_ptr AError);
    void ReadRtc(TCtrClock& VTime, bool& VStopped, int16_t& VWrIdx, int16_t& VRdIdx, TKeyNum& VLastNum,
                 bool& VEmergOpen);
    void ApplyRtc(const TCtrClock& ATime, bool AStopped, int16_t AWrIdx, int16_t ARdIdx, const TKeyNum& ALastNum,
                  bool AEmergOpen, bool AUpdateSCI);
    void RtcAsk();
    void ReadInfoLines();
    void SetInfoLines(const QString& AText);
    bool SetLastKeyNum(const TKeyNum& ANum);
    bool SetEventIdxs(int16_t AWrIdx, int16_t ARdIdx, bool AUpdateSCI);
    bool UpdateCtrMode(TCtrMode AMode, bool AUpdateSCI);
    bool UpdateOldEmergOpen(bool AOn, bool AUpdateSCI);
    bool UpdateLockDoor(bool AOn, bool AUpdateSCI);
    bool UpdateEcState(uint8_t AState, uint8_t AConfig, uint8_t ADelay, bool AUpdateSCI);
    void SetCvd19Counts(const uint8_t* AData16);
    void DoCmdReadCtrMemory(TCvtCmd* ACmd);
    void DoCmdSetAddress(TCvtCmd* ACmd);
    // The ring length in events.
    int32_t RingLength() const { return int32_t(m_nBankSize / 8); }
    // The converter thread's next wait lasts at most AMs.
    void LowerWait(uint32_t AMs);
};
