/*
 * Translates between controller codes, memory addresses and event bytes and the typed values the
 * rest of the class uses. The model-code tests come first: they pick the read and write commands,
 * which CtrRead and CtrWrite take as arguments, and tell which features a model has. For an event,
 * DecodeCtrEventType names the record's format, and that format decides which of the other event
 * decoders fits its remaining bytes. The functions here keep no state; results go back through the
 * return value or reference parameters.
 */
#include "uCvtProto.h"

#include <algorithm>

// Models 0x01 and 0x21 use the pair 4/5, any other code, known or not, the pair 2/3. The two
// single-value wrappers below call this, so the pair is decided in one place.
void TCvtProto::RWCmdFromModelCode(uint8_t AModelCode, uint8_t& VReadCmd, uint8_t& VWriteCmd)
{
    const bool bAlt = AModelCode == 0x01 || AModelCode == 0x21;
    VReadCmd = bAlt ? 4 : 2;
    VWriteCmd = bAlt ? 5 : 3;
}

uint8_t TCvtProto::ReadCmdFromModelCode(uint8_t AModelCode)
{
    uint8_t r = 0, w = 0;
    RWCmdFromModelCode(AModelCode, r, w);
    return r;
}

uint8_t TCvtProto::WriteCmdFromModelCode(uint8_t AModelCode)
{
    uint8_t r = 0, w = 0;
    RWCmdFromModelCode(AModelCode, r, w);
    return w;
}

// The address must be a whole multiple of the event size; otherwise VIdx keeps its old value. The
// unnamed middle parameter has no effect on the result.
bool TCvtProto::TryEvAddrToIdx(uint16_t AEvAddr, int32_t, int32_t& VIdx)
{
    if (AEvAddr % CtrMem::EventSize != 0)
        return false;
    VIdx = AEvAddr / CtrMem::EventSize;
    return true;
}

int32_t TCvtProto::EvAddrToIdxDef(uint16_t AEvAddr, int32_t ADefault)
{
    return AEvAddr % CtrMem::EventSize == 0 ? AEvAddr / CtrMem::EventSize : ADefault;
}

// Address 0 gives ABankMaxKeys, the index just past the last key, so callers must accept that
// value as well as 0 .. ABankMaxKeys - 1. A nonzero index is not checked against ABankMaxKeys.
bool TCvtProto::TryKeyAddrToIdx(uint16_t AKeyAddr, int32_t ABankMaxKeys, int32_t AKeySize, int32_t& VIdx)
{
    if (AKeyAddr == 0) {
        VIdx = ABankMaxKeys;
        return true;
    }
    // The order of the tests matters: the offset check keeps the difference from going negative,
    // and AKeySize <= 0 must be ruled out before the remainder is taken, or a zero size would
    // divide by zero.
    if (AKeyAddr < CtrMem::KeysOffset || AKeySize <= 0 || (AKeyAddr - CtrMem::KeysOffset) % AKeySize != 0)
        return false;
    VIdx = (AKeyAddr - CtrMem::KeysOffset) / AKeySize;
    return true;
}

void TCvtProto::EncodeKeyFlags(uint8_t& VFlags, TKeyType AType, bool AShortNum, bool AFunc, bool ADual)
{
    // Turns the enum values 1, 2, 3, 0 into the codes 0, 1, 2, 3, which fit the two bits 3 and 4.
    const uint8_t typeCode = uint8_t((uint8_t(AType) + 3) % 4);
    // The mask 0xC1 keeps bits 0, 6 and 7 as the caller had them and clears bits 1 to 5 for the
    // new values. With VFlags 0xFF, type value 2 and a short number alone, the result is 0xC1 |
    // 0x08 | 0x20 = 0xE9.
    VFlags = uint8_t((VFlags & 0xC1) | (typeCode << 3) | (AShortNum ? 0x20 : 0) | (AFunc ? 0x02 : 0) |
                     (ADual ? 0x04 : 0));
}

bool TCvtProto::SupportCtrOldEmergOpen(uint8_t AModelCode, uint16_t AFwVersion)
{
    // The low byte of the version is the more significant part here. 0x0502 splits into lo 2 and
    // hi 5 and passes, 0x0402 fails, and 0x0003 passes because lo is above 2.
    const uint8_t lo = uint8_t(AFwVersion), hi = uint8_t(AFwVersion >> 8);
    return (AModelCode == 0x24 || AModelCode == 0x25) && (lo > 2 || (lo == 2 && hi >= 5));
}

bool TCvtProto::SupportCtrConfig(uint8_t AModelCode)
{
    static constexpr uint8_t codes[] = {0x25, 0x28, 0x29, 0x2C, 0x2D, 0x2F};
    return std::find(std::begin(codes), std::end(codes), AModelCode) != std::end(codes);
}

