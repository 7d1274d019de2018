// The built-in text forms of key numbers: writers and readers.
#include "foundation/uKeyNum.h"
#include "foundation/uKeyNumTextReaders.h"

#include "foundation/Zyb.Application.h"

#include <algorithm>
#include <array>

namespace {

const char s_aHex[] = "0123456789ABCDEF";

// The cursor is taken by reference and moved on, so successive calls lay their characters side by
// side. The caller must have room for two more.
void AppendHex2(QChar*& p, uint8_t b)
{
    *p++ = QLatin1Char(s_aHex[b >> 4]);
    *p++ = QLatin1Char(s_aHex[b & 0x0F]);
}

// Decimal digits of AValue, at least ANumDigits of them (zero-filled), as "%.Nu" writes them.
void AppendDec(QChar*& p, uint32_t AValue, int ANumDigits)
{
    // A 32-bit value has at most ten digits and the callers here ask for three, five or ten, so
    // sixteen places are enough. A minimum above sixteen would need a larger buffer.
    char buf[16];
    int n = 0;
    // The digits come out lowest first, and the body runs once even for 0, which therefore gives
    // "0". The zero fill goes on the same end and the last loop turns the order round: 42 with
    // five digits is held as "24000" and written as "00042".
    do {
        buf[n++] = static_cast<char>('0' + AValue % 10);
        AValue /= 10;
    } while (AValue != 0);
    while (n < ANumDigits)
        buf[n++] = '0';
    while (n > 0)
        *p++ = QLatin1Char(buf[--n]);
}

// The text built in a buffer of at most 32 characters, copied once.
template <typename F> QString BuildText(F&& AWrite)
{
    // The writers must keep within these 32 characters. The facility form, the longest built here,
    // takes 20 when its parts are in range.
    QChar buf[32];
    QChar* p = buf;
    AWrite(p);
    return QString(buf, p - buf);
}

// What ScanStr's "%d" reads at APos: blanks skipped, then a run of digits and signs, its value when
// it is a whole 32-bit number and 0 otherwise. False when the run is empty.
bool ScanDecRun(QStringView AStr, qsizetype& APos, int32_t& VValue)
{
    const qsizetype n = AStr.size();
    while (APos < n && AStr[APos] == QLatin1Char(' '))
        ++APos;
    const qsizetype nBegin = APos;
    // The whole run is taken before it is judged, so APos ends behind it even when it is no
    // number: "12-3" is passed over as one run and gives 0.
    while (APos < n) {
        const char16_t u = AStr[APos].unicode();
        if (!((u >= '0' && u <= '9') || u == '+' || u == '-'))
            break;
        ++APos;
    }
    if (APos == nBegin)
        return false;
    qsizetype i = nBegin;
    const bool fNeg = AStr[i] == QLatin1Char('-');
    if (AStr[i] == QLatin1Char('+') || fNeg)
        ++i;
    int64_t v = 0;
    // A sign without a digit behind it counts as a run, but starts as failed and so gives 0.
    bool fOk = i < APos;
    for (; fOk && i < APos; ++i) {
        const char16_t u = AStr[i].unicode();
        // The limit is one above INT32_MAX because the sign is applied afterwards: "-2147483648"
        // must get through, and the range test below then turns a positive 2147483648 into 0.
        // Testing after each digit also ends the loop long before v could overflow.
        fOk = u >= '0' && u <= '9' && (v = v * 10 + (u - '0')) <= int64_t(INT32_MAX) + 1;
    }
    if (fOk && fNeg)
        v = -v;
    VValue = fOk && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
    return true;
}

// As ScanStr with "%d,%d": the first number, the first "," after it (searched forward, as a literal
// of the format is), and the second number.
bool ScanTwoDecRuns(QStringView AStr, int32_t& VFirst, int32_t& VSecond)
{
    qsizetype i = 0;
    if (!ScanDecRun(AStr, i, VFirst) || i >= AStr.size())
        return false;
    // Whatever stands between the first number and the comma is passed over: "12 x,34" gives 12
    // and 34. Without a comma the loop stops on the last character, the step below moves to the
    // end, and the second scan fails on an empty run.
    while (i < AStr.size() - 1 && AStr[i] != QLatin1Char(','))
        ++i;
    ++i;
    return ScanDecRun(AStr, i, VSecond);
}

// A text of 1 to 10 decimal digits and nothing else, as a 32-bit value; false for any other text,
// which the general integer reader then judges.
bool TryPlainDigitsToUInt32(QStringView AStr, uint32_t& VValue)
{
    // Ten digits cannot overflow the 64-bit sum, so one comparison after the loop is enough:
    // "4294967295" is taken and "4294967296" declined. VValue is written only on success.
    if (AStr.isEmpty() || AStr.size() > 10)
        return false;
    uint64_t v = 0;
    for (QChar c : AStr) {
        const char16_t u = c.unicode();
        if (u < '0' || u > '9')
            return false;
        v = v * 10 + (u - '0');
    }
    if (v > UINT32_MAX)
        return false;
    VValue = static_cast<uint32_t>(v);
    return true;
}

// The signature is the one ReadNibblePairsBackwards expects for AValue. The results must agree
// with s_aHexDigitValues, or the general and the direct readers would judge the same character
// differently.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// ASCII digits only. QChar::isDigit also accepts the digits of other scripts, for which the
// callers' subtraction of '0' would give no digit value.
bool IsDecDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A keypad digit as its nibble: "0" is stored as 10.
int KeybValue(QChar c)
{
    if (!IsDecDigit(c))
        return -1;
    // Storing 10 keeps a typed "0" apart from an empty nibble: ToKeybCodeStr drops zero nibbles at
    // the high end, so a leading "0" would otherwise be lost.
    const int n = c.unicode() - '0';
    return n == 0 ? 10 : n;
}

// Reads the characters [ABegin, AEnd) from the last one backwards, two per byte (the later character
// gives the low nibble), into at most AMaxBytes bytes; a lone character at ABegin forms a byte alone.
// AValue maps a character to its nibble or -1. With ASkipBlanks, blanks are skipped where a byte
// begins. Characters before the last byte read are ignored.
bool ReadNibblePairsBackwards(QStringView AStr, qsizetype ABegin, qsizetype AEnd, int AMaxBytes, bool ASkipBlanks,
                              int (*AValue)(QChar), uint8_t* VBytes, int& VCount)
{
    // An empty range is no failure: it returns true with a count of 0.
    VCount = 0;
    qsizetype i = AEnd - 1;
    while (VCount < AMaxBytes) {
        // Blanks are skipped only ahead of a low nibble. With hexadecimal digits "A 12" gives the
        // bytes 12 and 0A, while "1 2" fails, because its blank stands where the high nibble is
        // looked up.
        if (ASkipBlanks) {
            while (i >= ABegin && AStr[i] == QLatin1Char(' '))
                --i;
        }
        if (i < ABegin)
            break;
        const int nLow = AValue(AStr[i--]);
        if (nLow < 0)
            return false;
        int nHigh = 0;
        if (i >= ABegin) {
            nHigh = AValue(AStr[i--]);
            if (nHigh < 0)
                return false;
        }
        VBytes[VCount++] = static_cast<uint8_t>((nHigh << 4) | nLow);
    }
    return true;
}

// A run of decimal digits as an integer no larger than AMax; an empty run fails.
bool DigitRunToUInt(QStringView AStr, qsizetype ABegin, qsizetype AEnd, uint32_t AMax, uint32_t& VValue)
{
    if (ABegin >= AEnd)
        return false;
    uint64_t n = 0;
    for (qsizetype i = ABegin; i < AEnd; ++i) {
        // The subtraction relies on the caller passing digits only, which
        // ReadEmMarineFaWithFacility ensures by finding the run with IsDecDigit. The test after
        // each digit keeps n small however long the run is, so extra leading zeros do no harm.
        n = n * 10 + static_cast<uint64_t>(AStr[i].unicode() - '0');
        if (n > AMax)
            return false;
    }
    VValue = static_cast<uint32_t>(n);
    return true;
}

// The direct readers' digit lookups: the value of an ASCII hexadecimal or decimal digit, -1 for any other
// character.
constexpr auto s_aHexDigitValues = [] {
    // The -1 fill has to come before the digits are entered: a place left at the initial zero
    // would read as the digit 0.
    std::array<int8_t, 128> a{};
    a.fill(-1);
    for (int i = 0; i < 10; ++i)
        a['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        a['A' + i] = static_cast<int8_t>(10 + i);
        a['a' + i] = static_cast<int8_t>(10 + i);
    }
    return a;
}();

inline int HexDigitValue(char16_t u)
{
    // The bound must be tested before the lookup, since the table covers only the first 128
    // characters.
    return u < 128 ? s_aHexDigitValues[u] : -1;
}

// The hexadecimal pair at AText as a byte; -1 when either character is no hexadecimal digit.
inline int HexPairValue(const char16_t* AText)
{
    const int nHigh = HexDigitValue(AText[0]);
    const int nLow = HexDigitValue(AText[1]);
    // A failed lookup is -1, which has every bit set, so the OR is negative as soon as either
    // digit is bad and one test serves for both.
    return (nHigh | nLow) < 0 ? -1 : (nHigh << 4) | nLow;
}

// ANumDigits decimal digits at AText as a value no larger than AMax; -1 otherwise.
inline int32_t FixedDecDigits(const char16_t* AText, int ANumDigits, int32_t AMax)
{
    // Exactly ANumDigits characters are read, so the caller must have checked the text's length.
    // Up to nine digits fit the sum; the callers here use three and five.
    int32_t n = 0;
    for (int i = 0; i < ANumDigits; ++i) {
        const char16_t u = AText[i];
        if (u < '0' || u > '9')
            return -1;
        n = n * 10 + (u - '0');
    }
    return n <= AMax ? n : -1;
}

} // namespace

