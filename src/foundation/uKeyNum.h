#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/uSet.h"

class TKeyFormat; // user-defined key formats (uKeyFormat.h)

// Flags of a key number's flag byte (bit = ordinal).
enum class TKeyNumFlag : uint8_t
{
    knfDual,      // the number holds two 3-byte parts
    knfKeybCode1, // the first part is a keypad code
    knfKeybCode2, // the second part is a keypad code
};
using TKeyNumFlags = TSet<TKeyNumFlag, 8>;

// The built-in text forms of a key number.
enum class TKeyNumFormat : uint8_t
{
    knfUndef,
    knfDallas,
    knfEmMarine,
    knfEmMarineFa,
    knfDecimal4,
    knfDecimalR4,
    knfKeybCode,
    knfPhone,
};

// A card number as a desktop reader delivers it: up to 11 bytes.
struct TCardNum
{
    static constexpr int MaxLen = 11;

    uint8_t nLen = 0;
    uint8_t aUID[MaxLen] = {};

    void Clear();
    bool IsEmpty() const { return nLen == 0; }
    // Count := min(ACount, 11); the bytes are copied when ACount > 0. A negative count empties the number.
    void SetUID(const uint8_t* AData, int ACount);
    // Bytes 1-2 := number (little-endian), byte 3 := series, count 3.
    void SetEmMarine(uint8_t ASeries, uint16_t ANumber);
    // The bytes from the last down, two upper-case hexadecimal digits each.
    QString ToString() const;

    bool operator==(const TCardNum& b) const;
    bool operator!=(const TCardNum& b) const { return !(*this == b); }
};

class TKeyNum;
// Orders two key numbers: negative, zero or positive.
using TKeyNumComparer = std::function<int(const TKeyNum&, const TKeyNum&)>;

// A key number: 8 bytes compared and copied as one 64-bit value.
//   byte 0     nLen       count of number bytes, 0..6 (0 = empty)
//   bytes 1-6  aDallas    the number, least significant byte first; bytes beyond nLen are zero
//   byte 7     nNumFlags  stored form of TKeyNumFlags
// The views of the same bytes: Em-Marine (number = bytes 1-2, series = byte 3, facility = bytes 4-6),
// dual (first part = bytes 1-3, second part = bytes 4-6) and nData (all 8 bytes, byte 0 lowest).
// Byte numbers in the comments count nLen as byte 0, so aDallas[0] is byte 1.
//
// Every reader (TryParse*) builds its result aside: on failure the number is left unchanged.
class TKeyNum
{
public:
    static constexpr int MaxLen = 6;

    int8_t nLen = 0;
    uint8_t aDallas[MaxLen] = {};
    uint8_t nNumFlags = 0;

    TKeyNum() = default;
    // SetAsUInt64: the 6 low bytes of the value, length 6.
    explicit TKeyNum(uint64_t AValue) { SetAsUInt64(AValue); }
    // SetCardNum.
    explicit TKeyNum(const TCardNum& ANum) { SetCardNum(ANum); }

    // --- accessors ---
    void Clear();
    void ClearNum() { Clear(); }
    bool IsEmpty() const { return nLen == 0; }
    int GetLength() const { return nLen; }
    bool IsShort() const { return nLen == 3; }
    // Length := AValue, clamped to 0..6; number bytes beyond it are zeroed.
    void SetLength(int AValue);

    bool IsDual() const { return (nNumFlags & 1) != 0; }
    bool IsFirstKeybCode() const { return (nNumFlags & 2) != 0; }
    bool IsSecondKeybCode() const { return (nNumFlags & 4) != 0; }
    void SetDual(bool AValue) { SetNumFlag(TKeyNumFlag::knfDual, AValue); }
    // A flag number above 7 is ignored.
    void SetNumFlag(TKeyNumFlag AFlag, bool ASet);
    void SetNumFlag(int AFlag, bool ASet);
    TKeyNumFlags GetNumFlags() const { return UIntToNumFlags(nNumFlags); }
    void SetNumFlags(TKeyNumFlags AFlags) { nNumFlags = static_cast<uint8_t>(NumFlagsToUInt(AFlags)); }
    // Flag set to and from its stored integer: bits 0-2, higher bits dropped.
    static uint32_t NumFlagsToUInt(TKeyNumFlags AFlags);
    static TKeyNumFlags UIntToNumFlags(uint32_t AValue);