bool TCvtProto::SupportCtrElectro(uint8_t AModelCode, uint16_t AFwVersion)
{
    return AModelCode == 0x24 && uint8_t(AFwVersion) == 3;
}

bool TCvtProto::SupportLongSn(uint8_t AModelCode)
{
    static constexpr uint8_t codes[] = {0x11, 0x19, 0x1C, 0x1E, 0x28, 0x29, 0x2C, 0x2D, 0x2E};
    return std::find(std::begin(codes), std::end(codes), AModelCode) != std::end(codes);
}

bool TCvtProto::ELockFromModelCode(uint8_t AModelCode)
{
    return AModelCode == 0x30 || AModelCode == 0x31;
}

namespace {

struct TPassPointCode
{
    uint8_t nCode;
    TPassPointType nType;
};

// Serves both directions of the lookup, so each code and each type must stand here once; with a
// duplicate the first entry would win.
constexpr TPassPointCode PassPointCodes[] = {
    {0x01, TPassPointType::pptDoor},           {0x02, TPassPointType::pptTurnstile},
    {0x03, TPassPointType::pptGateway},        {0x04, TPassPointType::pptBarrier},
    {0x11, TPassPointType::pptEMagnetic},      {0x12, TPassPointType::pptEMechanical},
    {0x13, TPassPointType::pptTurnstile2},     {0x14, TPassPointType::pptMotorTwoRelays},
    {0x15, TPassPointType::pptMotorOneRelays}, {0x16, TPassPointType::pptElectroControl},
    {0x17, TPassPointType::pptAutoControl},
};

} // namespace

TPassPointType TCvtProto::GetCtrPassPointFromCode(uint8_t ACode)
{
    for (const TPassPointCode& c : PassPointCodes)
        if (c.nCode == ACode)
            return c.nType;
    return TPassPointType::pptUndef;
}

// A type that is not in the table, pptUndef included, gives 1, the code of pptDoor. A round trip
// through both functions therefore does not keep an undefined type.
uint8_t TCvtProto::CtrPassPointToCode(TPassPointType AType)
{
    for (const TPassPointCode& c : PassPointCodes)
        if (c.nType == AType)
            return c.nCode;
    return 1;
}

int TCvtProto::DecodeCtrYear(int ACtrYear, int ACurrYear)
{
    const int century = ACurrYear - ACurrYear % 100;
    // A two-digit year more than 50 ahead of the current one belongs to the previous century. In
    // 2024, 99 is 75 ahead and gives 1999, while 74 is exactly 50 ahead and gives 2074.
    return ACtrYear - ACurrYear % 100 > 50 ? century - 100 + ACtrYear : century + ACtrYear;
}

void TCvtProto::InitScanRangeAddrs(uint16_t& VBegAddr, uint16_t& VEndAddr)
{
    VBegAddr = 0;
    VEndAddr = 0x7FFF;
}

// A positive step moves to the range just after the old one, and steps 2 and 8 also widen it. A
// step below 2 halves the range at the end, so step 1 does both: 0x10 .. 0x1F after 0x00 .. 0x0F,
// cut to 0x10 .. 0x17. Step 0 or less keeps the beginning: 0 .. 0x7FFF becomes 0 .. 0x3FFF.
void TCvtProto::GetNextScanRangeAddr(int AStep, uint16_t& VBegAddr, uint16_t& VEndAddr)
{
    if (AStep > 0) {
        const uint16_t n = uint16_t(VEndAddr + 1);
        // A range of one address has width 0, which no multiplication could widen again. Moving
        // the old beginning back by one makes the width 1, also at address 0, where the 16-bit
        // wrap cancels out.
        if (VEndAddr == VBegAddr)
            VBegAddr = uint16_t(VBegAddr - 1);
        uint16_t width = uint16_t(VEndAddr - VBegAddr);
        VBegAddr = n;
        if (AStep == 8)
            width = uint16_t(width * 8);
        else if (AStep == 2)
            width = uint16_t(width * 2);
        VEndAddr = uint16_t(n + width);
        // The 16-bit sum may wrap past the top of the address space, which shows as an end at or
        // below the beginning; the range then runs to the last address.
        if (VEndAddr <= VBegAddr)
            VEndAddr = 0xFFFF;
    }
    if (AStep < 2)
        VEndAddr = uint16_t((uint32_t(VEndAddr) + VBegAddr) / 2);
    if (VEndAddr < VBegAddr)
        VEndAddr = 0xFFFF;
}

// Events ----------------------------------------------------------------------------------------

