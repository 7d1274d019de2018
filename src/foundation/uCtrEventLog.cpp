#include "foundation/uCtrEventLog.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uTableExport.h"

#include <QCoreApplication>
#include <charconv>
#include <cstring>
#include <type_traits>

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
template <typename TChar>
int DigitsOf(const TChar* p, qsizetype n)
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
template <typename TChar>
int ReadWrittenDate(const TChar* p, qsizetype n, TDateTime& dt)
{
    if (n != 19 || p[2] != '.' || p[5] != '.' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return -1;
    const int d = DigitsOf(p, 2), mo = DigitsOf(p + 3, 2), y = DigitsOf(p + 6, 4), h = DigitsOf(p + 11, 2),
              mi = DigitsOf(p + 14, 2), sec = DigitsOf(p + 17, 2);
    if (d < 0 || mo < 0 || y < 0 || h < 0 || mi < 0 || sec < 0)
        return -1;
    return TryEncodeDateTime(y, mo, d, h, mi, sec, 0, dt) ? 1 : 0;
}

bool TryReadDate(const QString& s, TDateTime& dt)
{
    // The written layout is read without the general scanner, which reads it alike.
    const int r = ReadWrittenDate(s.utf16(), s.size(), dt);
    if (r >= 0)
        return r == 1;
    int32_t d = 0, mo = 0, y = 0, h = 0, mi = 0, sec = 0;
    if (ScanStr(s, QStringLiteral("%d.%d.%d %d:%d:%d"), {&d, &mo, &y, &h, &mi, &sec}) != 6)
        return false;
    return TryEncodeDateTime(y, mo, d, h, mi, sec, 0, dt);
}

// A plain run of up to 9 digits with an optional "-"; false for anything else.
template <typename TChar>
bool TryReadPlainInt(const TChar* p, qsizetype n, int32_t& v)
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

// A whole number field: plain digits directly, anything else through the general integer reader.
bool TryReadInt(const QString& s, int32_t& n)
{
    return TryReadPlainInt(s.utf16(), s.size(), n) || TryStrToInt(s, n);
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

template <typename TChar>
int HexValue(TChar c)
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
template <typename TChar>
bool TryReadRaw(const TChar* p, qsizetype n, uint64_t& v)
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
// without quotes or CR, in a code page that keeps ASCII and with an ASCII separator, split at every
// separator byte into the same fields, and only the text columns are decoded.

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
    bool ReadRaw(uint64_t& v) const { return TryReadRaw(m_sField.utf16(), m_sField.size(), v); }
    bool IsEmpty() const { return m_sField.isEmpty(); }
    bool IsOne() const { return m_sField == u"1"; }
    QString Text() const { return m_sField; }

private:
    QStringView m_sLine;
    QChar m_chSep;
    qsizetype m_nPos = 0;
    QString m_sField;
};

// The fields of the bytes of a line as CsvReadField splits its text; see CanSplitBytes.
class TEvLogByteFields
{
public:
    TEvLogByteFields(const char* pLine, qsizetype nLen, char chSep, const TCodePageCodec& ACodec)
        : m_pLine(pLine), m_nLen(nLen), m_chSep(chSep), m_oCodec(ACodec)
    {
    }
    static bool CanSplitBytes(const char* pLine, qsizetype nLen, QChar chSep, const TCodePageCodec& ACodec)
    {
        return chSep.unicode() < 0x80 && ACodec.KeepsAscii() && !std::memchr(pLine, '"', size_t(nLen)) &&
               !std::memchr(pLine, '\r', size_t(nLen));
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
        const void* pSep = std::memchr(m_pField, m_chSep, size_t(m_nLen - m_nPos));
        m_nField = pSep ? static_cast<const char*>(pSep) - m_pField : m_nLen - m_nPos;
        m_nPos += m_nField + 1;
        // A separator that ends the line ends the row as well.
        if (m_nPos >= m_nLen) {
            m_nPos = -1;
            return true;
        }
        return false;
    }
    bool ReadInt(int32_t& v) const { return TryReadPlainInt(m_pField, m_nField, v) || TryReadInt(Text(), v); }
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
    const char* m_pLine;
    qsizetype m_nLen;
    char m_chSep;
    const TCodePageCodec& m_oCodec;
    qsizetype m_nPos = 0;
    const char* m_pField = nullptr;
    qsizetype m_nField = 0;
};

// Reads the fields into r: the first is the position, then one for each enabled column in the order.
// A field that does not read leaves its member as it was.
template <typename TFields>
void ReadEvLogFields(TFields& AFields, const TEvLogParsOrder& AOrder, TEvLogParams AValues, TEvLogRec& r)
{
    auto ReadInt = [&AFields](int32_t& v) {
        int32_t n = 0;
        if (AFields.ReadInt(n))
            v = n;
    };
    bool fEnd = AFields.Next();
    ReadInt(r.m_nEvPos);
    for (TEvLogParam p : AOrder) {
        if (fEnd)
            break;
        if (p == TEvLogParam::EvLogParamUndef || !AValues.Contains(p))
            continue;
        fEnd = AFields.Next();
        switch (p) {
        case TEvLogParam::elpEventIdx:
            ReadInt(r.m_nEvPos);
            break;
        case TEvLogParam::elpEventType:
            ReadInt(r.m_nTypeId);
            break;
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
        case TEvLogParam::elpEventSubType:
            ReadInt(r.m_nSubTypeId);
            break;
        case TEvLogParam::elpEventFlags:
            ReadInt(r.m_nEvFlags);
            break;
        case TEvLogParam::elpMode:
            ReadInt(r.m_nMode);
            break;
        case TEvLogParam::elpKeyBankN:
            ReadInt(r.m_nKeyBankN);
            break;
        case TEvLogParam::elpKeyIdx:
            ReadInt(r.m_nKeyPos);
            break;
        case TEvLogParam::elpKeyType:
            ReadInt(r.m_nKeyType);
            break;
        case TEvLogParam::elpKeyFlags:
            ReadInt(r.m_nKeyFlags);
            break;
        case TEvLogParam::elpKeyAccess:
            ReadInt(r.m_nKeyAccess);
            break;
        case TEvLogParam::elpKeyDescription:
            r.m_sKeyDescription = AFields.Text();
            break;
        default:
            break;
        }
    }
}

// ---- Lines built as bytes: the same text as BuildLine converted by StrToAnsi, without the detour
// through QString for numbers, dates and flags. Only for a separator below 0x80, which every
// single-byte code page writes as itself.

void AppendDecimal(QByteArray& out, int64_t n)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr - buf);
}

