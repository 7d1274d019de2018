#include "foundation/uCtrEventLog.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uByteScan.h"
#include "foundation/uCodePage.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDecimalDigits.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uShellUtils.h"
#include "foundation/uTableExport.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int nOrderSize = 15;

// A line break inside a value would split the event over two lines of the file, which the line index,
// the event count and the last-event lookup all count by; a line break becomes one blank.
QString OneLine(const QString& s)
{
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString r = s;
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

QString FlagsText(int32_t n)
{
    return Format("0x%.2x", {n});
}

QString DateText(TDateTime dt)
{
    if (dt == 0)
        return QString();
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    return Format("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", {d, mo, y, h, mi, s});
}

// The n characters at p as a number; -1 when one is no digit. For UTF-16 text and for bytes of a
// code page that keeps ASCII.
template <typename TChar> int DigitsOf(const TChar* p, qsizetype n)
{
    int v = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned d = unsigned(std::make_unsigned_t<TChar>(p[i])) - unsigned('0');
        if (d > 9)
            return -1;
        v = v * 10 + int(d);
    }
    return v;
}

// A date in the layout the files are written in: 1 when read, 0 when its numbers form no date, -1
// when the text has another layout.
template <typename TChar> int ReadWrittenDate(const TChar* p, qsizetype n, TDateTime& dt)
{
    if (n != 19 || p[2] != '.' || p[5] != '.' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return -1;
    const int d = DigitsOf(p, 2), mo = DigitsOf(p + 3, 2), y = DigitsOf(p + 6, 4), h = DigitsOf(p + 11, 2),
              mi = DigitsOf(p + 14, 2), sec = DigitsOf(p + 17, 2);
    if (d < 0 || mo < 0 || y < 0 || h < 0 || mi < 0 || sec < 0)
        return -1;
    // TryEncodeDateTime, with the day read last on this thread kept: the lines of a log mostly share
    // their day, and the day's number is the costly part.
    thread_local int nLastDay = -1;
    thread_local TDateTime dtLastDay = 0;
    const int nDay = (y * 100 + mo) * 100 + d;
    TDateTime dtDay = dtLastDay, dtTime = 0;
    if (nDay != nLastDay) {
        if (!TryEncodeDate(y, mo, d, dtDay))
            return 0;
        nLastDay = nDay;
        dtLastDay = dtDay;
    }
    if (!TryEncodeTime(h, mi, sec, 0, dtTime))
        return 0;
    dt = dtDay < 0 ? dtDay - dtTime : dtDay + dtTime;
    return 1;
}

bool TryReadDate(const QString& s, TDateTime& dt)
{
    // The written layout is read without the general scanner, which reads it alike.
    const int r = ReadWrittenDate(QStringView(s).utf16(), s.size(), dt);
    if (r >= 0)
        return r == 1;
    int32_t d = 0, mo = 0, y = 0, h = 0, mi = 0, sec = 0;
    if (ScanStr(s, QStringLiteral("%d.%d.%d %d:%d:%d"), {&d, &mo, &y, &h, &mi, &sec}) != 6)
        return false;
    return TryEncodeDateTime(y, mo, d, h, mi, sec, 0, dt);
}

// A plain run of up to 9 digits with an optional "-"; false for anything else.
template <typename TChar> bool TryReadPlainInt(const TChar* p, qsizetype n, int32_t& v)
{
    const qsizetype nSign = n > 0 && p[0] == '-' ? 1 : 0;
    if (n <= nSign || n - nSign > 9)
        return false;
    const int d = DigitsOf(p + nSign, n - nSign);
    if (d < 0)
        return false;
    v = nSign ? -d : d;
    return true;
}

// The n digits (1 to 8) of the bytes at p as a number, -1 when one is no digit; all eight bytes at
// p are read, those after the digits are not used. Little-endian words only.
Q_ALWAYS_INLINE int DigitsOf8(const char* p, qsizetype n)
{
    // A byte below '0' borrows from the byte after it, so that bytes after a bad digit may come out
    // wrong; the bad digit is found all the same, and the bytes past the digits are shifted out.
    uint64_t v = (LoadBytes8(p) - 0x3030303030303030ull) << (8 * (8 - n));
    if ((((v + 0x7676767676767676ull) | v) & 0x8080808080808080ull) != 0)
        return -1;
    // The first digit is the most significant: pairs, then fours, then all eight.
    v = ((v * 10) + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = ((v * 100) + (v >> 16)) & 0x0000FFFF0000FFFFull;
    v = ((v * 10000) + (v >> 32)) & 0xFFFFFFFFull;
    return int(v);
}

// TryReadPlainInt of bytes that may be read up to pReadable, which lies beyond p.
Q_ALWAYS_INLINE bool TryReadPlainInt(const char* p, qsizetype n, const char* pReadable, int32_t& v)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Up to 8 digits as one word; the byte at p may be read whatever n is.
        const bool fNeg = *p == '-';
        const qsizetype nDigits = n - fNeg;
        if (size_t(nDigits - 1) < 8 && pReadable - p >= 9) {
            const int d = DigitsOf8(p + fNeg, nDigits);
            if (d < 0)
                return false;
            v = fNeg ? -d : d;
            return true;
        }
    }
    return TryReadPlainInt(p, n, v);
}

// A whole number field: plain digits directly, anything else through the general integer reader.
bool TryReadInt(const QString& s, int32_t& n)
{
    return TryReadPlainInt(QStringView(s).utf16(), s.size(), n) || TryStrToInt(s, n);
}

QString RawText(uint64_t n)
{
    static const char aHex[] = "0123456789ABCDEF";
    QString s;
    s.reserve(16);
    for (int i = 0; i < 8; ++i) {
        uint8_t b = static_cast<uint8_t>(n >> (8 * i));
        s += QChar(aHex[b >> 4]);
        s += QChar(aHex[b & 15]);
    }
    return s;
}

template <typename TChar> int HexValue(TChar c)
{
    const unsigned u = unsigned(std::make_unsigned_t<TChar>(c));
    if (u >= '0' && u <= '9')
        return int(u - '0');
    if (u >= 'A' && u <= 'F')
        return int(u - 'A' + 10);
    if (u >= 'a' && u <= 'f')
        return int(u - 'a' + 10);
    return -1;
}

