#pragma once

#include "foundation/uAppTypes.h"
#include "foundation/uByteBuffer.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uReturnCodes.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// Places in a controller's memory: (bank, area, byte offset) as the memory requests address them.
namespace CtrMem {
constexpr uint8_t AreaBank = 0xA0;     // key banks 0 and 1, and bank 2 holding the event ring
constexpr uint8_t AreaClock = 0xD0;    // clock, event pointers, emergency-open flag (bank 0)
constexpr uint8_t AreaOccupancy = 0xD1; // occupancy limits and counters (bank 0)
constexpr uint8_t EventBank = 2;
constexpr uint16_t LockTimesOffset = 0;
constexpr uint16_t TimeZonesOffset = 120; // record n at 120 + 8 n
constexpr uint16_t ApbTimeOffset = 176;
constexpr uint16_t KeyTopOffset = 190;
constexpr uint16_t KeysOffset = 192; // record k at 192 + k x key size
constexpr uint16_t EventAddrsOffset = 8;
constexpr uint16_t EventReadAddrOffset = 10;
constexpr uint16_t EmergOpenOffset = 21;
constexpr uint8_t EmergOpenOn = 0x73;
constexpr int EventSize = 8;
} // namespace CtrMem

// What became of one frame taken from a port's input. Only frOk frames are replies; the others are
// dropped (and logged) by GrabPack, which then looks at the next frame.
enum class TFrameStatus : uint8_t
{
    frOk,          // a reply, decoded into the protocol's fields (it may be a refusal: see CheckNack)
    frNeedMore,    // no complete frame in the input yet
    frNotForUs,    // a complete frame that answers another request, or a controller's own request
    frBadChecksum, // the check byte or sum does not fit
    frMalformed    // bad stuffing, too short, or a header running past the frame
};

// The controller commands as one converter frame family carries them. A protocol object builds
// request frames into m_rOutData and decodes grabbed replies from a port's input buffer; it never
// touches a port or a thread, and it is used only on its converter's thread.
class TCvtProto
{
public:
    TCvtProto();
    virtual ~TCvtProto() = default;
    TCvtProto(const TCvtProto&) = delete;
    TCvtProto& operator=(const TCvtProto&) = delete;