namespace KeyNumText {

bool TryReadWrittenHexHL(QStringView AStr, TNumBytes& VNum)
{
    const qsizetype n = AStr.size();
    if (n > 2 * TKeyNum::MaxLen)
        return false;
    const char16_t* p = AStr.utf16();
    const int nCount = static_cast<int>((n + 1) / 2);
    // The text begins with the high byte, so the index runs downwards. "ABC" makes two bytes: the
    // lone "A" goes to aBytes[1] as 0A and "BC" to aBytes[0]. An empty text succeeds with a count
    // of 0.
    int nByte = nCount - 1;
    qsizetype i = 0;
    if (n % 2 != 0) {
        const int v = HexDigitValue(p[0]);
        if (v < 0)
            return false;
        VNum.aBytes[nByte--] = static_cast<uint8_t>(v);
        i = 1;
    }
    for (; i < n; i += 2) {
        const int v = HexPairValue(p + i);
        // Bytes stored before the bad pair stay in VNum, but nCount is not set. The general reader
        // starts again at byte 0 with its own count, so they do not matter to it.
        if (v < 0)
            return false;
        VNum.aBytes[nByte--] = static_cast<uint8_t>(v);
    }
    VNum.nCount = nCount;
    return true;
}

bool TryReadWrittenDallas(QStringView AStr, TNumBytes& VNum)
{
    const qsizetype n = AStr.size();
    // A text of k pairs has 3k - 1 characters, hence the division test: eight characters are three
    // pairs, nine are no written form.
    if (n == 0 || n > 3 * TKeyNum::MaxLen - 1 || (n + 1) % 3 != 0)
        return false;
    const char16_t* p = AStr.utf16();
    const int nCount = static_cast<int>((n + 1) / 3);
    for (int k = 0; k < nCount; ++k) {
        const int v = HexPairValue(p + 3 * k);
        // The blank belonging to pair k stands just before it, at 3k - 1; the first pair has none,
        // and the test on k keeps the index from becoming -1.
        if (v < 0 || (k > 0 && p[3 * k - 1] != u' '))
            return false;
        VNum.aBytes[nCount - 1 - k] = static_cast<uint8_t>(v);
    }
    VNum.nCount = nCount;
    return true;
}

bool TryReadWrittenEmMarineFa(QStringView AStr, TEmMarineParts& VParts)
{
    // [HH HH HH] SSS,NNNNN
    // 01234567890123456789
    if (AStr.size() != 20)
        return false;
    // The length test above has to come first, because positions up to 19 are read from here on
    // without another check.
    const char16_t* p = AStr.utf16();
    if (p[0] != u'[' || p[3] != u' ' || p[6] != u' ' || p[9] != u']' || p[10] != u' ' || p[14] != u',')
        return false;
    const int nHigh = HexPairValue(p + 1);
    const int nMid = HexPairValue(p + 4);
    const int nLow = HexPairValue(p + 7);
    const int32_t nSeries = FixedDecDigits(p + 11, 3, 255);
    const int32_t nNumber = FixedDecDigits(p + 15, 5, 65535);
    // Each of the five values is negative when its field is bad, so one sign test covers them all.
    // VParts is left untouched until it passes.
    if ((nHigh | nMid | nLow | nSeries | nNumber) < 0)
        return false;
    VParts.nSeries = static_cast<uint8_t>(nSeries);
    VParts.nNumber = static_cast<uint16_t>(nNumber);
    // The pairs stand high byte first: "00 1A 2B" gives 0x001A2B, which is 6699.
    VParts.nFacility = static_cast<uint32_t>(nLow | (nMid << 8) | (nHigh << 16));
    return true;
}

bool ReadHexHL(QStringView AStr, TNumBytes& VNum)
{
    // In a longer text the leading characters are never looked at, so they need not be
    // hexadecimal: with fourteen characters reading covers indexes 2 to 13.
    const qsizetype nBegin = std::max<qsizetype>(0, AStr.size() - 2 * TKeyNum::MaxLen);
    return ReadNibblePairsBackwards(AStr, nBegin, AStr.size(), TKeyNum::MaxLen, false, HexValue, VNum.aBytes,
                                    VNum.nCount);
}

bool ReadDallas(QStringView AStr, TNumBytes& VNum)
{
    return ReadNibblePairsBackwards(AStr, 0, AStr.size(), TKeyNum::MaxLen, true, HexValue, VNum.aBytes, VNum.nCount);
}

bool ReadEmMarineFaWithFacility(QStringView AStr, TEmMarineParts& VParts)
{
    const qsizetype nBracket = AStr.indexOf(QLatin1Char(']'));
    if (nBracket < 0)
        return false;
    uint32_t nFacility = 0;
    // With "]" at position 0 or 1 no character lies between it and the first one, and the facility
    // stays 0.
    if (nBracket >= 2) {
        // The pairs between the first character and "]", the first pair read being the low byte.
        uint8_t aBytes[3] = {};
        int nCount;
        if (!ReadNibblePairsBackwards(AStr, 1, nBracket, 3, true, HexValue, aBytes, nCount))
            return false;
        // The array starts as zeros, so a text with fewer than three pairs leaves the high bytes
        // 0: "[1A 2B]" gives 0x001A2B.
        nFacility = aBytes[0] | (aBytes[1] << 8) | (static_cast<uint32_t>(aBytes[2]) << 16);
    }
    const qsizetype nComma = AStr.indexOf(QLatin1Char(','), nBracket);
    if (nComma < 0)
        return false;
    qsizetype nNumEnd = nComma + 1;
    while (nNumEnd < AStr.size() && IsDecDigit(AStr[nNumEnd]))
        ++nNumEnd;
    // The series is sought backwards from the comma and the number forwards, so other text around
    // them is ignored: "] no 12,345 x" gives 12 and 345. This walk ends at the "]" at the latest,
    // since that is no digit.
    qsizetype nSeriesBegin = nComma;
    while (nSeriesBegin > 0 && IsDecDigit(AStr[nSeriesBegin - 1]))
        --nSeriesBegin;
    uint32_t nSeries;
    uint32_t nNumber;
    if (!DigitRunToUInt(AStr, nSeriesBegin, nComma, 255, nSeries) ||
        !DigitRunToUInt(AStr, nComma + 1, nNumEnd, 65535, nNumber))
        return false;
    VParts.nSeries = static_cast<uint8_t>(nSeries);
    VParts.nNumber = static_cast<uint16_t>(nNumber);
    VParts.nFacility = nFacility;
    return true;
}

} // namespace KeyNumText

