/*
 * Takes apart the reply body in m_rInBody and, separately, the eight-byte event records. Each
 * reply decoder first checks the body's size and returns false with its outputs untouched if it is
 * too short, so it must run while the reply to the matching request is still in the buffer.
 * DecodeCtrEvent needs no reply: it unpacks a 64-bit value, lets DecodeCtrEventType name the
 * format and calls the decoder for that format. Key numbers from the clock reply and from events
 * both pass through DecodeKeyNumber6.
 */
#include "uCvtProto.h"

#include "foundation/uDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>

bool TCvtProto::DecodeExtAsk(TCtrMode& VMode, uint8_t& VClockSecond, uint8_t& V12V, uint8_t& VTemperature,
                             uint8_t& VCR2032V, uint8_t& VState) const
{
    if (m_rInBody.IsEmpty())
        return false;
    // The first byte tells how many status bytes follow, and so which outputs get a value; outputs
    // beyond the count stay 0. A full body has L + 1 bytes, and one of L bytes is still accepted.
    const int32_t L = m_rInBody[0];
    if (m_rInBody.Size() < L)
        return false;
    VMode = TCtrMode::cmInactive;
    VClockSecond = V12V = VTemperature = VCR2032V = VState = 0;
    // Status byte n lies at body position n; a body one short of its count gives what it holds.
    auto at = [&](int32_t n) -> uint8_t { return n < m_rInBody.Size() ? m_rInBody[n] : 0; };
    if (L >= 2) {
        VClockSecond = at(1);
        VState = at(2);
        // Bits 4 and 5 of the state hold the mode counted from 0, so a state of 0x20 gives enum
        // value 3. With a count below 2 the mode stays cmInactive.
        VMode = TCtrMode(((VState >> 4) & 3) + 1);
    }
    if (L >= 3)
        V12V = at(3);
    if (L >= 4)
        VTemperature = at(4);
    if (L >= 5)
        VCR2032V = at(5);
    return true;
}

bool TCvtProto::DecodeGetCtrVersion(uint32_t& VBankSize, TCtrFlags& VCtrFlags, TPassPointType& VPassPoint) const
{
    if (m_rInBody.Size() < 4)
        return false;
    const uint8_t b0 = m_rInBody[0], b1 = m_rInBody[1], b2 = m_rInBody[2];
    // The upper half of the first byte counts units of 8192: 0x20 gives 16384.
    VBankSize = uint32_t(b0 >> 4) * 8192;
    VCtrFlags.Clear();
    // The dual zone bit of b2 decides which half of b1 describes the reader: the lower half if it
    // is set, the upper half if not. The value 1 there means Wiegand.
    const uint8_t nibble = (b2 & 0x08) ? (b1 & 0x0F) : (b1 >> 4);
    if (nibble == 1)
        VCtrFlags.Include(TCtrFlag::ctrfWiegand);
    // The position in this array is the bit number in b2, so the order of the entries must not
    // change.
    const TCtrFlag byBit[8] = {TCtrFlag::ctrfJoin,     TCtrFlag::ctrfX2,      TCtrFlag::ctrfModes,
                               TCtrFlag::ctrfDualZone, TCtrFlag::ctrfDualCard, TCtrFlag::ctrfExtAsk,
                               TCtrFlag::ctrfAPB,      TCtrFlag::ctrfBigTime};
    for (int i = 0; i < 8; ++i)
        if (b2 & (1 << i))
            VCtrFlags.Include(byBit[i]);
    // The fifth byte is optional. If it is absent or holds an unknown code, the pass point counts
    // as a door, so pptUndef is not returned.
    VPassPoint = TPassPointType::pptDoor;
    if (m_rInBody.Size() > 4) {
        const TPassPointType ppt = GetCtrPassPointFromCode(m_rInBody[4]);
        if (ppt != TPassPointType::pptUndef)
            VPassPoint = ppt;
    }
    return true;
}

bool TCvtProto::DecodeGetCtrMode(TCtrMode& VCtrMode, uint8_t& VActFlags) const
{
    if (m_rInBody.IsEmpty())
        return false;
    // The two low bits are the mode counted from 0 and the other six are flags left in their
    // places: 0x86 gives enum value 3 and flags 0x84.
    VCtrMode = TCtrMode((m_rInBody[0] & 3) + 1);
    VActFlags = m_rInBody[0] & 0xFC;
    return true;
}

bool TCvtProto::DecodeGetFireParams(uint8_t& VSrcFlags, uint8_t& VLimitTemp, uint8_t& VState,
                                    uint8_t& VTemperature) const
{
    if (m_rInBody.Size() < 4)
        return false;
    // The reply starts with the current state and temperature, and the two settings follow, which
    // is not the order of the parameters.
    VState = m_rInBody[0];
    VTemperature = m_rInBody[1];
    VSrcFlags = m_rInBody[2];
    VLimitTemp = m_rInBody[3];
    return true;
}