// Hexadecimal pairs into the bytes, first pair into byte 0; false for anything but up to 8 whole pairs.
template <typename TChar> bool TryReadRaw(const TChar* p, qsizetype n, uint64_t& v)
{
    if (n == 0 || n % 2 != 0 || n > 16)
        return false;
    uint64_t r = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        const int hi = HexValue(p[i]), lo = HexValue(p[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        r |= static_cast<uint64_t>(hi << 4 | lo) << (8 * (i / 2));
    }
    v = r;
    return true;
}

// ---- Reading the fields of a line. The decoded text goes through CsvReadField; the bytes of a line
// without quotes or CR, in a code page that keeps ASCII and with an ASCII separator (see
// TEvLogFile::TReadPlan), split at every separator byte into the same fields, and only the text
// columns are decoded.

// The fields of a decoded line.
class TEvLogTextFields
{
public:
    TEvLogTextFields(QStringView ALine, QChar ASep) : m_sLine(ALine), m_chSep(ASep) {}
    // Moves to the next field; true when it ends the line.
    bool Next()
    {
        bool fEnd = false;
        CsvReadField(m_sField, m_sLine, m_nPos, fEnd, m_chSep);
        return fEnd;
    }
    bool ReadInt(int32_t& v) const { return TryReadInt(m_sField, v); }
    bool ReadDate(TDateTime& dt) const { return TryReadDate(m_sField, dt); }
    bool ReadRaw(uint64_t& v) const { return TryReadRaw(QStringView(m_sField).utf16(), m_sField.size(), v); }
    bool IsEmpty() const { return m_sField.isEmpty(); }
    bool IsOne() const { return m_sField == u"1"; }
    QString Text() const { return m_sField; }

private:
    QStringView m_sLine;
    QChar m_chSep;
    qsizetype m_nPos = 0;
    QString m_sField;
};

// The fields of the bytes of a line as CsvReadField splits its text; see CanSplitBytes. With fMarked
// the separators of the line are given as bits (bit i for byte i, a line of at most 64 bytes), else
// they are looked for field by field.
template <bool fMarked> class TEvLogByteFields final
{
public:
    // The line's nLen bytes are followed by its line end, and whatever follows up to pReadable, which
    // may be read too.
    // The fields from byte nPos on (0, or just after a separator within the line).
    TEvLogByteFields(const char* pLine, qsizetype nLen, const char* pReadable, char chSep, uint64_t nSeps,
                     const TCodePageCodec& ACodec, qsizetype nPos = 0)
        : m_pLine(pLine), m_nLen(nLen), m_pReadable(pReadable), m_chSep(chSep), m_nSeps(nSeps), m_oCodec(ACodec),
          m_nPos(nPos)
    {
    }
    // For a plan that lets lines be split as bytes: whether this line may be.
    static bool CanSplitBytes(const char* pLine, qsizetype nLen, const char* pReadable)
    {
        return !HasEitherByte(pLine, pLine + nLen, '"', '\r', pReadable);
    }
    bool Next()
    {
        if (m_nPos < 0 || m_nPos >= m_nLen) {
            m_nPos = -1;
            m_pField = m_pLine;
            m_nField = 0;
            return true;
        }
        m_pField = m_pLine + m_nPos;
        qsizetype nEnd;
        if constexpr (fMarked) {
            nEnd = m_nSeps != 0 ? std::countr_zero(m_nSeps) : m_nLen;
            m_nSeps &= m_nSeps - 1;
        } else {
            nEnd = FindByte(m_pField, m_pLine + m_nLen, m_chSep, m_pReadable) - m_pLine;
        }
        m_nField = nEnd - m_nPos;
        m_nPos = nEnd + 1;
        // A separator that ends the line ends the row as well.
        if (m_nPos >= m_nLen) {
            m_nPos = -1;
            return true;
        }
        return false;
    }
    bool ReadInt(int32_t& v) const { return ReadInt(m_pField, m_nField, m_pReadable, m_oCodec, v); }
    // The same for the n bytes at p.
    Q_ALWAYS_INLINE static bool ReadInt(const char* p, qsizetype n, const char* pReadable, const TCodePageCodec& ACodec,
                                        int32_t& v)
    {
        return TryReadPlainInt(p, n, pReadable, v) || ReadOtherInt(p, n, ACodec, v);
    }
    bool ReadDate(TDateTime& dt) const
    {
        const int r = ReadWrittenDate(m_pField, m_nField, dt);
        return r >= 0 ? r == 1 : TryReadDate(Text(), dt);
    }
    bool ReadRaw(uint64_t& v) const { return TryReadRaw(m_pField, m_nField, v); }
    bool IsEmpty() const { return m_nField == 0; }
    bool IsOne() const { return m_nField == 1 && *m_pField == '1'; }
    QString Text() const { return m_nField == 0 ? QString() : m_oCodec.Decode(m_pField, m_nField); }

private:
    // A number in any other form the general reader takes, kept out of the way of plain digits.
    Q_NEVER_INLINE static bool ReadOtherInt(const char* p, qsizetype n, const TCodePageCodec& ACodec, int32_t& v)
    {
        return TryReadInt(n == 0 ? QString() : ACodec.Decode(p, n), v);
    }

    const char* m_pLine;
    qsizetype m_nLen;
    const char* m_pReadable;
    char m_chSep;
    // With fMarked: the separators not yet passed.
    uint64_t m_nSeps;
    const TCodePageCodec& m_oCodec;
    qsizetype m_nPos;
    const char* m_pField = nullptr;
    qsizetype m_nField = 0;
};

// The member of a record that each column of whole numbers is read into; null for the other columns
// and for ids that are no column (an enabled set holds 32).
using TEvLogIntMember = int32_t TEvLogRec::*;
constexpr std::array<TEvLogIntMember, 32> aEvLogIntMembers = [] {
    std::array<TEvLogIntMember, 32> a{};
    a[size_t(TEvLogParam::elpEventIdx)] = &TEvLogRec::m_nEvPos;
    a[size_t(TEvLogParam::elpEventType)] = &TEvLogRec::m_nTypeId;
    a[size_t(TEvLogParam::elpEventSubType)] = &TEvLogRec::m_nSubTypeId;
    a[size_t(TEvLogParam::elpEventFlags)] = &TEvLogRec::m_nEvFlags;
    a[size_t(TEvLogParam::elpMode)] = &TEvLogRec::m_nMode;
    a[size_t(TEvLogParam::elpKeyBankN)] = &TEvLogRec::m_nKeyBankN;
    a[size_t(TEvLogParam::elpKeyIdx)] = &TEvLogRec::m_nKeyPos;
    a[size_t(TEvLogParam::elpKeyType)] = &TEvLogRec::m_nKeyType;
    a[size_t(TEvLogParam::elpKeyFlags)] = &TEvLogRec::m_nKeyFlags;
    a[size_t(TEvLogParam::elpKeyAccess)] = &TEvLogRec::m_nKeyAccess;
    return a;
}();

template <typename TFields> Q_ALWAYS_INLINE void ReadIntField(const TFields& AFields, int32_t& v)
{
    int32_t n = 0;
    if (AFields.ReadInt(n))
        v = n;
}

#if defined(__SSE2__)
// The 16 bytes at p + i of a line of at most 64 bytes, their separators (vSep holds the separator in
// every byte) marked in VSeps and their quotes and CRs in VOthers, byte i + k by bit i + k.
Q_ALWAYS_INLINE __m128i MarkLineBytes16(const char* p, qsizetype i, __m128i vSep, uint64_t& VSeps, uint64_t& VOthers)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    VSeps |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vSep)))) << i;
    VOthers |= uint64_t(unsigned(_mm_movemask_epi8(others))) << i;
    return x;
}
#endif