// --- writers ---

QString TKeyNum::ToString(TKeyNumFormat AFmt) const
{
    if (IsEmpty())
        return QString();
    if (IsDual()) {
        // The halves of a dual number are written without a facility, so the facility format falls
        // back to the plain Em-Marine form for them.
        const TKeyNumFormat nPartFmt = AFmt == TKeyNumFormat::knfEmMarineFa ? TKeyNumFormat::knfEmMarine : AFmt;
        TKeyNum rPart;
        // The lambda refers to rPart, so each half must be fetched into it before the call. The
        // low half comes first, as TryParseStr expects: "(012,34567)+<120>".
        const auto partText = [&](bool fKeybCode) {
            return fKeybCode ? QLatin1Char('<') + rPart.ToKeybCodeStr() + QLatin1Char('>')
                             : QLatin1Char('(') + rPart.ToString(nPartFmt) + QLatin1Char(')');
        };
        GetLoNumber(rPart);
        QString s = partText(IsFirstKeybCode());
        s += QLatin1Char('+');
        GetHiNumber(rPart);
        s += partText(IsSecondKeybCode());
        return s;
    }
    switch (AFmt) {
    case TKeyNumFormat::knfUndef:
        return ToHexHL();
    case TKeyNumFormat::knfDallas:
        return ToDallasStr();
    case TKeyNumFormat::knfEmMarine:
        return ToEmMarineStr();
    case TKeyNumFormat::knfEmMarineFa:
        return ToEmMarineFaStr();
    case TKeyNumFormat::knfDecimal4:
        return ToDecimal4Str();
    case TKeyNumFormat::knfDecimalR4:
        return ToDecimalR4Str();
    case TKeyNumFormat::knfKeybCode:
        return ToKeybCodeStr();
    case TKeyNumFormat::knfPhone:
        return ToPhoneStr();
    }
    // Reached only by a value that none of the cases names.
    return QString();
}

