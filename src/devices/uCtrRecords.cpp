/*
 * Converts keys, time zones, power control and anti-passback settings to and from the fixed-size
 * byte records a controller stores, and turns some of their fields into text for display. The
 * functions keep no state and work on buffers supplied by the caller, which must have the full
 * record size. Encoders and decoders come in pairs that must agree byte for byte, so a change in
 * one needs the matching change in the other. Decoders reset their target object first, so fields
 * the record does not hold end up with default values.
 */
#include "devices/uCtrRecords.h"

#include "devices/uCvtProto.h"
#include "foundation/uFormat.h"
#include "foundation/uKeyNum.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits of the flag byte in an 8-byte key record. Dual, type and short together cover 0x3C, the
// part EncodeCtrKey rebuilds; the remaining bits, kFlagFunc among them, pass through from
// m_nKeyFlags.
constexpr uint8_t kFlagFunc = 0x02;
constexpr uint8_t kFlagDual = 0x04;
constexpr uint8_t kFlagTypeMask = 0x18;
constexpr uint8_t kFlagShort = 0x20;

bool AllBytes(const uint8_t* AData, int ACount, uint8_t AValue)
{
    return std::all_of(AData, AData + ACount, [AValue](uint8_t b) { return b == AValue; });
}

// Fills five bytes: the day mask, then begin and end as BCD, so 9:30 is stored as 0x09 0x30. A
// zero day mask is what DecodeZoneTimes takes for a disabled zone, so an enabled zone without days
// reads back as disabled.
void EncodeZoneTimes(const TCtrTimeZone& AZone, uint8_t* VData)
{
    if (!AZone.m_fEnabled) {
        std::memset(VData, 0, 5);
        return;
    }
    VData[0] = AZone.m_nDows;
    VData[1] = TCvtProto::Bin2Bcd(uint8_t(AZone.m_nBegHour));
    VData[2] = TCvtProto::Bin2Bcd(uint8_t(AZone.m_nBegMin));
    VData[3] = TCvtProto::Bin2Bcd(uint8_t(AZone.m_nEndHour));
    VData[4] = TCvtProto::Bin2Bcd(uint8_t(AZone.m_nEndMin));
}

void DecodeZoneTimes(const uint8_t* AData, TCtrTimeZone& VZone)
{
    // This also resets the sync fields, so decode into a scratch zone and not into one that is
    // being tracked.
    VZone = TCtrTimeZone();
    VZone.m_fEnabled = AData[0] != 0;
    VZone.m_nDows = AData[0];
    VZone.m_nBegHour = TCvtProto::Bcd2Bin(AData[1]);
    VZone.m_nBegMin = TCvtProto::Bcd2Bin(AData[2]);
    VZone.m_nEndHour = TCvtProto::Bcd2Bin(AData[3]);
    VZone.m_nEndMin = TCvtProto::Bcd2Bin(AData[4]);
}

} // namespace

// Rotates the four values by one: type 1 gives code 0, and type 0 wraps round to code 3.
// KeyCodeToType turns them back.
uint8_t KeyTypeToCode(TKeyType AType)
{
    return uint8_t((uint8_t(AType) + 3) % 4);
}

TKeyType KeyCodeToType(uint8_t ACode)
{
    return TKeyType((ACode + 1) % 4);
}