// Reads the fields after the position into r, one for each of the columns. A field that does not read
// leaves its member as it was.
template <typename TFields>
Q_ALWAYS_INLINE void ReadEvLogColumns(TFields& AFields, const TEvLogFile::TColumns& AColumns, TEvLogRec& r)
{
    bool fEnd = false;
    for (int i = 0; i < AColumns.n && !fEnd; ++i) {
        const TEvLogParam p = AColumns.a[size_t(i)];
        fEnd = AFields.Next();
        if (const TEvLogIntMember pm = aEvLogIntMembers[size_t(p) % aEvLogIntMembers.size()]) {
            ReadIntField(AFields, r.*pm);
            continue;
        }
        switch (p) {
        case TEvLogParam::elpEventDate: {
            TDateTime dt = 0;
            if (AFields.ReadDate(dt))
                r.m_dtDate = dt;
            break;
        }
        case TEvLogParam::elpDirection:
            r.m_nDirect = AFields.IsEmpty() ? TPassageDirection::pdUndef
                          : AFields.IsOne() ? TPassageDirection::pdIn
                                            : TPassageDirection::pdOut;
            break;
        case TEvLogParam::elpKeyNumber:
            r.m_sKeyNum = AFields.Text();
            break;
        case TEvLogParam::elpEmployeeName:
            r.m_sUserName = AFields.Text();
            break;
        case TEvLogParam::elpEventRaw:
            AFields.ReadRaw(r.m_nRaw);
            break;
        case TEvLogParam::elpKeyDescription:
            r.m_sKeyDescription = AFields.Text();
            break;
        default:
            break;
        }
    }
}

// Reads the fields into r: the first is the position, then one for each of the columns. A field that
// does not read leaves its member as it was.
template <typename TFields>
Q_ALWAYS_INLINE void ReadEvLogFields(TFields& AFields, const TEvLogFile::TColumns& AColumns, TEvLogRec& r)
{
    const bool fEnd = AFields.Next();
    ReadIntField(AFields, r.m_nEvPos);
    if (!fEnd)
        ReadEvLogColumns(AFields, AColumns, r);
}

// ---- Lines built as bytes: the same text as BuildLine converted by StrToAnsi, without the detour
// through QString for numbers, dates and flags. Only for a separator below 0x80 and a code page that
// writes ASCII as itself. The bytes go straight into room made beforehand for the whole line.

// The two hexadecimal digits of every byte.
constexpr std::array<char, 512> HexPairs = [] {
    constexpr char aHex[] = "0123456789ABCDEF";
    std::array<char, 512> a{};
    for (size_t i = 0; i < 256; ++i) {
        a[2 * i] = aHex[i >> 4];
        a[2 * i + 1] = aHex[i & 15];
    }
    return a;
}();

// Room for one field that is no text: the longest, a date of a far year, quoted and every
// character doubled.
constexpr qsizetype cbMaxNumberField = 64;

class TEvLogLineBytes
{
public:
    TEvLogLineBytes(char* p, char chSep, const TCodePageCodec& ACodec, TEvLogFile::TDayText& ADay)
        : m_p(p), m_chSep(chSep), m_oCodec(ACodec), m_oDay(ADay)
    {
    }
    // The separator is one of the characters of numbers, dates, flags and raw bytes.
    // (A null separator counts as one, as the terminator of the characters' text would.) Looked up in
    // a table: this is asked for every push of lines.
    static bool IsSepInNumbers(char chSep)
    {
        static constexpr std::array<bool, 128> aInNumbers = [] {
            std::array<bool, 128> a{};
            for (const char c : std::string_view("0123456789ABCDEFx-.: ", 22))
                a[size_t(c)] = true;
            return a;
        }();
        const auto n = static_cast<unsigned char>(chSep);
        return n < aInNumbers.size() && aInNumbers[n];
    }

    // The room a line needs at most whose longest text has nText characters: a header may name a
    // column more than once.
    static qsizetype MaxBytes(qsizetype nText)
    {
        return (nOrderSize + 1) * (std::max(cbMaxNumberField, 2 * nText + 2) + 1) + 2;
    }
    char* End() const { return m_p; }

