/*
 * Builds the request bodies for controller commands and passes them to CtrCmd, or to
 * CtrCmdByTivrelAddr for the programming commands. Memory access goes through CtrRead and
 * CtrWrite, and the clock, event address, key top and lock time methods are thin layers that
 * choose bank, area, offset and length for them. Bodies of varying length are put together in the
 * shared m_rTempBuf, which the next such call overwrites. The methods return nothing; replies are
 * taken apart by the Decode methods that read m_rInBody.
 */
#include "uCvtProto.h"

#include "foundation/uKeyNum.h"

#include <cstring>

namespace {

// Several codes serve for both asking and setting: with OpConfig, OpFireParams, OpSecurityParams
// and OpCtrMode an empty body asks for the values and a filled one sets them.
constexpr uint8_t OpExtAsk = 1;
constexpr uint8_t OpOpenDoor = 7;
constexpr uint8_t OpGetVersion = 9;
constexpr uint8_t OpConfig = 13;
constexpr uint8_t OpEcPower = 16;
constexpr uint8_t OpEcState = 17;
constexpr uint8_t OpFireMode = 18;
constexpr uint8_t OpFireParams = 19;
constexpr uint8_t OpSecurityMode = 20;
constexpr uint8_t OpSecurityParams = 21;
constexpr uint8_t OpCtrMode = 22;
constexpr uint8_t OpProg = 254;

} // namespace

void TCvtProto::ExtAsk(uint8_t AAddress)
{
    CtrCmd(AAddress, OpExtAsk, nullptr, 0);
}

// AReadCmd depends on the model and is what ReadCmdFromModelCode returns. The length stands before
// the offset, and the offset goes high byte first: 0x0102 is sent as 01 02.
void TCvtProto::CtrRead(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                        uint8_t ALength)
{
    const uint8_t request[5] = {ABank, AArea, ALength, uint8_t(AOffset >> 8), uint8_t(AOffset)};
    m_rTempBuf.SetData(request, 5);
    CtrCmd(AAddress, AReadCmd, m_rTempBuf.Data(), m_rTempBuf.Size());
}

// Sends the same five-byte head as CtrRead, then the data. The length byte counts the data alone,
// so a clock write of 7 bytes has a body of 12. AData must not point into m_rTempBuf, since the
// head is stored there before the data is read.
void TCvtProto::CtrWrite(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                         const uint8_t* AData, uint8_t ALength)
{
    const uint8_t request[5] = {ABank, AArea, ALength, uint8_t(AOffset >> 8), uint8_t(AOffset)};
    m_rTempBuf.SetData(request, 5);
    m_rTempBuf.Append(AData, ALength);
    CtrCmd(AAddress, AWriteCmd, m_rTempBuf.Data(), m_rTempBuf.Size());
}

void TCvtProto::OpenDoor(uint8_t AAddress, bool AExit)
{
    const uint8_t data = AExit ? 1 : 0;
    CtrCmd(AAddress, OpOpenDoor, &data, 1);
}

void TCvtProto::GetCtrVersion(uint8_t AAddress)
{
    CtrCmd(AAddress, OpGetVersion, nullptr, 0);
}

void TCvtProto::GetCtrConfig(uint8_t AAddress)
{
    CtrCmd(AAddress, OpConfig, nullptr, 0);
}

// ASize must be above 0 for this to set anything, because an empty body under the same code is the
// request GetCtrConfig sends.
void TCvtProto::SetCtrConfig(uint8_t AAddress, const uint8_t* AData, int32_t ASize)
{
    CtrCmd(AAddress, OpConfig, AData, ASize);
}

void TCvtProto::SetEcPower(uint8_t AAddress, bool AOn)
{
    const uint8_t data = AOn ? 1 : 0;
    CtrCmd(AAddress, OpEcPower, &data, 1);
}

void TCvtProto::GetEcState(uint8_t AAddress)
{
    CtrCmd(AAddress, OpEcState, nullptr, 0);
}

void TCvtProto::SetFireMode(uint8_t AAddress, bool AOn)
{
    const uint8_t data = AOn ? 1 : 0;
    CtrCmd(AAddress, OpFireMode, &data, 1);
}

void TCvtProto::GetFireParams(uint8_t AAddress)
{
    CtrCmd(AAddress, OpFireParams, nullptr, 0);
}