// Writes a 4-byte or an 8-byte record. The short form holds three number bytes and the access
// mask, so the key type and flags are not stored in it. AWiegand reverses the byte order of the
// number.
void EncodeCtrKey(const TCtrKey& AKey, int AKeySize, bool AWiegand, uint8_t* VData)
{
    if (!AKey.m_fEnabled) {
        std::memset(VData, CtrRec::EmptyKeyByte, size_t(AKeySize));
        return;
    }
    const TKeyNum& n = AKey.m_rKeyNum;
    if (AKeySize == 4) {
        for (int i = 0; i < 3; ++i)
            VData[i] = AWiegand ? n.aDallas[2 - i] : n.aDallas[i];
        VData[3] = AKey.m_nAccess;
        return;
    }
    std::memset(VData, 0, 6);
    // A dual number fills all six bytes in reverse. A single one occupies bytes 3 to 5, leaving
    // the first three at zero.
    if (AWiegand) {
        if (n.IsDual())
            for (int i = 0; i < 3; ++i)
                VData[i] = n.aDallas[5 - i];
        for (int i = 0; i < 3; ++i)
            VData[3 + i] = n.aDallas[2 - i];
    } else {
        // The limit keeps an odd length from running into the flag and access bytes.
        std::memcpy(VData, n.aDallas, size_t(std::clamp<int>(n.nLen, 0, 6)));
    }
    // Clears the dual, type and short bits so that stale ones in m_nKeyFlags cannot contradict the
    // number and type being written.
    uint8_t nFlags = AKey.m_nKeyFlags & uint8_t(~0x3C);
    if (n.IsDual())
        nFlags |= kFlagDual;
    else if (n.nLen == 3 && !AWiegand)
        nFlags |= kFlagShort;
    nFlags |= uint8_t(KeyTypeToCode(AKey.m_nKeyType) << 3);
    VData[6] = nFlags;
    VData[7] = AKey.m_nAccess;
}

void DecodeCtrKey(const uint8_t* AData, int AKeySize, bool AWiegand, TCtrKey& VKey)
{
    VKey = TCtrKey();
    if (AllBytes(AData, AKeySize, CtrRec::EmptyKeyByte))
        return;
    VKey.m_fEnabled = true;
    TKeyNum& n = VKey.m_rKeyNum;
    if (AKeySize == 4) {
        n.nLen = 3;
        for (int i = 0; i < 3; ++i)
            n.aDallas[i] = AWiegand ? AData[2 - i] : AData[i];
        // The 4-byte record has no room for a type, so each key read from it counts as a simple
        // one.
        VKey.m_nKeyType = TKeyType::ktSimple;
        VKey.m_nKeyFlags = kFlagShort;
        VKey.m_nAccess = AData[3];
        return;
    }
    n.nLen = 6;
    // Undoes the encoder's reversal: byte 5 returns to position 0, so a single number is back in
    // the first three places.
    for (int i = 0; i < 6; ++i)
        n.aDallas[i] = AWiegand ? AData[5 - i] : AData[i];
    const uint8_t nFlags = AData[6];
    VKey.m_nKeyFlags = nFlags;
    // Dual takes precedence over short. With neither flag and no Wiegand order, the length stays
    // 6.
    if ((nFlags & kFlagDual) != 0)
        n.SetDual(true);
    else if (AWiegand || (nFlags & kFlagShort) != 0)
        n.SetLength(3);
    VKey.m_nKeyType = KeyCodeToType(uint8_t((nFlags & kFlagTypeMask) >> 3));
    VKey.m_nAccess = AData[7];
}

void EncodeTimeZone(const TCtrTimeZone& AZone, uint8_t* VData8)
{
    std::memset(VData8, 0, 8);
    if (!AZone.m_fEnabled)
        return;
    EncodeZoneTimes(AZone, VData8);
    const auto nMode = uint8_t(AZone.m_nMode);
    // Modes above cmNormal are stored less one. cmNormal and anything below become 0, which
    // DecodeTimeZone reads as cmInactive.
    VData8[5] = nMode > uint8_t(TCtrMode::cmNormal) ? uint8_t(nMode - 1) : 0;
}

void DecodeTimeZone(const uint8_t* AData8, TCtrTimeZone& VZone)
{
    DecodeZoneTimes(AData8, VZone);
    VZone.m_nMode = AData8[5] >= 1 && AData8[5] <= 3 ? TCtrMode(AData8[5] + 1) : TCtrMode::cmInactive;
}

// Unlike EncodeTimeZone, a disabled zone clears only its five time bytes here; configuration and
// delay are still stored. The checksum comes last because those bytes must be in place first.
void EncodeEcRecord(const TCtrTimeZone& AZone, uint8_t AConfig, uint8_t ADelay, uint8_t* VData8)
{
    EncodeZoneTimes(AZone, VData8);
    VData8[5] = AConfig;
    VData8[6] = ADelay;
    VData8[7] = Crc8Dallas(VData8);
}