    // The bytes go through a pointer of the function's own: one written through m_p might be m_p
    // itself, which would then be read again after every byte.
    Q_ALWAYS_INLINE void Decimal(int64_t n)
    {
        char* p = m_p;
        // Most numbers of an event are small or -1 (not given).
        if (static_cast<uint64_t>(n) < 100) {
            if (n < 10)
                *p++ = char('0' + n);
            else
                p = PutTwoDigits(p, int(n));
        } else if (static_cast<uint64_t>(n) < 10000) {
            // A place in the event ring, most often.
            if (n < 1000)
                *p++ = char('0' + n / 100);
            else
                p = PutTwoDigits(p, int(n / 100));
            p = PutTwoDigits(p, int(n % 100));
        } else if (static_cast<uint64_t>(n) < 100000) {
            *p++ = char('0' + n / 10000);
            p = PutTwoDigits(p, int(n / 100 % 100));
            p = PutTwoDigits(p, int(n % 100));
        } else if (n == -1) {
            *p++ = '-';
            *p++ = '1';
        } else {
            p = WriteDecimalDigits(n, p);
        }
        m_p = p;
    }
    void Char(char c) { *m_p++ = c; }
    // Two digits of n (0 to 99).
    void TwoDigits(int n) { m_p = PutTwoDigits(m_p, n); }
    static char* PutTwoDigits(char* p, int n)
    {
        std::memcpy(p, DecimalDigitPairs + 2 * n, 2);
        return p + 2;
    }
    // The date as DateText writes it; a date of the kept day without a call.
    Q_ALWAYS_INLINE void Date(TDateTime dt)
    {
        if (dt == 0)
            return;
        if (!(dt >= m_oDay.dtFrom && dt < m_oDay.dtTo)) {
            OtherDayDate(dt);
            return;
        }
        // The milliseconds of the kept day as SplitDateTime rounds them, below a whole day.
        const double rMSecs = (dt - m_oDay.dtFrom) * static_cast<double>(MSecsPerDay);
        int64_t nMSecs = static_cast<int64_t>(rMSecs);
        if (rMSecs - static_cast<double>(nMSecs) >= 0.5)
            ++nMSecs;
        DayAndTime(nMSecs);
    }
    // "0x" and at least two hexadecimal digits, as FlagsText writes them.
    void Flags(int32_t n)
    {
        uint32_t v = static_cast<uint32_t>(n);
        const int nDigits = std::max(2, (35 - std::countl_zero(v | 1)) / 4);
        Char('0');
        Char('x');
        m_p += nDigits;
        char* p = m_p;
        for (int i = nDigits; i >= 2; i -= 2, v >>= 8) {
            p -= 2;
            std::memcpy(p, HexPairs.data() + 2 * (v & 0xFF), 2);
        }
        if (p > m_p - nDigits)
            *--p = HexPairs[2 * (v & 15) + 1];
    }
    // The eight bytes, lowest first, two hexadecimal digits each.
    void Raw(uint64_t n)
    {
        for (int i = 0; i < 8; ++i, n >>= 8)
            std::memcpy(m_p + 2 * i, HexPairs.data() + 2 * (n & 0xFF), 2);
        m_p += 16;
    }
    // The text field in the code page with its line breaks made blanks, as OneLine makes them, and
    // its end.
    // The text field of s (null: empty).
    Q_ALWAYS_INLINE void TextField(const QString* s)
    {
        // Most events have no holder or comment.
        if (!s || s->isEmpty()) {
            *m_p++ = m_chSep;
            return;
        }
        FilledTextField(*s);
    }
    void FilledTextField(const QString& s)
    {
        if (PlainAsciiInto(s)) {
            *m_p++ = m_chSep;
            return;
        }
        char* const pBegin = m_p;
        m_p = m_oCodec.EncodeInto(s, m_p);
        EndTextField(pBegin);
    }
    // The key number as one decimal number and its end: like a number, it needs quotes only when
    // the separator is a digit.
    template <bool fSepInNumbers> void KeyDecimalField(const TKeyNum& ANum)
    {
        static_assert(TKeyNum::MaxDecimalChars < cbMaxNumberField);
        char* const pBegin = m_p;
        m_p = ANum.FormatDecimalTo(m_p);
        EndNumberField<fSepInNumbers>(pBegin);
    }
    // Ends a text field that starts at pBegin, its characters written.
    void EndTextField(char* pBegin)
    {
        if (!HasSpecial(pBegin, m_p)) {
            *m_p++ = m_chSep;
            return;
        }
        char* pOut = pBegin;
        for (const char* p = pBegin; p < m_p; ++p) {
            if (*p == '\r' && p + 1 < m_p && p[1] == '\n')
                ++p;
            *pOut++ = *p == '\r' || *p == '\n' ? ' ' : *p;
        }
        m_p = pOut;
        EndField(pBegin);
    }
    // Ends a field that is no text: its characters need quotes only with a separator among them,
    // which only a separator among the characters of numbers (see IsSepInNumbers) can be.
    template <bool fSepInNumbers> void EndNumberField(char* pFrom)
    {
        if constexpr (fSepInNumbers)
            EndField(pFrom);
        else
            *m_p++ = m_chSep;
    }
    // Ends the field that starts at pFrom: quoted as CsvQuoteField quotes it, then the separator.
    void EndField(char* pFrom)
    {
        qsizetype nQuotes = 0;
        bool fQuote = false;
        for (const char* p = pFrom; p < m_p; ++p) {
            nQuotes += *p == '"';
            fQuote = fQuote || *p == '"' || *p == '\r' || *p == m_chSep;
        }
        if (fQuote) {
            // From the end backwards: the field moves right by its quotes and the opening one.
            char* pOut = m_p + nQuotes + 2;
            *--pOut = '"';
            for (const char* p = m_p; p > pFrom;) {
                const char c = *--p;
                *--pOut = c;
                if (c == '"')
                    *--pOut = '"';
            }
            *--pOut = '"';
            m_p += nQuotes + 2;
        }
        *m_p++ = m_chSep;
    }

private:
    // The date of a day other than the kept one: the day's text is made and kept first.
    Q_NEVER_INLINE void OtherDayDate(TDateTime dt)
    {
        int64_t nDays = 0, nMSecs = 0;
        SplitDateTime(dt, nDays, nMSecs);
        if (nDays != m_oDay.nDays && !MakeDayText(dt, nDays)) {
            const QByteArray a = DateText(dt).toLatin1().left(cbMaxNumberField / 2 - 1);
            std::memcpy(m_p, a.constData(), size_t(a.size()));
            m_p += a.size();
            return;
        }
        DayAndTime(nMSecs);
    }
    // The kept day's text and the time nMSecs into the day.
    Q_ALWAYS_INLINE void DayAndTime(int64_t nMSecs)
    {
        char* p = m_p;
        std::memcpy(p, m_oDay.a, sizeof m_oDay.a);
        p += sizeof m_oDay.a;
        // Below a day: unsigned 32-bit divisions by constants are the shortest.
        const auto nSecs = static_cast<uint32_t>(nMSecs) / 1000;
        const uint32_t nMins = nSecs / 60;
        PutTwoDigits(p, int(nMins / 60));
        p[2] = ':';
        PutTwoDigits(p + 3, int(nMins % 60));
        p[5] = ':';
        PutTwoDigits(p + 6, int(nSecs - 60 * nMins));
        m_p = p + 8;
    }
    // Writes the day's text of dt (day nDays) into the kept one; false for a year of other than four
    // digits, which DateText writes as it is.
    bool MakeDayText(TDateTime dt, int64_t nDays)
    {
        int y, mo, d;
        DecodeDate(dt, y, mo, d);
        if (y < 0 || y > 9999)
            return false;
        char* const p = m_p;
        TwoDigits(d);
        Char('.');
        TwoDigits(mo);
        Char('.');
        TwoDigits(y / 100);
        TwoDigits(y % 100);
        Char(' ');
        std::memcpy(m_oDay.a, p, sizeof m_oDay.a);
        m_oDay.nDays = nDays;
        m_oDay.dtFrom = static_cast<TDateTime>(nDays);
        m_oDay.dtTo = SureDayEnd(m_oDay.dtFrom);
        m_p = p;
        return true;
    }

    // Writes s as its own bytes when every character is ASCII and none needs quotes or a blank in
    // its place; false, with nothing of the line written, otherwise. The code page keeps ASCII here.
    bool PlainAsciiInto(const QString& s)
    {
#if defined(__SSE2__)
        const auto* pIn = reinterpret_cast<const char16_t*>(s.constData());
        const qsizetype n = s.size();
        if (n < 4)
            return false;
        const __m128i nNonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i aQuote = _mm_set1_epi16('"'), aCR = _mm_set1_epi16('\r'), aLF = _mm_set1_epi16('\n');
        const __m128i aSep = _mm_set1_epi16(static_cast<short>(static_cast<uint8_t>(m_chSep)));
        // The characters of v that may stand as they are, a pair of mask bits each.
        auto Plain = [&](__m128i v) {
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, aQuote), _mm_cmpeq_epi16(v, aCR)),
                                                 _mm_or_si128(_mm_cmpeq_epi16(v, aLF), _mm_cmpeq_epi16(v, aSep)));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, nNonAscii), _mm_setzero_si128());
            return _mm_movemask_epi8(_mm_andnot_si128(special, ascii));
        };
        if (n < 8) {
            // Two runs of four, overlapping when n is below eight.
            const __m128i v1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pIn));
            const __m128i v2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pIn + n - 4));
            if ((Plain(v1) & Plain(v2) & 0xFF) != 0xFF)
                return false;
            const int32_t n1 = _mm_cvtsi128_si32(_mm_packus_epi16(v1, v1));
            const int32_t n2 = _mm_cvtsi128_si32(_mm_packus_epi16(v2, v2));
            std::memcpy(m_p, &n1, 4);
            std::memcpy(m_p + n - 4, &n2, 4);
            m_p += n;
            return true;
        }
        // Runs of eight, the last one overlapping those before when n is no multiple of eight.
        for (qsizetype i = 0;; i += 8) {
            if (i + 8 > n)
                i = n - 8;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i));
            if (Plain(v) != 0xFFFF)
                return false;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(m_p + i), _mm_packus_epi16(v, v));
            if (i + 8 == n)
                break;
        }
        m_p += n;
        return true;
#else
        Q_UNUSED(s);
        return false;
#endif
    }

    // Whether [p, e) holds a quote, CR, LF or the separator. The room of a field reaches at least 64
    // bytes past its start (see MaxBytes): a field shorter than eight bytes is read as one word, the
    // bytes past its end masked off.
    bool HasSpecial(const char* p, const char* e) const
    {
        if constexpr (std::endian::native != std::endian::little)
            return HasEitherByte(p, e, '"', m_chSep) || HasEitherByte(p, e, '\r', '\n');
        auto Special = [this](uint64_t v) {
            return EqualBytes8(v, '"') | EqualBytes8(v, '\r') | EqualBytes8(v, '\n') | EqualBytes8(v, m_chSep);
        };
        if (e - p < 8)
            return (Special(LoadBytes8(p)) & ((uint64_t(1) << (8 * (e - p))) - 1)) != 0;
        for (; e - p > 8; p += 8)
            if (Special(LoadBytes8(p)))
                return true;
        // The last eight bytes, overlapping those already seen.
        return Special(LoadBytes8(e - 8)) != 0;
    }

    char* m_p;
    char m_chSep;
    const TCodePageCodec& m_oCodec;
    TEvLogFile::TDayText& m_oDay;
};

} // namespace