QString TKeyNum::ToHexHL() const
{
    // The clamp keeps the loop inside aDallas whatever nLen holds. The string is created
    // uninitialized, so the loop has to write exactly two characters for each byte counted here.
    const int nCount = std::clamp<int>(nLen, 0, MaxLen);
    QString s(nCount * 2, Qt::Uninitialized);
    QChar* p = s.data();
    for (int i = nCount - 1; i >= 0; --i)
        AppendHex2(p, aDallas[i]);
    return s;
}

QString TKeyNum::ToDallasStr() const
{
    const int nCount = std::clamp<int>(nLen, 0, MaxLen);
    // Without this exit the length below would come out as -1.
    if (nCount == 0)
        return QString();
    QString s(nCount * 3 - 1, Qt::Uninitialized);
    QChar* p = s.data();
    for (int i = nCount - 1; i >= 0; --i) {
        AppendHex2(p, aDallas[i]);
        if (i > 0)
            *p++ = QLatin1Char(' ');
    }
    return s;
}

QString TKeyNum::ToEmMarineStr() const
{
    if (IsEmpty())
        return QString();
    return BuildText([this](QChar*& p) {
        // Three and five are minimum widths that fill with zeros: series 12 and number 345 give
        // "012,00345".
        AppendDec(p, GetEmSeries(), 3);
        *p++ = QLatin1Char(',');
        AppendDec(p, GetEmNumber(), 5);
    });
}