// The two settings go out in the order in which DecodeGetFireParams finds them at bytes 2 and 3 of
// the reply, after the state and the temperature.
void TCvtProto::SetFireParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t ALimitTemp)
{
    const uint8_t data[2] = {ASrcFlags, ALimitTemp};
    CtrCmd(AAddress, OpFireParams, data, 2);
}

void TCvtProto::SetSecurityMode(uint8_t AAddress, bool AOn)
{
    const uint8_t data = AOn ? 1 : 0;
    CtrCmd(AAddress, OpSecurityMode, &data, 1);
}

// Shares its code with SetSecurityMode, and the value tells them apart: 0 and 1 switch the
// security mode, 2 and 3 the alarm.
void TCvtProto::SetAlarmMode(uint8_t AAddress, bool AOn)
{
    const uint8_t data = AOn ? 3 : 2;
    CtrCmd(AAddress, OpSecurityMode, &data, 1);
}

void TCvtProto::GetSecurityParams(uint8_t AAddress)
{
    CtrCmd(AAddress, OpSecurityParams, nullptr, 0);
}

// DecodeGetSecurityParams reads these two values back from bytes 1 and 2, behind the state byte.
void TCvtProto::SetSecurityParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t AAlarmTime)
{
    const uint8_t data[2] = {ASrcFlags, AAlarmTime};
    CtrCmd(AAddress, OpSecurityParams, data, 2);
}

void TCvtProto::GetCtrMode(uint8_t AAddress)
{
    CtrCmd(AAddress, OpCtrMode, nullptr, 0);
}

void TCvtProto::SetCtrMode(uint8_t AAddress, TCtrMode ACtrMode)
{
    // The controller counts modes from 0 and the enum from 1, so enum value 2 is sent as 1 and
    // DecodeGetCtrMode adds the one again. ACtrMode must be at least 1, since 0 would wrap to 255.
    const uint8_t data = uint8_t(uint8_t(ACtrMode) - 1);
    CtrCmd(AAddress, OpCtrMode, &data, 1);
}

// All four programming commands share OpProg, and the start of the body tells them apart: the text
// PROG or NEXT, or a first byte of 1 for data and 2 for an info line. The length 4 leaves out the
// string's terminating zero.
void TCvtProto::StartCtrProg(uint16_t ATivrelAddr)
{
    CtrCmdByTivrelAddr(ATivrelAddr, OpProg, reinterpret_cast<const uint8_t*>("PROG"), 4);
}

void TCvtProto::NextCtrProg(uint16_t ATivrelAddr)
{
    CtrCmdByTivrelAddr(ATivrelAddr, OpProg, reinterpret_cast<const uint8_t*>("NEXT"), 4);
}

void TCvtProto::ProgData(uint16_t ATivrelAddr, uint32_t ABlockAddr, const uint8_t* AData, uint8_t ASize)
{
    // The block address goes out as 24 bits, low byte first, the reverse of the offsets in
    // CtrRead: 0x012345 becomes 45 23 01. Bits above the 24th are dropped.
    const uint8_t head[5] = {0x01, uint8_t(ABlockAddr), uint8_t(ABlockAddr >> 8), uint8_t(ABlockAddr >> 16), ASize};
    m_rTempBuf.SetData(head, 5);
    m_rTempBuf.Append(AData, ASize);
    CtrCmdByTivrelAddr(ATivrelAddr, OpProg, m_rTempBuf.Data(), m_rTempBuf.Size());
}

// A negative ALen means the line ends with a zero byte and is measured here; otherwise exactly
// ALen bytes are sent and no terminator is needed. The head holds no length, so the line's end is
// known just from the size of the body.
void TCvtProto::ProgInfoLine(uint16_t ATivrelAddr, uint8_t A, const char* AInfoLine, int32_t ALen)
{
    const int32_t nLen = ALen < 0 ? int32_t(std::strlen(AInfoLine)) : ALen;
    const uint8_t head[2] = {0x02, A};
    m_rTempBuf.SetData(head, 2);
    m_rTempBuf.Append(AInfoLine, nLen);
    CtrCmdByTivrelAddr(ATivrelAddr, OpProg, m_rTempBuf.Data(), m_rTempBuf.Size());
}