    // Takes the first reply out of VData (the port's input buffer), dropping damaged frames and,
    // when AResponse is set, frames that do not answer the last request. Consumed bytes are removed
    // from VData; a partial frame stays there for the next call.
    virtual bool GrabPack(TByteBuffer& VData, bool AResponse) = 0;
    virtual void GetCtrInfo(uint8_t AAddress, bool AELock) = 0;
    virtual void GetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool AELock) = 0;
    virtual void GetCtrLine(uint16_t ATivrelAddr, bool AELock, uint8_t ALineN) = 0;
    virtual bool DecodeCtrLine(QString& VLine, TCvtModel ACvtModel) = 0;
    virtual void SetCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t ANewAddress) = 0;
    virtual void CheckCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock) = 0;
    virtual void CtrCmd(uint8_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount) = 0;
    virtual void CtrCmdByTivrelAddr(uint16_t ATivrelAddr, uint8_t ACmd, const uint8_t* AData, int32_t ACount) = 0;
    virtual void ReplyToCtr(const uint8_t* AData, int32_t ACount) = 0;
    virtual bool CheckNack() = 0;

    static uint16_t TivrelAddressFromSn(uint32_t ASn) { return static_cast<uint16_t>(ASn & 0xFFFF); }
    static uint16_t TivrelAddressFromCtrId(uint32_t ACtrId) { return static_cast<uint16_t>(ACtrId & 0xFFFF); }
    void CtrCmdBySn(uint32_t ASn, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
    {
        CtrCmdByTivrelAddr(TivrelAddressFromSn(ASn), ACmd, AData, ACount);
    }

    // Controller commands -------------------------------------------------------------------------
    // Each builds its request through CtrCmd (bus address) or CtrCmdByTivrelAddr; the reply is read
    // by the decoder named beside it or by CheckNack.
    void ExtAsk(uint8_t AAddress);                                            // DecodeExtAsk
    void CtrRead(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                 uint8_t ALength);                                           // the bytes read
    void CtrWrite(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                  const uint8_t* AData, uint8_t ALength);
    void OpenDoor(uint8_t AAddress, bool AExit);
    void GetCtrVersion(uint8_t AAddress);                                     // DecodeGetCtrVersion
    void GetCtrConfig(uint8_t AAddress);
    void SetCtrConfig(uint8_t AAddress, const uint8_t* AData, int32_t ASize);
    void SetEcPower(uint8_t AAddress, bool AOn);
    void GetEcState(uint8_t AAddress);                                        // DecodeGetEcState
    void SetFireMode(uint8_t AAddress, bool AOn);
    void GetFireParams(uint8_t AAddress);                                     // DecodeGetFireParams
    void SetFireParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t ALimitTemp);
    void SetSecurityMode(uint8_t AAddress, bool AOn);
    void SetAlarmMode(uint8_t AAddress, bool AOn);
    void GetSecurityParams(uint8_t AAddress);                                 // DecodeGetSecurityParams
    void SetSecurityParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t AAlarmTime);
    void GetCtrMode(uint8_t AAddress);                                        // DecodeGetCtrMode
    void SetCtrMode(uint8_t AAddress, TCtrMode ACtrMode);                     // DecodeSetCtrMode
    void StartCtrProg(uint16_t ATivrelAddr);
    void NextCtrProg(uint16_t ATivrelAddr);
    void ProgData(uint16_t ATivrelAddr, uint32_t ABlockAddr, const uint8_t* AData, uint8_t ASize);
    // ALen of -1 sends the text up to its terminating zero.
    void ProgInfoLine(uint16_t ATivrelAddr, uint8_t A, const char* AInfoLine, int32_t ALen);

    // Memory areas
    void ReadRtcParameters(uint8_t AAddress, uint8_t AReadCmd, bool AEmergencyOpen);
    void WriteClock(uint8_t AAddress, uint8_t AWriteCmd, const QDateTime& ATime, bool AStopped);
    void WriteEventAddrs(uint8_t AAddress, uint8_t AWriteCmd, uint16_t AWriteAddr, uint16_t AReadAddr);
    void SetOldEmergOpen(uint8_t AAddress, uint8_t AWriteCmd, bool AOn);
    void ReadKeyTopAddr(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN);
    void ReadLockTimes(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN);
    void WriteLockTimes(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABankN, uint16_t AOpen, uint16_t AControlClose,
                        uint16_t AControlOpen, bool ABigTime);

    // Decoders: false (outputs untouched) when the reply body is shorter than the reply needs.
    bool DecodeExtAsk(TCtrMode& VMode, uint8_t& VClockSecond, uint8_t& V12V, uint8_t& VTemperature,
                      uint8_t& VCR2032V, uint8_t& VState) const;
    bool DecodeGetCtrVersion(uint32_t& VBankSize, TCtrFlags& VCtrFlags, TPassPointType& VPassPoint) const;
    bool DecodeGetCtrMode(TCtrMode& VCtrMode, uint8_t& VActFlags) const;
    bool DecodeSetCtrMode() const { return !m_rInBody.IsEmpty(); }
    bool DecodeGetFireParams(uint8_t& VSrcFlags, uint8_t& VLimitTemp, uint8_t& VState, uint8_t& VTemperature) const;
    bool DecodeGetSecurityParams(uint8_t& VSrcFlags, uint8_t& VAlarmTime, uint8_t& VState) const;
    bool DecodeGetEcState(uint8_t& VState, uint8_t& VConfig, uint8_t& VDelaySec) const;
    bool DecodeCtrInfoByTivrelAddr(uint8_t& VModelCode, uint8_t& VAddress, uint16_t& VFwVersion, uint8_t& VInfoLines,
                                   bool& VBootMode) const;
    bool DecodeSetCtrAddressByTivrelAddr() const { return m_rInBody.Size() > 1; }
    bool DecodeReadRtcParameters(bool AWiegand, TCtrClock& VTime, bool& VClockStopped,
                                 uint16_t& VEvWrAddr, uint16_t& VEvRdAddr, TKeyNum& VLastNum,
                                 bool* VOldEmergOpen = nullptr) const;
    bool DecodeReadKeyTopAddr(uint16_t& VAddr) const;
    bool DecodeReadLockTimes(TCtrFlags ACtrFlags, uint16_t& VOpen, uint16_t& VControlClose, uint16_t& VControlOpen,
                             bool& VBigTime) const;

    // Static helpers --------------------------------------------------------------------------------
    static void RWCmdFromModelCode(uint8_t AModelCode, uint8_t& VReadCmd, uint8_t& VWriteCmd);
    static uint8_t ReadCmdFromModelCode(uint8_t AModelCode);
    static uint8_t WriteCmdFromModelCode(uint8_t AModelCode);
    static bool TryEvAddrToIdx(uint16_t AEvAddr, int32_t AMaxEvents, int32_t& VIdx);
    static int32_t EvAddrToIdxDef(uint16_t AEvAddr, int32_t ADefault);
    static bool TryKeyAddrToIdx(uint16_t AKeyAddr, int32_t ABankMaxKeys, int32_t AKeySize, int32_t& VIdx);
    static void EncodeKeyFlags(uint8_t& VFlags, TKeyType AType, bool AShortNum, bool AFunc, bool ADual);
    static bool SupportCtrOldEmergOpen(uint8_t AModelCode, uint16_t AFwVersion);
    static bool SupportCtrConfig(uint8_t AModelCode);
    static bool SupportCtrElectro(uint8_t AModelCode, uint16_t AFwVersion);
    static bool SupportLongSn(uint8_t AModelCode);
    static bool ELockFromModelCode(uint8_t AModelCode);
    static TPassPointType GetCtrPassPointFromCode(uint8_t ACode);
    static uint8_t CtrPassPointToCode(TPassPointType AType);
    static uint8_t Bin2Bcd(uint8_t A) { return uint8_t((A / 10) * 16 + A % 10); }
    static uint8_t Bcd2Bin(uint8_t A) { return uint8_t((A >> 4) * 10 + (A & 0x0F)); }
    static uint8_t EncodeCtrYear(int A) { return uint8_t(A % 100); }
    static int DecodeCtrYear(int ACtrYear, int ACurrYear);
    static void InitScanRangeAddrs(uint16_t& VBegAddr, uint16_t& VEndAddr);
    static void GetNextScanRangeAddr(int AStep, uint16_t& VBegAddr, uint16_t& VEndAddr);

    // Event records
    static TCtrEventType DecodeCtrEventType(const uint8_t* AData8, TCtrEventFormat& VFormat);
    // Sets month, day, hour, minute and second (VValid false when a field is out of range).
    struct TEventTime
    {
        int nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    };
    static void DecodeCtrEventTime(const uint8_t* AData8, TEventTime& VTime);
    static void DecodePassCtrEvent(const uint8_t* AData8, TCtrFlags ACtrFlags, TEventTime& VTime,
                                   TPassageDirection& VDirect, int8_t& VKeyBankN, int16_t& VKeyIdx);
    // Six key-number bytes as controllers store them: all 0x55 is no number; Wiegand readers store
    // the bytes most significant first.
    static void DecodeKeyNumber6(const uint8_t* AData6, bool AWiegand, TKeyNum& VKeyNum);
    static void DecodeKeyNumberCtrEvent(const uint8_t* AData8, TCtrFlags ACtrFlags, TKeyNum& VKeyNum);
    // The event of the eight raw bytes (byte 0 lowest in ACtrEvent), dated by the PC's clock.
    static TCtrEvent DecodeCtrEvent(uint64_t ACtrEvent, TCtrFlags ACtrFlags, bool AOneReader, bool AInvertReaders);

    TByteBuffer m_rTempBuf;
    TByteBuffer m_rOutData;
    uint8_t m_nInCmd = 0;
    TByteBuffer m_rInBody;
    HRESULT m_nCvtError = S_OK;
};