QString TKeyNum::ToEmMarineFaStr() const
{
    if (IsEmpty())
        return QString();
    return BuildText([this](QChar*& p) {
        *p++ = QLatin1Char('[');
        // The facility is written high byte first from bytes 5, 4 and 3. TryReadWrittenEmMarineFa
        // checks this layout position by position, so a change here must be made there too.
        AppendHex2(p, aDallas[5]);
        *p++ = QLatin1Char(' ');
        AppendHex2(p, aDallas[4]);
        *p++ = QLatin1Char(' ');
        AppendHex2(p, aDallas[3]);
        *p++ = QLatin1Char(']');
        *p++ = QLatin1Char(' ');
        AppendDec(p, GetEmSeries(), 3);
        *p++ = QLatin1Char(',');
        AppendDec(p, GetEmNumber(), 5);
    });
}

QString TKeyNum::ToDecimal4Str() const
{
    // There is no test for an empty number, unlike in the Em-Marine forms: it is written as ten
    // digits too. Ten places hold any 32-bit value.
    return BuildText([this](QChar*& p) { AppendDec(p, GetAsDecimal4(), 10); });
}

QString TKeyNum::ToDecimalR4Str() const
{
    return BuildText([this](QChar*& p) { AppendDec(p, GetAsDecimalR4(), 10); });
}