    void SetKeyNum(const TKeyNum& ANum) { *this = ANum; }
    // Zero all; length := min(ACount, 6) (a negative count gives the empty number); copy that many bytes.
    void SetData(const uint8_t* AData, int ACount);
    void SetCardNum(const TCardNum& ANum);

    // All 8 bytes as one integer (byte 0 = nLen in the low byte): the stored form.
    uint64_t GetData() const;
    // Takes a stored 8-byte value. A length outside 0..6 is refused (false, the number unchanged); number
    // bytes beyond the length are zeroed so that equal numbers compare equal.
    bool TrySetData(uint64_t AData);
    static TKeyNum FromData(uint64_t AData, bool* VOk = nullptr);

    // The nLen number bytes as a little-endian integer.
    uint64_t GetAsUInt64() const;
    // Zero all, the 6 low bytes of the value, length 6.
    void SetAsUInt64(uint64_t AValue);

    // VNum := the first min(nLen, 3) bytes, flags empty.
    void GetLoNumber(TKeyNum& VNum) const;
    // VNum := bytes 4 to nLen (at most 3; none when nLen <= 3), flags empty.
    void GetHiNumber(TKeyNum& VNum) const;
    // The same bytes as a little-endian integer, 0 when nLen <= 3.
    uint32_t GetHiNumber() const;
    // Copy ANum's bytes 1-3 into bytes 1-3 (or 4-6); raise the length to 3 (or 6) when smaller; flags untouched.
    void SetLoNumber(const TKeyNum& ANum);
    void SetHiNumber(const TKeyNum& ANum);

    // Em-Marine view.
    uint16_t GetEmNumber() const { return static_cast<uint16_t>(aDallas[0] | (aDallas[1] << 8)); }
    uint8_t GetEmSeries() const { return aDallas[2]; }
    void SetAsEmMarine(uint8_t ASeries, uint16_t ANumber, uint32_t AFacility);
    uint32_t _GetEmFacility() const;
    void _SetEmFacility(uint32_t AValue);

    // The first min(nLen, 4) bytes little-endian; set: bytes 1-4 := value, length 6.
    uint32_t GetAsDecimal4() const;
    void SetAsDecimal4(uint32_t AValue);
    // Byte 1 most significant (byte 1 << 24 | byte 2 << 16 | byte 3 << 8 | byte 4, within nLen).
    uint32_t GetAsDecimalR4() const;
    void SetAsDecimalR4(uint32_t AValue);

    bool operator==(const TKeyNum& b) const { return GetData() == b.GetData(); }
    bool operator!=(const TKeyNum& b) const { return !(*this == b); }

    // --- built-in text forms ---
    // The empty number gives empty text; a dual number "<1234>+(012,34567)"; otherwise the format's writer.
    QString ToString(TKeyNumFormat AFmt) const;
    // Dual numbers begin with "(" or "<". knfUndef fails (use TryParseHexHL). VDetectFmt receives the format
    // read (knfKeybCode for a dual number of two keypad codes).
    bool TryParseStr(const QString& AStr, TKeyNumFormat AFmt, TKeyNumFormat* VDetectFmt = nullptr);

    QString ToHexHL() const;         // "0000004F2A91"; also the "key" text of every JSON document
    QString ToDallasStr() const;     // "00 00 00 4F 2A 91"
    QString ToEmMarineStr() const;   // "012,34567"
    QString ToEmMarineFaStr() const; // "[00 1A 2B] 012,34567"
    QString ToDecimal4Str() const;   // "%.10u" of GetAsDecimal4
    QString ToDecimalR4Str() const;  // "%.10u" of GetAsDecimalR4
    QString ToKeybCodeStr() const;   // keypad digits, "_" for a nibble holding no digit
    QString ToPhoneStr() const;      // "+" and 12 digits

