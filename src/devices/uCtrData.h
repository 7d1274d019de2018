#pragma once

// The controller object's data over the wire: key records, time zones, lock times and the clock,
// the event ring, modes and power control, and the parameter commands that read and write a
// selection of these. TCtrData holds no state of its own: it works on the fields of the controller
// object it is made for and talks through that object's converter thread.
//
// Threads: every operation runs on the controller's converter thread. Values are copied out under
// the converter's lock before a request and sync statuses are settled under it afterwards; the lock
// is never held during a request.

#include "devices/uController.h"
#include "devices/uCtrRecords.h"

#include <QByteArray>

class TCtrData
{
public:
    // A key write whose read-back differs after every try.
    static constexpr HRESULT ZR_E_WRITEVALIDATION = ::ZR_E_WRITEVERIFY;
    // The clock difference while the controller's time is not a valid date.
    static constexpr int64_t UnknownClockDiff = INT64_MIN;

    explicit TCtrData(TController& ACtr) : m_oCtr(ACtr), m_pCvt(ACtr.m_pCvt) {}

    // Runs the controller's current command when it is one of the kinds kept here; false otherwise
    // (the command is then left to the controller object).
    bool ExecuteCmd();

    // Keys ------------------------------------------------------------------------------------------
    // At most CtrRec::MaxBlockBytes per block.
    void ReadKeyBlock(int ABank, int AFirst, int ACount, TCtrKey* VKeys, QByteArray* VRaw = nullptr);
    QByteArray WriteKeyBlock(int ABank, int AFirst, const TCtrKey* AKeys, int ACount);
    void ReadKeys(int ABank, int AFirst, int ACount);
    // Raises ECvtError(ZR_E_WRITEVALIDATION) when the check after writing fails on every try.
    void WriteKeys(int ABank, int AFirst, int ACount);
    int16_t ReadKeyTopIdx(int ABank);
    void SetKeyTopIdxs(int16_t AIdx0, int16_t AIdx1);
    // Records per block: 48 / key size.
    int KeyBlockRecords() const;

    // Time zones, lock times, clock ------------------------------------------------------------------
    // Record numbers may be negative: the second door's zones on a one-bank controller and the mode zones.
    void ReadTzBlock(int ABank, int AFirst, int ACount, TCtrTimeZone* VZones);
    void WriteTzBlock(int ABank, int AFirst, const TCtrTimeZone* AZones, int ACount);
    void ReadTimeZones(int ADoor, int AFirst, int ACount);
    void WriteTimeZones(int ADoor, int AFirst, int ACount);
    void ReadModeTimeZones(int AFirst, int ACount);
    void WriteModeTimeZones(int AFirst, int ACount);
    void ReadLockTimes(int ABank);
    void WriteLockTimes(int ABank);
    void SetClock(const TSystemTime& ATime, bool AStopped, TDateTime ANow);
    void SyncClock();

    // Events ------------------------------------------------------------------------------------------
    void ReadEventBlock(int AFirst, int ACount, TCtrEvent* VEvents);
    bool StartReadEvents(int16_t AFirst, int16_t ACount, bool AQuick);
    bool ContinueReadEvents(bool AQuick);
    void FinishReadEvents(bool AAbort);
    // True when anything changed; entries the write index passed over are no longer valid.
    bool SetEventIdxs(int16_t AWrIdx, int16_t ARdIdx, bool AUpdateSCI);
    void CorrectEventIdxs();
    void SetEventReadIdx(int16_t AIdx);
    // The event log's automatic reading, for the controller's step: true while more is to be done.
    bool StepReadEvents();