TCtrEventType TCvtProto::DecodeCtrEventType(const uint8_t* AData8, TCtrEventFormat& VFormat)
{
    using E = TCtrEventType;
    const uint8_t code = AData8[0];
    // Passage is the default format, so just the cases with another layout set it. Most codes come
    // in even and odd pairs of one type, and DecodePassCtrEvent takes the direction from the low
    // bit.
    VFormat = TCtrEventFormat::cefPass;
    switch (code) {
    case 0: case 1: return E::ceButtonOpen;
    case 2: case 3: return E::ceKeyNotFound;
    case 4: case 5: return E::ceKeyOpen;
    case 6: case 7: return E::ceKeyAccess;
    case 8: case 9: return E::ceRemoteOpen;
    // Bytes 1 and 2 hold the key address. If both are zero no key was involved, and the block came
    // from the button.
    case 10: case 11: return (AData8[1] != 0 || AData8[2] != 0) ? E::ceKeyDoorBlock : E::ceButtonDoorBlock;
    case 12: case 13: return E::ceNoOpen;
    case 14: case 15: return E::ceNoClose;
    case 16: case 17: return E::cePassage;
    case 20: return E::ceReboot;
    case 21:
        VFormat = TCtrEventFormat::cefPower;
        return (AData8[1] & 1) ? E::cePowerAppered : E::ceLostPower;
    case 22: case 23: return E::ceButtonBlock;
    case 24: case 25: return E::ceDblPassage;
    case 26: case 27: return E::ceOpen;
    case 28: case 29: return E::ceLockConnect;
    case 30: case 31: return E::ceLockDisconnect;
    case 32: case 33: return E::ceOpen;
    case 34: case 35: return E::ceClose;
    case 36: VFormat = TCtrEventFormat::cefECState; return E::ceElectroState;
    case 37: VFormat = TCtrEventFormat::cefCtrMode; return E::ceModeState;
    case 38: VFormat = TCtrEventFormat::cefFireState; return E::ceFireState;
    case 39: VFormat = TCtrEventFormat::cefSecurityState; return E::ceSecurityState;
    case 48: case 49: return E::ceGatewayPass;
    case 50: case 51: return E::ceGatewayBlock;
    case 52: case 53: return E::ceGatewayAllowed;
    case 54: case 55: return E::ceAntiPassback;
    case 64: VFormat = TCtrEventFormat::cefHotel; return E::ceHotel40;
    case 65: VFormat = TCtrEventFormat::cefHotel; return E::ceHotel41;
    case 85: VFormat = TCtrEventFormat::cefKeyNumber; return E::ceKeyNumber;
    default:
        VFormat = TCtrEventFormat::cefUndef;
        return E::ceUnknown;
    }
}

void TCvtProto::DecodeCtrEventTime(const uint8_t* AData8, TEventTime& VTime)
{
    // Bytes 3 to 7 are packed decimal, so 0x12 means 12. The record has no year, which is why
    // TEventTime is completed later in DateEvent.
    VTime.nMonth = Bcd2Bin(AData8[3]);
    VTime.nDay = Bcd2Bin(AData8[4]);
    VTime.nHour = Bcd2Bin(AData8[5]);
    VTime.nMinute = Bcd2Bin(AData8[6]);
    VTime.nSecond = Bcd2Bin(AData8[7]);
}

void TCvtProto::DecodePassCtrEvent(const uint8_t* AData8, TCtrFlags ACtrFlags, TEventTime& VTime,
                                   TPassageDirection& VDirect, int8_t& VKeyBankN, int16_t& VKeyIdx)
{
    DecodeCtrEventTime(AData8, VTime);
    VDirect = (AData8[0] & 1) ? TPassageDirection::pdOut : TPassageDirection::pdIn;
    uint16_t a = uint16_t(AData8[1] * 256 + AData8[2]);
    // An address below the key area refers to no key: the index is -1 and the bank falls back to
    // 0.
    if (a < CtrMem::KeysOffset) {
        VKeyBankN = 0;
        VKeyIdx = -1;
        return;
    }
    if (ACtrFlags.Contains(TCtrFlag::ctrfJoin)) {
        // With joined banks the low address bit carries the bank number and is cleared before the
        // index is computed. Otherwise the bank follows the direction, which must therefore be set
        // first: 0 for in, 1 for out.
        VKeyBankN = int8_t(a & 1);
        a = uint16_t(a & ~1u);
    } else {
        VKeyBankN = VDirect == TPassageDirection::pdOut ? 1 : 0;
    }
    // Keys take 4 bytes with ctrfX2 and 8 without, hence the shifts. An address 0x10 past
    // KeysOffset is index 4 in the first case and 2 in the second.
    VKeyIdx = int16_t((a - CtrMem::KeysOffset) >> (ACtrFlags.Contains(TCtrFlag::ctrfX2) ? 2 : 3));
}

void TCvtProto::DecodeKeyNumberCtrEvent(const uint8_t* AData8, TCtrFlags ACtrFlags, TKeyNum& VKeyNum)
{
    // The number fills bytes 2 to 7, the place where other formats hold the time, so this record
    // gives no date.
    DecodeKeyNumber6(AData8 + 2, ACtrFlags.Contains(TCtrFlag::ctrfWiegand), VKeyNum);
}