void AppendPadded(char*& p, int n, int nWidth)
{
    for (int i = nWidth - 1; i >= 0; --i, n /= 10)
        p[i] = char('0' + n % 10);
    p += nWidth;
}

void AppendDateBytes(QByteArray& out, TDateTime dt)
{
    if (dt == 0)
        return;
    int y, mo, d, h, mi, sec, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, sec, ms);
    if (y < 0 || y > 9999) {
        out += DateText(dt).toLatin1();
        return;
    }
    char buf[19];
    char* p = buf;
    AppendPadded(p, d, 2);
    *p++ = '.';
    AppendPadded(p, mo, 2);
    *p++ = '.';
    AppendPadded(p, y, 4);
    *p++ = ' ';
    AppendPadded(p, h, 2);
    *p++ = ':';
    AppendPadded(p, mi, 2);
    *p++ = ':';
    AppendPadded(p, sec, 2);
    out.append(buf, p - buf);
}

void AppendFlagsBytes(QByteArray& out, int32_t n)
{
    static const char aHex[] = "0123456789ABCDEF";
    char buf[10];
    char* pEnd = buf + sizeof buf;
    char* p = pEnd;
    uint32_t v = static_cast<uint32_t>(n);
    do {
        *--p = aHex[v & 15];
        v >>= 4;
    } while (v != 0);
    if (pEnd - p < 2)
        *--p = '0';
    out += "0x";
    out.append(p, pEnd - p);
}

void AppendRawBytes(QByteArray& out, uint64_t n)
{
    static const char aHex[] = "0123456789ABCDEF";
    char buf[16];
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = static_cast<uint8_t>(n >> (8 * i));
        buf[2 * i] = aHex[b >> 4];
        buf[2 * i + 1] = aHex[b & 15];
    }
    out.append(buf, 16);
}

// Appends the field from nFrom of out on, quoted as CsvQuoteField quotes, and the separator.
void EndField(QByteArray& out, qsizetype nFrom, char chSep)
{
    const char* p = out.constData() + nFrom;
    const qsizetype n = out.size() - nFrom;
    bool fQuote = false;
    for (qsizetype i = 0; i < n && !fQuote; ++i)
        fQuote = p[i] == '"' || p[i] == '\r' || p[i] == chSep;
    if (fQuote) {
        const QByteArray aField = out.mid(nFrom);
        out.truncate(nFrom);
        out += '"';
        for (char c : aField) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    out += chSep;
}

} // namespace