    // Modes, power control, readings ------------------------------------------------------------------
    bool UpdateSecurityMode(bool AOn, bool AUpdateSCI);
    bool UpdateAlarmMode(bool AOn, bool AUpdateSCI);
    bool UpdateFireMode(bool AOn, bool AUpdateSCI);
    void SetFireMode(bool AOn);
    void SetSecurityMode(bool AOn);
    void SetAlarmMode(bool AOn);
    void SetEcPower(bool AOn);
    void GetEcState();
    void ExtAsk();
    bool ApplyExtAsk(TCtrMode AMode, int64_t AClockDiff, uint8_t A12V, uint8_t ATemperature, uint8_t ACR2032,
                     uint8_t AState, bool AUpdateSCI);
    void CheckFireSecurity();
    void ReadSecurityParams();
    void WriteSecurityParams();
    void ReadFireParams();
    void WriteFireParams();
    void ReadEcBlock(TCtrTimeZone& VZone, TElectroConfig& VConfig);
    void WriteEcBlock(const TCtrTimeZone& AZone, const TElectroConfig& AConfig);
    void ReadEcParams();
    void WriteEcParams();
    void ReadApbTime();
    void WriteApbTime();
    void ReadCvd19Maxs();
    void WriteCvd19Maxs(int AFirst, int ACount);
    // Never raises.
    void ReadCvd19Counts();

    // Parameter synchronisation ------------------------------------------------------------------------
    // Items a command of the sync mode is to serve for the group mask (bit n = TCtrParamKind n).
    uint32_t CountSyncItems(uint32_t AMask, TCtrSyncMode AMode);
    // Why a parameter command of the group mask passes over items it was asked for, which then stay
    // pending: ZR_E_CVTMODE for the security and fire groups on a converter outside its advanced
    // mode, ZR_E_CTRUNSUPPORTED for a group the controller lacks; S_OK when every pending item of the
    // mask is served. Any thread (it reads under the converter's lock).
    HRESULT PassedOverResult(uint32_t AMask, TCtrSyncMode AMode);
    // Why the parameter commands pass over the group AKind of this controller whatever is pending:
    // ZR_E_CVTMODE or ZR_E_CTRUNSUPPORTED as above; S_OK for a group they serve. Any thread.
    HRESULT GroupRefusal(TCtrParamKind AKind);
    // The parameter items of the groups AGroups as the controller object holds them (any thread).
    TCtrParamItems ParamItems(uint32_t AGroups) const;
    // Hands the items of the groups AGroups to the controller object (any thread).
    void PutParamItems(uint32_t AGroups, const TCtrParamItems& AItems);
    // The current parameter command (TCtrParamsArgs): takes its items, serves its groups, hands the
    // items back into the command and ends it.
    void RunParamsCmd(bool AWrite);
    // The block walks of one parameter command over the controller object's items; they end no command.
    void DoCmdReadCtrParams(uint32_t AMask);
    void DoCmdWriteCtrParams(uint32_t AMask);
    void DoCmdReadEvents();

private:
    uint8_t Addr() const { return uint8_t(m_oCtr.m_nAddress); }
    int BankCount() const;
    int DoorCount() const;
    bool HasFlag(TCtrFlag AFlag) const { return m_oCtr.m_nCtrFlags.Contains(AFlag); }
    void Log(TLogLevel ALevel, TLogMsgType AType, const QString& AText) const;
    bool Loggable(TLogLevel ALevel) const;
    // The place of a schedule zone of a door: bank and record number.
    void DoorPlace(int ADoor, int AZone, int& VBank, int& VRecord) const;
    void AddProgress(int32_t ACount);
    // The read and write block walks of the parameter commands.
    void ReadKeyGroup(int ABank);
    void WriteKeyGroup(int ABank);
    void ReadZoneGroup(bool AModeZones, int ADoor);
    void WriteZoneGroup(bool AModeZones, int ADoor);
    bool GroupServed(int ABit);
    // Whether the one item of the groups 5 to 8 waits in the mode; true for the other groups.
    bool SingleItemPending(int ABit, TCtrSyncMode AMode);
    QString GroupStatusText(int ABit, bool AWrite) const;
    void FetchEvents(bool AQuick, bool& VResult);
    void ReadEventKeys(bool AQuick, bool& VResult);
    int16_t RingLen() const { return int16_t(m_oCtr.m_aEvents.size()); }

    TController& m_oCtr;
    TCvtThread* const m_pCvt;
};