bool TCvtProto::DecodeGetSecurityParams(uint8_t& VSrcFlags, uint8_t& VAlarmTime, uint8_t& VState) const
{
    if (m_rInBody.Size() < 3)
        return false;
    VState = m_rInBody[0];
    VSrcFlags = m_rInBody[1];
    VAlarmTime = m_rInBody[2];
    return true;
}

bool TCvtProto::DecodeGetEcState(uint8_t& VState, uint8_t& VConfig, uint8_t& VDelaySec) const
{
    if (m_rInBody.Size() < 3)
        return false;
    VState = m_rInBody[0];
    VConfig = m_rInBody[1];
    VDelaySec = m_rInBody[2];
    return true;
}

bool TCvtProto::DecodeCtrInfoByTivrelAddr(uint8_t& VModelCode, uint8_t& VAddress, uint16_t& VFwVersion,
                                          uint8_t& VInfoLines, bool& VBootMode) const
{
    if (m_rInBody.Size() < 6)
        return false;
    VModelCode = m_rInBody[1];
    // Low byte first. This keeps the main part of the version in the low byte, where
    // SupportCtrOldEmergOpen and SupportCtrElectro look for it.
    VFwVersion = uint16_t(m_rInBody[2] | (m_rInBody[3] << 8));
    // Byte 4 is shared: the low six bits count the info lines and bit 7 marks boot mode, so 0x85
    // means 5 lines in boot mode.
    VInfoLines = m_rInBody[4] & 0x3F;
    VBootMode = (m_rInBody[4] & 0x80) != 0;
    VAddress = m_rInBody[5];
    return true;
}

// VOldEmergOpen may be null if the caller does not need it. The flag needs the 22-byte reply;
// after a shorter one it is reported as false, which then does not mean that it was read as off.
bool TCvtProto::DecodeReadRtcParameters(bool AWiegand, TCtrClock& VTime, bool& VClockStopped, uint16_t& VEvWrAddr,
                                        uint16_t& VEvRdAddr, TKeyNum& VLastNum, bool* VOldEmergOpen) const
{
    if (m_rInBody.Size() < 18)
        return false;
    const uint8_t* b = m_rInBody.Data();
    VClockStopped = (b[0] & 0x80) != 0;
    VTime = TCtrClock();
    // Bit 7 is the stop mark and must be masked off before the packed decimal is converted: 0xC5
    // is a stopped clock at 45 seconds.
    VTime.nSecond = Bcd2Bin(b[0] & 0x7F);
    VTime.nMinute = Bcd2Bin(b[1]);
    VTime.nHour = Bcd2Bin(b[2]);
    VTime.nDayOfWeek = b[3];
    VTime.nDay = Bcd2Bin(b[4]);
    VTime.nMonth = Bcd2Bin(b[5]);
    // The controller stores two digits of the year, and the century is chosen by this computer's
    // own date.
    VTime.nYear = DecodeCtrYear(Bcd2Bin(b[6]), QDate::currentDate().year());
    VEvWrAddr = uint16_t((b[8] << 8) | b[9]);
    VEvRdAddr = uint16_t((b[10] << 8) | b[11]);
    DecodeKeyNumber6(b + 12, AWiegand, VLastNum);
    if (VOldEmergOpen)
        *VOldEmergOpen = m_rInBody.Size() >= 22 && b[21] == CtrMem::EmergOpenOn;
    return true;
}

bool TCvtProto::DecodeReadKeyTopAddr(uint16_t& VAddr) const
{
    if (m_rInBody.Size() < 2)
        return false;
    VAddr = uint16_t((m_rInBody[0] << 8) | m_rInBody[1]);
    return true;
}

bool TCvtProto::DecodeReadLockTimes(TCtrFlags ACtrFlags, uint16_t& VOpen, uint16_t& VControlClose,
                                    uint16_t& VControlOpen, bool& VBigTime) const
{
    if (m_rInBody.Size() < 8)
        return false;
    const uint8_t* b = m_rInBody.Data();
    // The long form needs both the controller's flag and a matching checksum. A controller with
    // the flag may still hold times in the short form, and these are then read as single bytes.
    // VBigTime can be passed back to WriteLockTimes to keep the format.
    VBigTime = ACtrFlags.Contains(TCtrFlag::ctrfBigTime) && b[7] == Crc8Dallas(b);
    if (VBigTime) {
        VOpen = uint16_t(b[0] | (b[1] << 8));
        VControlClose = uint16_t(b[2] | (b[3] << 8));
        VControlOpen = uint16_t(b[4] | (b[5] << 8));
    } else {
        VOpen = b[0];
        VControlClose = b[1];
        VControlOpen = b[2];
    }
    return true;
}