QString TKeyNum::ToKeybCodeStr() const
{
    int nCount = std::clamp<int>(nLen, 0, MaxLen);
    // Zero bytes at the high end carry no keypad character, so they are left out; a number of
    // zeros only gives an empty text.
    while (nCount > 0 && aDallas[nCount - 1] == 0)
        --nCount;
    if (nCount == 0)
        return QString();
    // A high byte below 16 holds a single character. The bytes 2A 01 give three: nibble 10 becomes
    // "0" in the last place, then 2 and 1 before it, so the text is "120".
    const int nChars = nCount * 2 - (aDallas[nCount - 1] < 16 ? 1 : 0);
    QString s(nChars, Qt::Uninitialized);
    for (int k = 0; k < nChars; ++k) {
        const uint8_t b = aDallas[k / 2];
        const int nNibble = k % 2 == 0 ? (b & 0x0F) : (b >> 4);
        // A zero nibble within the number and the values 11 to 15 match no key and stay "_", which
        // KeybValue does not read back.
        QChar c = QLatin1Char('_');
        if (nNibble >= 1 && nNibble <= 9)
            c = QLatin1Char(static_cast<char>('0' + nNibble));
        else if (nNibble == 10)
            c = QLatin1Char('0');
        s[nChars - 1 - k] = c;
    }
    return s;
}

QString TKeyNum::ToPhoneStr() const
{
    if (IsEmpty())
        return QString();
    // The length is fixed at "+" and twelve nibbles from six bytes, so zero nibbles at the high
    // end appear as leading zeros instead of being dropped as in ToKeybCodeStr.
    QString s(13, Qt::Uninitialized);
    s[0] = QLatin1Char('+');
    for (int k = 0; k < 12; ++k) {
        const uint8_t b = aDallas[k / 2];
        const int nNibble = k % 2 == 0 ? (b & 0x0F) : (b >> 4);
        s[12 - k] = nNibble <= 9 ? QLatin1Char(static_cast<char>('0' + nNibble)) : QLatin1Char('_');
    }
    return s;
}

// --- readers ---