void DecodeEcRecord(const uint8_t* AData8, TCtrTimeZone& VZone, uint8_t& VConfig, uint8_t& VDelay)
{
    DecodeZoneTimes(AData8, VZone);
    // A wrong checksum discards only configuration and delay. The zone's times are decoded in
    // either case.
    const bool fValid = Crc8Dallas(AData8) == AData8[7];
    VConfig = fValid ? AData8[5] : 0;
    VDelay = fValid ? AData8[6] : 0;
}

void EncodeApbTime(const TApbTimeConfig& AConfig, uint8_t* VData8)
{
    if (!AConfig.m_fEnabled) {
        std::memset(VData8, CtrRec::ApbDisabledByte, 8);
        return;
    }
    std::memset(VData8, 0, 8);
    // Low byte first: 300 minutes is 0x012C and is stored as 0x2C 0x01.
    VData8[0] = uint8_t(AConfig.m_nMinutes & 0xFF);
    VData8[1] = uint8_t(AConfig.m_nMinutes >> 8);
    VData8[7] = Crc8Dallas(VData8);
}

void DecodeApbTime(const uint8_t* AData8, TApbTimeConfig& VConfig)
{
    VConfig = TApbTimeConfig();
    // The checksum alone decides whether the setting is enabled. The minutes are filled in
    // regardless, so check m_fEnabled before using them.
    VConfig.m_fEnabled = Crc8Dallas(AData8) == AData8[7];
    VConfig.m_nMinutes = uint16_t(AData8[0] | (AData8[1] << 8));
}

// Divides by 100 and drops the remainder, so 250 gives 2. Values from 1 to 99 are raised to 1, as
// they would otherwise turn into zero, and large ones stop at 65535.
uint16_t LockTimeToCtr(uint32_t AValue)
{
    if (AValue > 0 && AValue < 100)
        return 1;
    return uint16_t(std::min<uint32_t>(AValue / 100, 0xFFFF));
}

// Bit 0 stands for the digit 1, so 0x1F gives "12345--". Bit 7 has no digit of its own and matters
// only for the value 255.
QString AccessToStr(uint8_t AAccess)
{
    if (AAccess == 0)
        return QStringLiteral("never");
    if (AAccess == 255)
        return QStringLiteral("ever");
    QString s = QStringLiteral("1234567");
    for (int i = 0; i < 7; ++i)
        if ((AAccess & (1 << i)) == 0)
            s[i] = QLatin1Char('-');
    return s;
}

// Shows the whole byte in hex and then letters for the known bits: 0x24 gives "0x24 {DS}". The
// type bits get no letter.
QString KeyFlagsToStr(uint8_t AFlags)
{
    QString s = Format(QStringLiteral("0x%.2X"), {AFlags});
    if ((AFlags & (kFlagFunc | kFlagDual | kFlagShort)) != 0) {
        s += QStringLiteral(" {");
        if ((AFlags & kFlagFunc) != 0)
            s += QLatin1Char('F');
        if ((AFlags & kFlagDual) != 0)
            s += QLatin1Char('D');
        if ((AFlags & kFlagShort) != 0)
            s += QLatin1Char('S');
        s += QLatin1Char('}');
    }
    return s;
}

// Bit 0 is the first letter, Monday, so 0x60 gives "-----ss" for the weekend.
QString DowsToStr(uint8_t ADows)
{
    QString s = QStringLiteral("mtwtfss");
    for (int i = 0; i < 7; ++i)
        if ((ADows & (1 << i)) == 0)
            s[i] = QLatin1Char('-');
    return s;
}

QString KeyTypeLetter(TKeyType AType)
{
    switch (AType) {
    case TKeyType::ktSimple:
        return QStringLiteral("S");
    case TKeyType::ktBlocking:
        return QStringLiteral("B");
    case TKeyType::ktMaster:
        return QStringLiteral("M");
    default:
        return QString();
    }
}