void TCvtProto::DecodeKeyNumber6(const uint8_t* AData6, bool AWiegand, TKeyNum& VKeyNum)
{
    // Six bytes of 0x55 stand for no key and give an empty TKeyNum. AData6 must point to at least
    // six readable bytes.
    if (std::all_of(AData6, AData6 + 6, [](uint8_t b) { return b == 0x55; })) {
        VKeyNum = TKeyNum();
        return;
    }
    // Wiegand numbers are stored in the opposite byte order, so 01 02 03 04 05 06 is passed on as
    // 06 05 04 03 02 01.
    if (AWiegand) {
        uint8_t reversed[6];
        for (int i = 0; i < 6; ++i)
            reversed[i] = AData6[5 - i];
        VKeyNum = TKeyNum();
        VKeyNum.SetData(reversed, 6);
    } else {
        VKeyNum.SetData(AData6, 6);
    }
}

namespace {

// Event records carry no year: the event is put into the current year, or into the year before
// when its date moved back one month is still later than today. An impossible date gives 0; an
// impossible time gives the date alone.
TDateTime DateEvent(const TCvtProto::TEventTime& t)
{
    const QDate today = DateTimeToQDateTime(Now()).date();
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(today.year(), t.nMonth, t.nDay, date))
        return 0;
    if (!TryEncodeTime(t.nHour, t.nMinute, t.nSecond, 0, time))
        return date;
    QDate d(today.year(), t.nMonth, t.nDay);
    // On 10 January an event of 20 December, moved back to 20 November of the current year, is
    // still ahead and so goes to the previous year. One dated 5 February moves back to 5 January
    // and keeps the current year, which leaves about a month for a controller clock that runs
    // ahead.
    if (d.addMonths(-1) > today)
        d = d.addMonths(-12);
    // Built from d and not from date, because date still holds the unshifted year.
    return QDateTimeToDateTime(QDateTime(d, QTime(0, 0))) + time;
}

} // namespace

TCtrEvent TCvtProto::DecodeCtrEvent(uint64_t ACtrEvent, TCtrFlags ACtrFlags, bool AOneReader, bool AInvertReaders)
{
    TCtrEvent ev;
    // The lowest byte of the value is byte 0 of the record, so a value ending in 0x15 has event
    // code 21.
    for (int i = 0; i < 8; ++i)
        ev.m_aRaw[size_t(i)] = uint8_t(ACtrEvent >> (8 * i));
    const uint8_t* raw = ev.m_aRaw.data();
    TCtrEventFormat format = TCtrEventFormat::cefUndef;
    ev.m_nEvType = DecodeCtrEventType(raw, format);
    TEventTime time;
    switch (format) {
    case TCtrEventFormat::cefPass: {
        TPassageDirection direct = TPassageDirection::pdUndef;
        DecodePassCtrEvent(raw, ACtrFlags, time, direct, ev.m_nKeyBankN, ev.m_nKeyIdx);
        // With one reader the direction is set to in whatever the record says. With inverted
        // readers it is swapped for key events alone, as button and other events do not come from
        // a reader. The bank number was already taken from the recorded direction and is not
        // changed by either setting.
        if (AOneReader) {
            direct = TPassageDirection::pdIn;
        } else if (AInvertReaders &&
                   (ev.m_nEvType == TCtrEventType::ceKeyNotFound || ev.m_nEvType == TCtrEventType::ceKeyOpen ||
                    ev.m_nEvType == TCtrEventType::ceKeyAccess || ev.m_nEvType == TCtrEventType::ceKeyDoorBlock)) {
            direct = direct == TPassageDirection::pdIn ? TPassageDirection::pdOut : TPassageDirection::pdIn;
        }
        ev.SetDirect(direct);
        break;
    }
    case TCtrEventFormat::cefPower:
    case TCtrEventFormat::cefECState:
    case TCtrEventFormat::cefCtrMode:
    case TCtrEventFormat::cefFireState:
    case TCtrEventFormat::cefSecurityState:
    case TCtrEventFormat::cefHotel:
        DecodeCtrEventTime(raw, time);
        break;
    case TCtrEventFormat::cefKeyNumber:
        DecodeKeyNumberCtrEvent(raw, ACtrFlags, ev.m_rKey.m_rKeyNum);
        // The empty number that six bytes of 0x55 produce leaves the key disabled.
        ev.m_rKey.m_fEnabled = ev.m_rKey.m_rKeyNum.nLen != 0;
        ev.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        break;
    case TCtrEventFormat::cefUndef:
        break;
    }
    // Formats without a time, such as the key number, do not fill this structure, and a zero month
    // could not form a date. The event's date then keeps its initial value.
    if (time.nMonth != 0)
        ev.m_dtDateTime = DateEvent(time);
    return ev;
}