bool TKeyNum::TryParseStr(const QString& AStr, TKeyNumFormat AFmt, TKeyNumFormat* VDetectFmt)
{
    if (AStr.startsWith(QLatin1Char('(')) || AStr.startsWith(QLatin1Char('<'))) {
        // Positions below are 0-based; the "+" must stand at position 3 or later.
        const int nPlus = AStr.indexOf(QLatin1Char('+'));
        if (nPlus < 3)
            return false;
        TKeyNumFormat nDetect = AFmt;
        const bool fKeyb1 = AStr[0] == QLatin1Char('<');
        TKeyNum rLo;
        // The length leaves out the bracket before the "+". In "(12)+(34)" the "+" is at 4, so two
        // characters from 1 give "12"; the second half then begins at 6 with length 9 - 1 - 6 = 2
        // and gives "34".
        const QString sLo = AStr.mid(1, nPlus - 2);
        if (!(fKeyb1 ? rLo.TryParseKeybCodeStr(sLo) : rLo.TryParseStr(sLo, AFmt, &nDetect)))
            return false;
        const int nHiBegin = nPlus + 2;
        const int nHiLen = AStr.size() - 1 - nHiBegin;
        // This also ensures that a character follows the "+", which the bracket test below reads.
        if (nHiLen <= 0)
            return false;
        const bool fKeyb2 = AStr[nPlus + 1] == QLatin1Char('<');
        TKeyNum rHi;
        const QString sHi = AStr.mid(nHiBegin, nHiLen);
        if (!(fKeyb2 ? rHi.TryParseKeybCodeStr(sHi) : rHi.TryParseStr(sHi, AFmt, &nDetect)))
            return false;
        // The number is changed only now that both halves have been read, so a failure in either
        // leaves it as it was.
        Clear();
        SetLoNumber(rLo);
        SetHiNumber(rHi);
        SetNumFlag(TKeyNumFlag::knfDual, true);
        SetNumFlag(TKeyNumFlag::knfKeybCode1, fKeyb1);
        SetNumFlag(TKeyNumFlag::knfKeybCode2, fKeyb2);
        // A keypad half does not touch nDetect, so with one such half the requested format is
        // reported; only two of them make the whole a keypad number.
        if (fKeyb1 && fKeyb2)
            nDetect = TKeyNumFormat::knfKeybCode;
        if (VDetectFmt)
            *VDetectFmt = nDetect;
        return true;
    }
    bool fOk = false;
    switch (AFmt) {
    case TKeyNumFormat::knfUndef:
        // ToString writes this format as hexadecimal, but it is not read back here; TryParseHexHL
        // reads such text.
        return false;
    case TKeyNumFormat::knfDallas:
        fOk = TryParseDallasStr(AStr);
        break;
    case TKeyNumFormat::knfEmMarine:
        fOk = TryParseEmMarineStr(AStr);
        break;
    case TKeyNumFormat::knfEmMarineFa:
        fOk = TryParseEmMarineFaStr(AStr);
        break;
    case TKeyNumFormat::knfDecimal4:
        fOk = TryParseDecimal4Str(AStr);
        break;
    case TKeyNumFormat::knfDecimalR4:
        fOk = TryParseDecimalR4Str(AStr);
        break;
    case TKeyNumFormat::knfKeybCode:
        fOk = TryParseKeybCodeStr(AStr);
        break;
    case TKeyNumFormat::knfPhone:
        fOk = TryParsePhoneStr(AStr);
        break;
    }
    if (fOk && VDetectFmt)
        *VDetectFmt = AFmt;
    return fOk;
}

bool TKeyNum::TryParseHexHL(const QString& AStr)
{
    KeyNumText::TNumBytes rNum;
    // The general reader runs only when the direct one declines. It sets the count anew and fills
    // from byte 0, so it can reuse rNum. SetData follows only on success, which keeps the old
    // number when both fail.
    if (!KeyNumText::TryReadWrittenHexHL(AStr, rNum) && !KeyNumText::ReadHexHL(AStr, rNum))
        return false;
    SetData(rNum.aBytes, rNum.nCount);
    return true;
}