QStringList EvLogParamTitles()
{
    const QString sTitles = QCoreApplication::translate(
        "uCtrEventLog", "Position;Event;Date;Direct;Key number;Username;Raw;Subtype;Flags;Mode;"
                        "Key Bank;Key Position;Key Type;Key Flags;Key Access;Key Comment");
    // Split once per text of the titles on each thread: every new file of a log (after each archive)
    // writes a header.
    thread_local QString t_sSplit;
    thread_local QStringList t_aTitles;
    if (sTitles != t_sSplit || t_aTitles.isEmpty()) {
        QStringList titles = sTitles.split(u';');
        while (titles.size() < 16)
            titles.append(QString());
        t_aTitles = std::move(titles);
        t_sSplit = sTitles;
    }
    return t_aTitles;
}

void TEvLogRec::Clear()
{
    *this = TEvLogRec();
}

// ---- TEvLogFile ------------------------------------------------------------------------------------

TEvLogFile::TEvLogFile() : FCsvSep(u';'), FEvLogSValues(TEvLogParams::FromBits(DefaultEvLogSValues))
{
    FParsOrder.fill(TEvLogParam::EvLogParamUndef);
}

TEvLogFile::~TEvLogFile()
{
    Close();
}

void TEvLogFile::Close()
{
    if (m_hFile >= 0)
        ::close(m_hFile);
    m_hFile = -1;
    DropReadBytes();
    DropPushedEvents();
}

void TEvLogFile::ReadHeader(const QString& ALine)
{
    QChar ch;
    if (CsvDetectSeparator(ALine, ch))
        FCsvSep = ch;
    const QStringList titles = EvLogParamTitles();
    TEvLogParsOrder order;
    order.fill(TEvLogParam::EvLogParamUndef);
    TEvLogParams values{TEvLogParam::elpEventIdx};
    qsizetype nPos = ALine.isEmpty() ? -1 : 0;
    bool fEnd = false;
    QString sField;
    CsvReadField(sField, ALine, nPos, fEnd, FCsvSep); // Position
    for (int nPlace = 0; !fEnd && nPlace < nOrderSize; ++nPlace) {
        CsvReadField(sField, ALine, nPos, fEnd, FCsvSep);
        for (int n = 2; n <= 16; ++n) {
            if (titles[n - 1] == sField) {
                order[nPlace] = static_cast<TEvLogParam>(n);
                values.Include(static_cast<TEvLogParam>(n));
                break;
            }
        }
    }
    FParsOrder = order;
    FEvLogSValues = values;
    ConfigChanged();
}

QString TEvLogFile::BuildHeader() const
{
    const QStringList titles = EvLogParamTitles();
    const QString sSep(FCsvSep);
    QString s;
    CsvQuoteField(s, titles[0], sSep);
    for (TEvLogParam p : FParsOrder)
        if (p != TEvLogParam::EvLogParamUndef && FEvLogSValues.Contains(p))
            CsvQuoteField(s, titles[static_cast<int>(p) - 1], sSep);
    return s;
}

QString TEvLogFile::BuildLine(const TEvLogRec& r) const
{
    const QString sSep(FCsvSep);
    QString s;
    s.reserve(128);
    CsvQuoteField(s, QString::number(r.m_nEvPos), sSep);
    for (TEvLogParam p : FParsOrder) {
        if (p == TEvLogParam::EvLogParamUndef || !FEvLogSValues.Contains(p))
            continue;
        QString v;
        switch (p) {
        case TEvLogParam::elpEventIdx:
            v = QString::number(r.m_nEvPos);
            break;
        case TEvLogParam::elpEventType:
            v = QString::number(r.m_nTypeId);
            break;
        case TEvLogParam::elpEventDate:
            v = DateText(r.m_dtDate);
            break;
        case TEvLogParam::elpDirection:
            v = r.m_nDirect == TPassageDirection::pdIn    ? QStringLiteral("1")
                : r.m_nDirect == TPassageDirection::pdOut ? QStringLiteral("0")
                                                          : QString();
            break;
        case TEvLogParam::elpKeyNumber:
            v = OneLine(r.m_sKeyNum);
            break;
        case TEvLogParam::elpEmployeeName:
            v = OneLine(r.m_sUserName);
            break;
        case TEvLogParam::elpEventRaw:
            v = RawText(r.m_nRaw);
            break;
        case TEvLogParam::elpEventSubType:
            v = QString::number(r.m_nSubTypeId);
            break;
        case TEvLogParam::elpEventFlags:
            v = FlagsText(r.m_nEvFlags);
            break;
        case TEvLogParam::elpMode:
            v = QString::number(r.m_nMode);
            break;
        case TEvLogParam::elpKeyBankN:
            v = QString::number(r.m_nKeyBankN);
            break;
        case TEvLogParam::elpKeyIdx:
            v = QString::number(r.m_nKeyPos);
            break;
        case TEvLogParam::elpKeyType:
            v = QString::number(r.m_nKeyType);
            break;
        case TEvLogParam::elpKeyFlags:
            v = FlagsText(r.m_nKeyFlags);
            break;
        case TEvLogParam::elpKeyAccess:
            v = FlagsText(r.m_nKeyAccess);
            break;
        case TEvLogParam::elpKeyDescription:
            v = OneLine(r.m_sKeyDescription);
            break;
        default:
            break;
        }
        CsvQuoteField(s, v, sSep);
    }
    return s;
}

void TEvLogFile::AppendLine(const TEvLogRec& r, const TCodePageCodec& ACodec, QByteArray& VOut) const
{
    AppendLines(std::span<const TEvLogRec>(&r, 1), ACodec, VOut);
}

namespace {

// The fields of a line taken from a record.
struct TEvLogRecordFields
{
    const TEvLogRec& r;

    int32_t Pos() const { return r.m_nEvPos; }
    int32_t TypeId() const { return r.m_nTypeId; }
    TDateTime Date() const { return r.m_dtDate; }
    TPassageDirection Direct() const { return r.m_nDirect; }
    const TKeyNum* KeyDecimal() const { return nullptr; }
    const QString* KeyNum() const { return &r.m_sKeyNum; }
    const QString* UserName() const { return &r.m_sUserName; }
    const QString* KeyDescription() const { return &r.m_sKeyDescription; }
    uint64_t Raw() const { return r.m_nRaw; }
    int32_t SubTypeId() const { return r.m_nSubTypeId; }
    int32_t EvFlags() const { return r.m_nEvFlags; }
    int32_t Mode() const { return r.m_nMode; }
    int32_t KeyBankN() const { return r.m_nKeyBankN; }
    int32_t KeyPos() const { return r.m_nKeyPos; }
    int32_t KeyType() const { return r.m_nKeyType; }
    int32_t KeyFlags() const { return r.m_nKeyFlags; }
    int32_t KeyAccess() const { return r.m_nKeyAccess; }
};

// The event's 8 raw bytes, byte 0 in the low bits.
uint64_t EventRawBits(const TCtrEvent& AEvent)
{
    uint64_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&n, AEvent.m_aRaw.data(), sizeof n);
    } else {
        for (int i = 0; i < 8; ++i)
            n |= uint64_t(AEvent.m_aRaw[size_t(i)]) << (8 * i);
    }
    return n;
}

