#include "foundation/uCtrEventLog.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uTableExport.h"

#include <QCoreApplication>
#include <charconv>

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

// The digits of s from i on, n of them, as a number; -1 when one is no digit.
int Digits(const QString& s, int i, int n)
{
    int v = 0;
    for (const int e = i + n; i < e; ++i) {
        const char16_t u = s[i].unicode();
        if (u < '0' || u > '9')
            return -1;
        v = v * 10 + (u - '0');
    }
    return v;
}

bool TryReadDate(const QString& s, TDateTime& dt)
{
    // The layout the files are written in, read without the general scanner (which reads it alike).
    if (s.size() == 19 && s[2] == u'.' && s[5] == u'.' && s[10] == u' ' && s[13] == u':' && s[16] == u':') {
        const int d = Digits(s, 0, 2), mo = Digits(s, 3, 2), y = Digits(s, 6, 4), h = Digits(s, 11, 2),
                  mi = Digits(s, 14, 2), sec = Digits(s, 17, 2);
        if (d >= 0 && mo >= 0 && y >= 0 && h >= 0 && mi >= 0 && sec >= 0)
            return TryEncodeDateTime(y, mo, d, h, mi, sec, 0, dt);
    }
    int32_t d = 0, mo = 0, y = 0, h = 0, mi = 0, sec = 0;
    if (ScanStr(s, QStringLiteral("%d.%d.%d %d:%d:%d"), {&d, &mo, &y, &h, &mi, &sec}) != 6)
        return false;
    return TryEncodeDateTime(y, mo, d, h, mi, sec, 0, dt);
}

// A whole number field: a plain run of up to 9 digits with an optional "-" directly, anything else
// through the general integer reader.
bool TryReadInt(const QString& s, int32_t& n)
{
    const qsizetype nSign = !s.isEmpty() && s[0] == u'-' ? 1 : 0;
    if (s.size() > nSign && s.size() - nSign <= 9) {
        const int v = Digits(s, int(nSign), int(s.size() - nSign));
        if (v >= 0) {
            n = nSign ? -v : v;
            return true;
        }
    }
    return TryStrToInt(s, n);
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

int HexValue(QChar c)
{
    char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Hexadecimal pairs into the bytes, first pair into byte 0; false for anything but up to 8 whole pairs.
bool TryReadRaw(const QString& s, uint64_t& n)
{
    if (s.isEmpty() || s.size() % 2 != 0 || s.size() > 16)
        return false;
    uint64_t v = 0;
    for (qsizetype i = 0; i < s.size(); i += 2) {
        int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        v |= static_cast<uint64_t>(hi << 4 | lo) << (8 * (i / 2));
    }
    n = v;
    return true;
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
    m_aReadBlock.clear();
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
    // the text before conversion, as BuildLine does.
    if (FCsvSep.unicode() >= 0x80 || FCsvSep == u'?') {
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
    qsizetype nPos = 0;
    bool fEnd = false;
    QString sField;
    CsvReadField(sField, ALine, nPos, fEnd, FCsvSep);
    int32_t n = 0;
    if (TryReadInt(sField, n))
        r.m_nEvPos = n;
    for (TEvLogParam p : FParsOrder) {
        if (fEnd)
            break;
        if (p == TEvLogParam::EvLogParamUndef || !FEvLogSValues.Contains(p))
            continue;
        CsvReadField(sField, ALine, nPos, fEnd, FCsvSep);
        auto ReadInt = [&](int32_t& v) {
            if (TryReadInt(sField, n))
                v = n;
        };
        switch (p) {
        case TEvLogParam::elpEventIdx:
            ReadInt(r.m_nEvPos);
            break;
        case TEvLogParam::elpEventType:
            ReadInt(r.m_nTypeId);
            break;
        case TEvLogParam::elpEventDate: {
            TDateTime dt;
            if (TryReadDate(sField, dt))
                r.m_dtDate = dt;
            break;
        }
        case TEvLogParam::elpDirection:
            r.m_nDirect = sField.isEmpty()                ? TPassageDirection::pdUndef
                          : sField == QStringLiteral("1") ? TPassageDirection::pdIn
                                                          : TPassageDirection::pdOut;
            break;
        case TEvLogParam::elpKeyNumber:
            r.m_sKeyNum = sField;
            break;
        case TEvLogParam::elpEmployeeName:
            r.m_sUserName = sField;
            break;
        case TEvLogParam::elpEventRaw:
            TryReadRaw(sField, r.m_nRaw);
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
            r.m_sKeyDescription = sField;
            break;
        default:
            break;
        }
    }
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