QStringList EvLogParamTitles()
{
    QStringList titles = QCoreApplication::translate(
                             "uCtrEventLog", "Position;Event;Date;Direct;Key number;Username;Raw;Subtype;Flags;Mode;"
                                             "Key Bank;Key Position;Key Type;Key Flags;Key Access;Key Comment")
                             .split(u';');
    while (titles.size() < 16)
        titles.append(QString());
    return titles;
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
    // A separator outside ASCII, or "?" (what a character the code page lacks becomes), is judged on
    // the text before conversion, as BuildLine does; a code page that writes ASCII otherwise gets the
    // text converted whole.
    if (FCsvSep.unicode() >= 0x80 || FCsvSep == u'?' || !ACodec.KeepsAscii()) {
        ACodec.AppendEncoded(BuildLine(r), VOut);
        VOut += "\r\n";
        return;
    }
    const char chSep = char(FCsvSep.unicode());
    qsizetype nFrom = VOut.size();
    AppendDecimal(VOut, r.m_nEvPos);
    EndField(VOut, nFrom, chSep);
    for (TEvLogParam p : FParsOrder) {
        if (p == TEvLogParam::EvLogParamUndef || !FEvLogSValues.Contains(p))
            continue;
        nFrom = VOut.size();
        switch (p) {
        case TEvLogParam::elpEventIdx:
            AppendDecimal(VOut, r.m_nEvPos);
            break;
        case TEvLogParam::elpEventType:
            AppendDecimal(VOut, r.m_nTypeId);
            break;
        case TEvLogParam::elpEventDate:
            AppendDateBytes(VOut, r.m_dtDate);
            break;
        case TEvLogParam::elpDirection:
            if (r.m_nDirect == TPassageDirection::pdIn)
                VOut += '1';
            else if (r.m_nDirect == TPassageDirection::pdOut)
                VOut += '0';
            break;
        case TEvLogParam::elpKeyNumber:
            ACodec.AppendEncoded(OneLine(r.m_sKeyNum), VOut);
            break;
        case TEvLogParam::elpEmployeeName:
            ACodec.AppendEncoded(OneLine(r.m_sUserName), VOut);
            break;
        case TEvLogParam::elpEventRaw:
            AppendRawBytes(VOut, r.m_nRaw);
            break;
        case TEvLogParam::elpEventSubType:
            AppendDecimal(VOut, r.m_nSubTypeId);
            break;
        case TEvLogParam::elpEventFlags:
            AppendFlagsBytes(VOut, r.m_nEvFlags);
            break;
        case TEvLogParam::elpMode:
            AppendDecimal(VOut, r.m_nMode);
            break;
        case TEvLogParam::elpKeyBankN:
            AppendDecimal(VOut, r.m_nKeyBankN);
            break;
        case TEvLogParam::elpKeyIdx:
            AppendDecimal(VOut, r.m_nKeyPos);
            break;
        case TEvLogParam::elpKeyType:
            AppendDecimal(VOut, r.m_nKeyType);
            break;
        case TEvLogParam::elpKeyFlags:
            AppendFlagsBytes(VOut, r.m_nKeyFlags);
            break;
        case TEvLogParam::elpKeyAccess:
            AppendFlagsBytes(VOut, r.m_nKeyAccess);
            break;
        case TEvLogParam::elpKeyDescription:
            ACodec.AppendEncoded(OneLine(r.m_sKeyDescription), VOut);
            break;
        default:
            break;
        }
        EndField(VOut, nFrom, chSep);
    }
    VOut += "\r\n";
}

void TEvLogFile::ParseLine(const QString& ALine, TEvLogRec& r) const
{
    if (ALine.isEmpty())
        return;
    TEvLogTextFields fields(ALine, FCsvSep);
    ReadEvLogFields(fields, FParsOrder, FEvLogSValues, r);
}

void TEvLogFile::ParseLine(const char* pLine, qsizetype nLen, const TCodePageCodec& ACodec, TEvLogRec& r) const
{
    while (nLen > 0 && (pLine[nLen - 1] == '\r' || pLine[nLen - 1] == '\n'))
        --nLen;
    if (nLen == 0)
        return;
    if (!TEvLogByteFields::CanSplitBytes(pLine, nLen, FCsvSep, ACodec)) {
        ParseLine(ACodec.Decode(pLine, nLen), r);
        return;
    }
    TEvLogByteFields fields(pLine, nLen, char(FCsvSep.unicode()), ACodec);
    ReadEvLogFields(fields, FParsOrder, FEvLogSValues, r);
}

// ---- Archive names ---------------------------------------------------------------------------------

QString FormatArchEvLogFileName(int AYear, int AMonth, int ADay, TEvLogSplitMode ASplitMode)
{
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