bool TKeyNum::TryParseDallasStr(const QString& AStr)
{
    KeyNumText::TNumBytes rNum;
    if (!KeyNumText::TryReadWrittenDallas(AStr, rNum) && !KeyNumText::ReadDallas(AStr, rNum))
        return false;
    SetData(rNum.aBytes, rNum.nCount);
    return true;
}

bool TKeyNum::TryParseKeybCodeStr(const QString& AStr)
{
    uint8_t aBytes[MaxLen];
    int nCount;
    // With more than twelve characters only the last twelve are read. An empty text succeeds with
    // no bytes.
    if (!ReadNibblePairsBackwards(AStr, 0, AStr.size(), MaxLen, false, KeybValue, aBytes, nCount))
        return false;
    SetData(aBytes, nCount);
    return true;
}

bool TKeyNum::TryParseEmMarineStr(const QString& AStr)
{
    int32_t nSeries = 0;
    int32_t nNumber = 0;
    if (!ScanTwoDecRuns(AStr, nSeries, nNumber))
        return false;
    // The scanner returns signed 32-bit values, so the range has to be tested before the casts,
    // which would otherwise cut 256 down to 0.
    if (nSeries < 0 || nSeries > 255 || nNumber < 0 || nNumber > 65535)
        return false;
    SetAsEmMarine(static_cast<uint8_t>(nSeries), static_cast<uint16_t>(nNumber), 0);
    return true;
}

bool TKeyNum::TryParseEmMarineFaStr(const QString& AStr)
{
    KeyNumText::TEmMarineParts rParts;
    if (!KeyNumText::TryReadWrittenEmMarineFa(AStr, rParts)) {
        // A text without "]" has no facility part and is read as a plain Em-Marine text, which
        // stores a facility of 0.
        if (!AStr.contains(QLatin1Char(']')))
            return TryParseEmMarineStr(AStr);
        if (!KeyNumText::ReadEmMarineFaWithFacility(AStr, rParts))
            return false;
    }
    SetAsEmMarine(rParts.nSeries, rParts.nNumber, rParts.nFacility);
    return true;
}

bool TKeyNum::TryParseDecimal4Str(const QString& AStr)
{
    uint32_t nValue;
    // Plain digits take the short way; signs, blanks, longer texts and values beyond 32 bits are
    // left to TryStrToUInt32 to judge.
    if (!TryPlainDigitsToUInt32(AStr, nValue) && !TryStrToUInt32(AStr, nValue))
        return false;
    SetAsDecimal4(nValue);
    return true;
}

bool TKeyNum::TryParseDecimalR4Str(const QString& AStr)
{
    uint32_t nValue;
    if (!TryPlainDigitsToUInt32(AStr, nValue) && !TryStrToUInt32(AStr, nValue))
        return false;
    SetAsDecimalR4(nValue);
    return true;
}

bool TKeyNum::TryParsePhoneStr(const QString& AStr)
{
    // An empty text counts as valid and empties the number, whereas a text with one to eleven
    // digits fails below.
    if (AStr.isEmpty()) {
        Clear();
        return true;
    }
    uint64_t nValue = 0;
    int nDigits = 0;
    for (const QChar c : AStr) {
        const char16_t u = c.unicode();
        if (u == '(' || u == ')' || u == '+' || u == '-')
            continue;
        if (!IsDecDigit(c))
            return false;
        // Each digit takes one nibble, first digit highest, so twelve fill 48 bits.
        // "+123456789012" becomes 0x123456789012 and is stored from the low byte up: 12, 90, 78
        // and so on.
        nValue = (nValue << 4) | static_cast<uint64_t>(u - '0');
        // Reading stops at the twelfth digit, so whatever follows it is neither checked nor
        // stored.
        if (++nDigits == 12)
            break;
    }
    if (nDigits < 12)
        return false;
    uint8_t aBytes[MaxLen];
    for (int i = 0; i < MaxLen; ++i)
        aBytes[i] = static_cast<uint8_t>(nValue >> (8 * i));
    SetData(aBytes, MaxLen);
    return true;
}