// The fields of a line taken from the event itself.
struct TEvLogEventFields
{
    const TEvLogEventLine& l;

    const TCtrEvent& Ev() const { return *l.pEvent; }
    int32_t Pos() const { return l.nPos; }
    int32_t TypeId() const { return l.nCode; }
    TDateTime Date() const { return Ev().m_dtDateTime; }
    TPassageDirection Direct() const { return Ev().GetDirect(); }
    const TKeyNum* KeyDecimal() const { return l.fKeyDecimal ? &Ev().m_rKey.m_rKeyNum : nullptr; }
    const QString* KeyNum() const { return l.pKeyNum; }
    const QString* UserName() const { return l.pUserName; }
    const QString* KeyDescription() const { return l.pKeyDescription; }
    uint64_t Raw() const { return EventRawBits(Ev()); }
    int32_t SubTypeId() const { return Ev().SubType(); }
    int32_t EvFlags() const { return Ev().EvFlags(); }
    int32_t Mode() const { return Ev().GetMode(); }
    int32_t KeyBankN() const { return Ev().m_nKeyBankN; }
    int32_t KeyPos() const { return Ev().m_nKeyIdx; }
    // The key's type, flags and access: 0 for an event that names no place in the key memory.
    bool HasKeyPos() const { return Ev().m_nKeyIdx != -1; }
    int32_t KeyType() const { return HasKeyPos() ? int32_t(Ev().m_rKey.m_nKeyType) : 0; }
    int32_t KeyFlags() const { return HasKeyPos() ? Ev().m_rKey.m_nKeyFlags : 0; }
    int32_t KeyAccess() const { return HasKeyPos() ? Ev().m_rKey.m_nAccess : 0; }
};

// Writes the line of the fields f and its CR LF.
// fSepInNumbers: the separator is one of the characters of numbers (see IsSepInNumbers).
template <bool fSepInNumbers, typename TFields>
Q_ALWAYS_INLINE void WriteLineBytes(TEvLogLineBytes& out, const TFields& f, const TEvLogFile::TColumns& AColumns)
{
    char* pField = out.End();
    out.Decimal(f.Pos());
    out.EndNumberField<fSepInNumbers>(pField);
    for (int i = 0; i < AColumns.n; ++i) {
        const TEvLogParam p = AColumns.a[size_t(i)];
        pField = out.End();
        switch (p) {
        case TEvLogParam::elpEventIdx:
            out.Decimal(f.Pos());
            break;
        case TEvLogParam::elpEventType:
            out.Decimal(f.TypeId());
            break;
        case TEvLogParam::elpEventDate:
            out.Date(f.Date());
            break;
        case TEvLogParam::elpDirection:
            if (f.Direct() == TPassageDirection::pdIn)
                out.Char('1');
            else if (f.Direct() == TPassageDirection::pdOut)
                out.Char('0');
            break;
        case TEvLogParam::elpKeyNumber:
            if (const TKeyNum* pNum = f.KeyDecimal())
                out.KeyDecimalField<fSepInNumbers>(*pNum);
            else
                out.TextField(f.KeyNum());
            continue;
        case TEvLogParam::elpEmployeeName:
            out.TextField(f.UserName());
            continue;
        case TEvLogParam::elpEventRaw:
            out.Raw(f.Raw());
            break;
        case TEvLogParam::elpEventSubType:
            out.Decimal(f.SubTypeId());
            break;
        case TEvLogParam::elpEventFlags:
            out.Flags(f.EvFlags());
            break;
        case TEvLogParam::elpMode:
            out.Decimal(f.Mode());
            break;
        case TEvLogParam::elpKeyBankN:
            out.Decimal(f.KeyBankN());
            break;
        case TEvLogParam::elpKeyIdx:
            out.Decimal(f.KeyPos());
            break;
        case TEvLogParam::elpKeyType:
            out.Decimal(f.KeyType());
            break;
        case TEvLogParam::elpKeyFlags:
            out.Flags(f.KeyFlags());
            break;
        case TEvLogParam::elpKeyAccess:
            out.Flags(f.KeyAccess());
            break;
        case TEvLogParam::elpKeyDescription:
            out.TextField(f.KeyDescription());
            continue;
        default:
            break;
        }
        out.EndNumberField<fSepInNumbers>(pField);
    }
    out.Char('\r');
    out.Char('\n');
}

// The room the line of f needs at most.
template <typename TFields> qsizetype EvLogLineRoom(const TFields& f)
{
    auto Size = [](const QString* p) { return p ? p->size() : 0; };
    return TEvLogLineBytes::MaxBytes(std::max({Size(f.KeyNum()), Size(f.UserName()), Size(f.KeyDescription())}));
}

// Appends the lines of ARecs as bytes to VOut (see TEvLogFile::AppendLines).
template <bool fSepInNumbers>
void WriteLinesBytes(std::span<const TEvLogRec> ARecs, char chSep,
                     const TCodePageCodec& ACodec, const TEvLogFile::TColumns& AColumns, TEvLogFile::TDayText& VDay,
                     QByteArray& VOut)
{
    // The lines go into the room the array has, made larger only when a line might not fit.
    qsizetype nUsed = VOut.size();
    for (size_t i = 0; i < ARecs.size(); ++i) {
        const TEvLogRecordFields f{ARecs[i]};
        const qsizetype nNeed = nUsed + EvLogLineRoom(f);
        if (nNeed > VOut.size())
            VOut.resize(qMax(qMax(nNeed, VOut.capacity()), 2 * VOut.size()));
        TEvLogLineBytes out(VOut.data() + nUsed, chSep, ACodec, VDay);
        WriteLineBytes<fSepInNumbers>(out, f, AColumns);
        nUsed = out.End() - VOut.constData();
    }
    VOut.resize(nUsed);
}

} // namespace

TEvLogRec TEvLogEventLine::Record() const
{
    const TEvLogEventFields f{*this};
    TEvLogRec r;
    r.m_nEvPos = f.Pos();
    r.m_nTypeId = f.TypeId();
    r.m_dtDate = f.Date();
    r.m_nDirect = f.Direct();
    if (const TKeyNum* pNum = f.KeyDecimal()) {
        char aDigits[TKeyNum::MaxDecimalChars];
        r.m_sKeyNum = QString::fromLatin1(aDigits, pNum->FormatDecimalTo(aDigits) - aDigits);
    }
    else if (f.KeyNum())
        r.m_sKeyNum = *f.KeyNum();
    if (f.UserName())
        r.m_sUserName = *f.UserName();
    r.m_nRaw = f.Raw();
    r.m_nSubTypeId = f.SubTypeId();
    r.m_nEvFlags = f.EvFlags();
    r.m_nMode = f.Mode();
    r.m_nKeyBankN = f.KeyBankN();
    r.m_nKeyPos = f.KeyPos();
    r.m_nKeyType = f.KeyType();
    r.m_nKeyFlags = f.KeyFlags();
    r.m_nKeyAccess = f.KeyAccess();
    if (f.KeyDescription())
        r.m_sKeyDescription = *f.KeyDescription();
    return r;
}