void TCvtProto::ReadRtcParameters(uint8_t AAddress, uint8_t AReadCmd, bool AEmergencyOpen)
{
    // The first 18 bytes hold the clock, the event addresses and the last key number. The four
    // extra bytes are needed for the emergency opening flag, which DecodeReadRtcParameters takes
    // from byte 21.
    CtrRead(AAddress, AReadCmd, 0, CtrMem::AreaClock, 0, AEmergencyOpen ? 22 : 18);
}

// Writes the date and time fields of ATime as they stand, with no change of time zone. The byte
// order is the one DecodeReadRtcParameters expects.
void TCvtProto::WriteClock(uint8_t AAddress, uint8_t AWriteCmd, const QDateTime& ATime, bool AStopped)
{
    const QDate d = ATime.date();
    const QTime t = ATime.time();
    // The controller counts Monday 1 .. Sunday 7, as QDate does.
    const uint8_t data[7] = {uint8_t(Bin2Bcd(uint8_t(t.second())) | (AStopped ? 0x80 : 0)),
                             Bin2Bcd(uint8_t(t.minute())),
                             Bin2Bcd(uint8_t(t.hour())),
                             Bin2Bcd(uint8_t(d.dayOfWeek())),
                             Bin2Bcd(uint8_t(d.day())),
                             Bin2Bcd(uint8_t(d.month())),
                             Bin2Bcd(EncodeCtrYear(d.year()))};
    CtrWrite(AAddress, AWriteCmd, 0, CtrMem::AreaClock, 0, data, 7);
}

// Both addresses go out high byte first, the write address ahead of the read address, and both are
// replaced in one write. To change one of them, the caller has to pass the current value of the
// other.
void TCvtProto::WriteEventAddrs(uint8_t AAddress, uint8_t AWriteCmd, uint16_t AWriteAddr, uint16_t AReadAddr)
{
    const uint8_t data[4] = {uint8_t(AWriteAddr >> 8), uint8_t(AWriteAddr), uint8_t(AReadAddr >> 8),
                             uint8_t(AReadAddr)};
    CtrWrite(AAddress, AWriteCmd, 0, CtrMem::AreaClock, CtrMem::EventAddrsOffset, data, 4);
}

// Off is written as 0, but the decoder treats any byte other than EmergOpenOn as off.
// SupportCtrOldEmergOpen tells which models and versions have this setting.
void TCvtProto::SetOldEmergOpen(uint8_t AAddress, uint8_t AWriteCmd, bool AOn)
{
    const uint8_t data = AOn ? CtrMem::EmergOpenOn : 0x00;
    CtrWrite(AAddress, AWriteCmd, 0, CtrMem::AreaClock, CtrMem::EmergOpenOffset, &data, 1);
}

void TCvtProto::ReadKeyTopAddr(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN)
{
    CtrRead(AAddress, AReadCmd, ABankN, CtrMem::AreaBank, CtrMem::KeyTopOffset, 2);
}

void TCvtProto::ReadLockTimes(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN)
{
    // Eight bytes are read whichever format is stored, because the checksum that tells the two
    // formats apart is in the last one.
    CtrRead(AAddress, AReadCmd, ABankN, CtrMem::AreaBank, CtrMem::LockTimesOffset, 8);
}

// ABigTime selects 16-bit times with a marker and a checksum; otherwise each time is one byte and
// the rest stays zero. In the short form the times must not exceed 255, as their upper byte is
// dropped.
void TCvtProto::WriteLockTimes(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABankN, uint16_t AOpen,
                               uint16_t AControlClose, uint16_t AControlOpen, bool ABigTime)
{
    uint8_t data[8] = {};
    if (ABigTime) {
        const uint16_t times[3] = {AOpen, AControlClose, AControlOpen};
        for (int i = 0; i < 3; ++i) {
            // Low byte first, so 300 (0x012C) is stored as 2C 01.
            data[i * 2] = uint8_t(times[i]);
            data[i * 2 + 1] = uint8_t(times[i] >> 8);
        }
        data[6] = 0x55;
        // The checksum is computed last because it depends on the bytes set before it.
        // DecodeReadLockTimes compares it to recognise the long form.
        data[7] = Crc8Dallas(data);
    } else {
        data[0] = uint8_t(AOpen);
        data[1] = uint8_t(AControlClose);
        data[2] = uint8_t(AControlOpen);
    }
    CtrWrite(AAddress, AWriteCmd, ABankN, CtrMem::AreaBank, CtrMem::LockTimesOffset, data, 8);
}