    bool TryParseHexHL(const QString& AStr);
    bool TryParseDallasStr(const QString& AStr);
    bool TryParseEmMarineStr(const QString& AStr);
    bool TryParseEmMarineFaStr(const QString& AStr);
    bool TryParseDecimal4Str(const QString& AStr);
    bool TryParseDecimalR4Str(const QString& AStr);
    bool TryParseKeybCodeStr(const QString& AStr);
    bool TryParsePhoneStr(const QString& AStr);

    // --- orderings ---
    // Non-dual numbers first; dual numbers part by part; with a format by the formatted texts (ordinal),
    // without one as keypad codes or phone numbers.
    int Compare(const TKeyNum& b, const TKeyFormat* AFmt) const;
    static TKeyNumComparer GetComparer(const TKeyFormat* AFmt);
    static TKeyNumComparer GetKeybCodeOrPhoneComparer();
    static int _CompareDual(const TKeyNum& a, const TKeyNum& b, const TKeyFormat* AFmt);
    static int _CompareSimple(const TKeyNum& a, const TKeyNum& b, const TKeyFormat* AFmt);
    static int _CompareKeybCodeOrPhone(const TKeyNum& a, const TKeyNum& b);
    static int _CompareDallas(const TKeyNum& a, const TKeyNum& b);
    static int _CompareEmMarine(const TKeyNum& a, const TKeyNum& b);
    static int _CompareDecimal4(const TKeyNum& a, const TKeyNum& b);
    static int _CompareDecimalR4(const TKeyNum& a, const TKeyNum& b);

    // Equal lengths and bytes, or the shorter has exactly 3 bytes equal to the longer's first three.
    bool Similar(const TKeyNum& b) const;
    // Equal lengths and equal number bytes; flags ignored.
    bool SameNumbers(const TKeyNum& b) const;

    // --- with a user-defined key format; defined with TKeyFormat in uKeyFormat.cpp ---
    // Raises on errors.
    QString FormatNum(const TKeyFormat* AFmt) const;
    // The same text into VOut, in the room VOut already has where it suffices (for a caller that
    // formats many numbers); raises what FormatNum raises, VOut then left with any text.
    void FormatNumTo(const TKeyFormat* AFmt, QString& VOut) const;
    // The text FormatNum gives without a format, as ASCII characters at VOut (room for
    // MaxDecimalChars); the end of the text. Not for dual numbers, which have a text of their own.
    static constexpr int MaxDecimalChars = 24;
    char* FormatDecimalTo(char* VOut) const;
    // VStr is emptied first; on failure VErrorText, VErrorPos (zero-based position in the parameter list for
    // a parser error, else -1) and VPatternError (false for a parser error) describe the error.
    bool TryFormatNum1(const TKeyFormat* AFmt, QString& VStr, QString* VErrorText = nullptr, int* VErrorPos = nullptr,
                       bool* VPatternError = nullptr) const;
    // FormatNum, or ADefault on any error.
    QString FormatNumDef(const TKeyFormat* AFmt, const QString& ADefault) const;
    // Raises on errors.
    void ParseStr1(const QString& AStr, const TKeyFormat* AFmt, bool AShortNum);
    bool TryParseStr1(const QString& AStr, const TKeyFormat* AFmt, bool AShortNum, QString* VErrorText = nullptr,
                      int* VErrorPos = nullptr, bool* VPatternError = nullptr);
    // The lenient reader of key imports and event-log variables; swallows every error.
    bool TryParseStr2(const QString& AStr, const TKeyFormat* AFmt);
    // The offset in a regular-expression error message, -1 when it is not there.
    static int GetRegExErrorPosFromExceptMsg(const QString& AMsg);
};

static_assert(sizeof(TKeyNum) == 8, "a key number is stored as 8 bytes");

// Fills a 16-byte card key block with 0xFF.
void FillBytesFF(uint8_t* AData);

// The 1-Wire CRC-8 (reflected polynomial 0x8C, initial 0, no final XOR) over 7 bytes.
uint8_t Crc8Dallas(const uint8_t* AData);