int TEvLogFile::PushBytesMode(const TCodePageCodec& ACodec) const
{
    // A separator outside ASCII, or "?" (what a character the code page lacks becomes), is judged on
    // the text before conversion, as BuildLine does; a code page that writes ASCII otherwise gets the
    // text converted whole.
    if (FCsvSep.unicode() >= 0x80 || FCsvSep == u'?' || !ACodec.KeepsAscii())
        return 0;
    // Numbers need quotes only with a separator among their characters, which is rare: the writer
    // for the separator is chosen once for all the lines.
    return TEvLogLineBytes::IsSepInNumbers(char(FCsvSep.unicode())) ? 2 : 1;
}

void TEvLogFile::PushEvent(const TEvLogEventLine& ALine)
{
    if (m_hFile < 0)
        RaiseOSError(EBADF);
    if (m_nPushed == 0)
        BeginPush();
    if (m_nPushBytesMode == 0) {
        const TEvLogRec r = ALine.Record();
        PushEvents(std::span<const TEvLogRec>(&r, 1));
        return;
    }
    // The line goes into the room the array has, made larger only when it might not fit.
    const TEvLogEventFields f{ALine};
    const qsizetype nNeed = m_nPushedBytes + EvLogLineRoom(f);
    if (nNeed > m_aLineBytes.size())
        m_aLineBytes.resize(qMax(qMax(nNeed, m_aLineBytes.capacity()), 2 * m_aLineBytes.size()));
    TEvLogLineBytes out(m_aLineBytes.data() + m_nPushedBytes, char(FCsvSep.unicode()), *m_oPushCodec, m_oPushDay);
    if (m_nPushBytesMode == 2)
        WriteLineBytes<true>(out, f, m_oPushColumns);
    else
        WriteLineBytes<false>(out, f, m_oPushColumns);
    m_nPushedBytes = out.End() - m_aLineBytes.constData();
    ++m_nPushed;
}

TEvLogFile::TColumns TEvLogFile::Columns() const
{
    TColumns cols;
    for (TEvLogParam p : FParsOrder)
        if (p != TEvLogParam::EvLogParamUndef && FEvLogSValues.Contains(p))
            cols.a[size_t(cols.n++)] = p;
    return cols;
}

void TEvLogFile::AppendLines(std::span<const TEvLogRec> ARecs, const TCodePageCodec& ACodec, QByteArray& VOut) const
{
    TDayText oDay;
    AppendLines(ARecs, ACodec, Columns(), oDay, VOut);
}

void TEvLogFile::AppendLines(std::span<const TEvLogRec> ARecs, const TCodePageCodec& ACodec, const TColumns& AColumns, TDayText& VDay,
                             QByteArray& VOut) const
{
    const int nMode = PushBytesMode(ACodec);
    if (nMode == 0) {
        for (const TEvLogRec& r : ARecs) {
            ACodec.AppendEncoded(BuildLine(r), VOut);
            VOut += "\r\n";
        }
        return;
    }
    const char chSep = char(FCsvSep.unicode());
    if (nMode == 2)
        WriteLinesBytes<true>(ARecs, chSep, ACodec, AColumns, VDay, VOut);
    else
        WriteLinesBytes<false>(ARecs, chSep, ACodec, AColumns, VDay, VOut);
}

void TEvLogFile::ParseLine(const QString& ALine, TEvLogRec& r) const
{
    if (ALine.isEmpty())
        return;
    TEvLogTextFields fields(ALine, FCsvSep);
    ReadEvLogFields(fields, Columns(), r);
}

void TEvLogFile::ParseLine(const char* pLine, qsizetype nLen, const TCodePageCodec& ACodec, TEvLogRec& r) const
{
    ParseLine(pLine, nLen, pLine + nLen, ACodec, MakeReadPlan(ACodec), r);
}

TEvLogFile::TReadPlan TEvLogFile::MakeReadPlan(const TCodePageCodec& ACodec) const
{
    TReadPlan plan;
    plan.chSep = FCsvSep.unicode();
    plan.fValid = true;
    plan.fSplitBytes = FCsvSep.unicode() < 0x80 && ACodec.KeepsAscii();
    std::fill(std::begin(plan.aSep16), std::end(plan.aSep16), char(FCsvSep.unicode()));
    plan.columns = Columns();
    return plan;
}

void TEvLogFile::ParseLine(const char* pLine, qsizetype nLen, const char* pReadable, const TCodePageCodec& ACodec,
                           const TReadPlan& APlan, TEvLogRec& r) const
{
    if (nLen >= 2 && pLine[nLen - 1] == '\n' && pLine[nLen - 2] == '\r')
        nLen -= 2;
    else
        while (nLen > 0 && (pLine[nLen - 1] == '\r' || pLine[nLen - 1] == '\n'))
            --nLen;
    if (nLen == 0)
        return;
    if (APlan.fSplitBytes) {
#if defined(__SSE2__)
        // A line of up to 64 bytes is looked at 16 bytes at a time for its separators, quotes and CRs
        // at once.
        if (nLen <= 64 && pReadable - pLine >= ((nLen + 15) & ~qsizetype(15))) {
            const __m128i vSep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(APlan.aSep16));
            uint64_t nSeps = 0, nOthers = 0;
            for (qsizetype i = 0; i < nLen; i += 16)
                MarkLineBytes16(pLine, i, vSep, nSeps, nOthers);
            const uint64_t nInLine = ~uint64_t(0) >> (64 - nLen);
            if ((nOthers & nInLine) == 0) {
                TEvLogByteFields<true> fields(pLine, nLen, pReadable, char(APlan.chSep), nSeps & nInLine, ACodec);
                ReadEvLogFields(fields, APlan.columns, r);
            } else {
                ParseLine(ACodec.Decode(pLine, nLen), r);
            }
            return;
        }
#endif
        if (TEvLogByteFields<false>::CanSplitBytes(pLine, nLen, pReadable)) {
            TEvLogByteFields<false> fields(pLine, nLen, pReadable, char(APlan.chSep), 0, ACodec);
            ReadEvLogFields(fields, APlan.columns, r);
            return;
        }
    }
    ParseLine(ACodec.Decode(pLine, nLen), r);
}

// The rest of ParseNextLine, kept apart so that reading a line of numbers needs little of the
// processor's registers and stack.
void TEvLogFile::ReadMarkedColumns(const char* p, qsizetype nLen, const char* e, uint64_t nSeps, qsizetype nFrom,
                                   const TCodePageCodec& ACodec, const TReadPlan& APlan, TEvLogRec& r) const
{
    TEvLogByteFields<true> fields(p, nLen, e, char(APlan.chSep), nSeps, ACodec, nFrom);
    ReadEvLogColumns(fields, APlan.columns, r);
}

void TEvLogFile::ParseDecodedLine(const char* p, qsizetype nLen, const TCodePageCodec& ACodec, TEvLogRec& r) const
{
    ParseLine(ACodec.Decode(p, nLen), r);
}

Q_ALWAYS_INLINE const char* TEvLogFile::ParseNextLine(const char* p, const char* e, const TCodePageCodec& ACodec,
                                                      const TReadPlan& APlan, TEvLogRec& r) const
{
#if defined(__SSE2__)
    // The line end and the separators, quotes and CRs before it, 16 bytes at a time.
    const __m128i vLF = _mm_set1_epi8('\n');
    const __m128i vSep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(APlan.aSep16));
    uint64_t nSeps = 0, nOthers = 0;
    qsizetype nLF = -1;
    if (e - p < 64)
        return nullptr;
    for (qsizetype i = 0;; i += 16) {
        if (i == 64)
            return nullptr;
        const __m128i x = MarkLineBytes16(p, i, vSep, nSeps, nOthers);
        if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vLF)))) {
            nLF = i + std::countr_zero(m);
            break;
        }
    }
    qsizetype nLen = nLF;
    while (nLen > 0 && p[nLen - 1] == '\r')
        --nLen;
    if (nLen > 0) {
        const uint64_t nInLine = ~uint64_t(0) >> (64 - nLen);
        if (APlan.fSplitBytes && (nOthers & nInLine) == 0) {
            // The position, then the columns after it.
            nSeps &= nInLine;
            const qsizetype nPosEnd = nSeps != 0 ? std::countr_zero(nSeps) : nLen;
            int32_t n = 0;
            if (TEvLogByteFields<true>::ReadInt(p, nPosEnd, e, ACodec, n))
                r.m_nEvPos = n;
            if (nPosEnd + 1 < nLen && APlan.columns.n > 0)
                ReadMarkedColumns(p, nLen, e, nSeps & (nSeps - 1), nPosEnd + 1, ACodec, APlan, r);
        } else {
            ParseDecodedLine(p, nLen, ACodec, r);
        }
    }
    return p + nLF + 1;
#else
    Q_UNUSED(p);
    Q_UNUSED(e);
    Q_UNUSED(ACodec);
    Q_UNUSED(APlan);
    Q_UNUSED(r);
    return nullptr;
#endif
}

// Here rather than with the other file operations, so that reading a line in order is one call.
bool TEvLogFile::GetEvent(int32_t AIndex, TEvLogRec& ARec)
{
    // Every member as a new record has it, numbers other than type, date and raw bytes -1.
    ARec.m_nEvPos = -1;
    ARec.m_nTypeId = 0;
    ARec.m_dtDate = 0;
    ARec.m_nDirect = TPassageDirection::pdUndef;
    ARec.m_sKeyNum.clear();
    ARec.m_sUserName.clear();
    ARec.m_nRaw = 0;
    ARec.m_nSubTypeId = ARec.m_nEvFlags = ARec.m_nMode = -1;
    ARec.m_nKeyBankN = ARec.m_nKeyPos = ARec.m_nKeyType = ARec.m_nKeyFlags = ARec.m_nKeyAccess = -1;
    ARec.m_sKeyDescription.clear();
    // The line after the one read last, not the last line, among the bytes at hand: read in one go.
    const size_t nLine = static_cast<size_t>(AIndex) + (m_nBegEvPos > 0 ? 1 : 0);
    if (m_hFile >= 0 && AIndex >= 0 && nLine == m_nNextLine && nLine + 1 < m_aLinePos.size() && m_oReadPlan.fValid) {
        const int64_t nIn = m_nNextLineFrom - m_nReadBlockPos;
        const qsizetype nSize = m_aReadBlock.size();
        if (nIn >= 0 && nIn < nSize) {
            const char* const pFrom = m_aReadBlock.constData() + nIn;
            if (const char* pEnd = ParseNextLine(pFrom, pFrom + (nSize - nIn), *m_oCodec, m_oReadPlan, ARec)) {
                m_nNextLine = nLine + 1;
                m_nNextLineFrom += pEnd - pFrom;
                return true;
            }
        }
    }
    return ReadEventLine(AIndex, ARec);
}

bool TEvLogFile::ReadEventLine(int32_t AIndex, TEvLogRec& ARec)
{
    if (m_hFile < 0 || AIndex < 0)
        return false;
    const size_t nLine = static_cast<size_t>(AIndex) + (m_nBegEvPos > 0 ? 1 : 0);
    if (nLine >= m_aLinePos.size())
        return false;
    // The line starts where the line before it ends, known when that one was read last. The last
    // line may lack its LF.
    int64_t nFrom = m_nNextLineFrom;
    if (nLine != m_nNextLine && !FindLineStart(nLine, nFrom))
        return false;
    const TCodePageCodec& codec = Codec();
    if (!m_oReadPlan.fValid)
        m_oReadPlan = MakeReadPlan(codec);
    int64_t nTo;
    const char* pReadable;
    const char* p = nullptr;
    if (nLine + 1 < m_aLinePos.size()) {
        const int64_t nIn = nFrom - m_nReadBlockPos;
        const qsizetype nSize = m_aReadBlock.size();
        if (nIn >= 0 && nIn < nSize) {
            const char* const pFrom = m_aReadBlock.constData() + nIn;
            const char* const e = pFrom + (nSize - nIn);
            if (const char* pEnd = ParseNextLine(pFrom, e, codec, m_oReadPlan, ARec)) {
                m_nNextLine = nLine + 1;
                m_nNextLineFrom = nFrom + (pEnd - pFrom);
                return true;
            }
            const char* const pLF = FindByte(pFrom, e, '\n');
            if (pLF != e) {
                p = pFrom;
                nTo = nFrom + (pLF - pFrom) + 1;
                pReadable = e;
            }
        }
        if (!p)
            p = ReadLineFromFile(nFrom, nTo, pReadable);
    } else {
        nTo = m_aLinePos.back();
        if (nTo <= nFrom)
            return true;
        p = ReadBytes(nFrom, nTo, pReadable);
    }
    if (!p)
        return false;
    m_nNextLine = nLine + 1;
    m_nNextLineFrom = nTo;
    ParseLine(p, nTo - nFrom, pReadable, codec, m_oReadPlan, ARec);
    return true;
}

// ---- Archive names ---------------------------------------------------------------------------------

QString FormatArchEvLogFileName(int AYear, int AMonth, int ADay, TEvLogSplitMode ASplitMode)
{
    // The dates of a calendar written digit by digit, as the format writes them.
    if (AYear >= 0 && AYear <= 9999 && AMonth >= 0 && AMonth <= 99 && ADay >= 0 && ADay <= 99) {
        char a[] = "VNddmmyyyy.csv";
        char* p = a + 2;
        auto Two = [&p](int n) {
            *p++ = char('0' + n / 10);
            *p++ = char('0' + n % 10);
        };
        if (ASplitMode != TEvLogSplitMode::elsByMonth)
            Two(ADay);
        Two(AMonth);
        Two(AYear / 100);
        Two(AYear % 100);
        std::memcpy(p, ".csv", 4);
        return QString::fromLatin1(a, p + 4 - a);
    }
    if (ASplitMode == TEvLogSplitMode::elsByMonth)
        return QStringLiteral("VN") + Format("%.2d%.4d.csv", {AMonth, AYear});
    return QStringLiteral("VN") + Format("%.2d%.2d%.4d.csv", {ADay, AMonth, AYear});
}

QString GetArchEvLogFileName(TDateTime ADate, TEvLogSplitMode ASplitMode)
{
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    return FormatArchEvLogFileName(y, m, d, ASplitMode);
}
