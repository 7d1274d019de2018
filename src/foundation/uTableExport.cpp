#include "uTableExport.h"

#include "Zyb.Application.h"
#include "uCodePage.h"
#include "uException.h"
#include "uFileUtils.h"
#include "uStrUtils.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr QChar chQuote = u'"';
constexpr QChar chCR = u'\r';
constexpr QChar chLF = u'\n';

QString FileErrorMessage(const char* pPattern, const QString& sFileName, const QString& sReason)
{
    return QString::fromUtf8(pPattern).arg(sFileName, sReason);
}

// Decodes a whole file by its byte-order preamble (UTF-8, UTF-16 LE or BE), else the ANSI code page.
QString DecodeCsvBytes(const QByteArray& a, bool& fUtf8)
{
    fUtf8 = false;
    if (a.startsWith("\xEF\xBB\xBF")) {
        fUtf8 = true;
        return QString::fromUtf8(a.constData() + 3, a.size() - 3);
    }
    // UTF-16 text may hold a surrogate without its other half, which nothing the program writes can
    // carry: it becomes U+FFFD here, as in UTF-8 text.
    if (a.size() >= 2 && static_cast<uint8_t>(a[0]) == 0xFF && static_cast<uint8_t>(a[1]) == 0xFE) {
        QString s((a.size() - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(
                static_cast<char16_t>(static_cast<uint8_t>(a[2 + 2 * i]) | (static_cast<uint8_t>(a[3 + 2 * i]) << 8)));
        ReplaceUnpairedSurrogates(s);
        return s;
    }
    if (a.size() >= 2 && static_cast<uint8_t>(a[0]) == 0xFE && static_cast<uint8_t>(a[1]) == 0xFF) {
        QString s((a.size() - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(
                static_cast<char16_t>((static_cast<uint8_t>(a[2 + 2 * i]) << 8) | static_cast<uint8_t>(a[3 + 2 * i])));
        ReplaceUnpairedSurrogates(s);
        return s;
    }
    return AnsiToStr(a);
}

// A field holding a double quote, a line break (CR or LF) or the separator is quoted, so that every
// reader keeps it in its row.
bool CsvFieldNeedsQuotes(QStringView AField, QStringView ADelim)
{
    if (ADelim.size() != 1)
        return AField.contains(chQuote) || AField.contains(chCR) || AField.contains(chLF) ||
               (!ADelim.isEmpty() && AField.contains(ADelim));
    const char16_t chDelim = ADelim[0].unicode();
    for (const QChar c : AField) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\r' || u == u'\n' || u == chDelim)
            return true;
    }
    return false;
}

// Writes s at pOut as UTF-8, at most three bytes per UTF-16 code unit, a surrogate without its other
// half as U+FFFD (as QStringEncoder writes it); returns the end of what it wrote.
char* EncodeUtf8Into(QStringView s, char* pOut)
{
    auto* p = reinterpret_cast<uint8_t*>(pOut);
    const char16_t* pIn = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = pIn[i];
        if (u < 0x80) {
            *p++ = uint8_t(u);
        } else if (u < 0x800) {
            *p++ = uint8_t(0xC0 | (u >> 6));
            *p++ = uint8_t(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(pIn[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(u, pIn[++i]);
            *p++ = uint8_t(0xF0 | (c >> 18));
            *p++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
            *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *p++ = uint8_t(0x80 | (c & 0x3F));
        } else {
            const char16_t c = QChar::isSurrogate(u) ? char16_t(0xFFFD) : u;
            *p++ = uint8_t(0xE0 | (c >> 12));
            *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *p++ = uint8_t(0x80 | (c & 0x3F));
        }
    }
    return reinterpret_cast<char*>(p);
}

// Rows are handed to the file in pieces of about this size.
constexpr qsizetype cbCsvFlush = 65536;

} // namespace

QChar LocaleListSeparator()
{
    return QLocale().decimalPoint() == QStringLiteral(",") ? QChar(u';') : QChar(u',');
}

// ---- TBTableImport / TBTableExport -----------------------------------------------------------------

bool TBTableImport::GetAsDouble(double& AValue)
{
    QString s;
    if (!GetAsString(s))
        return false;
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool fOk = false;
    double r = locale.toDouble(Trim(s), &fOk);
    if (!fOk)
        return false;
    AValue = r;
    return true;
}

bool TBTableImport::GetAsInteger(int64_t& AValue)
{
    QString s;
    if (!GetAsString(s))
        return false;
    return TryStrToInt64(s, AValue);
}

bool TBTableExport::SetValue(int64_t AValue)
{
    return SetValue(QString::number(AValue));
}

// ---- CSV text routines -----------------------------------------------------------------------------

void CsvQuoteField(QString& ALine, QStringView AField, QStringView ADelim)
{
    if (CsvFieldNeedsQuotes(AField, ADelim)) {
        ALine += chQuote;
        for (QChar c : AField) {
            if (c == chQuote)
                ALine += chQuote;
            ALine += c;
        }
        ALine += chQuote;
    } else {
        ALine += AField;
    }
    ALine += ADelim;
}

void CsvReadField(QString& AField, QStringView AText, qsizetype& APos, bool& AEndOfRow, QChar ADelim)
{
    const TCsvFieldSpan f = CsvScanField(AText, APos, ADelim);
    CsvFieldText(AText, f, AField);
    AEndOfRow = f.fEndOfRow;
}

namespace {

#if defined(__SSE2__)
// The first of eight characters at p that is one of those marked by AMatch; 8 when there is none.
template <typename TMatch> Q_ALWAYS_INLINE int FirstOfEight(const char16_t* p, TMatch AMatch)
{
    const int nMask = _mm_movemask_epi8(AMatch(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    return nMask == 0 ? 8 : std::countr_zero(unsigned(nMask)) / 2;
}
#endif

// The place of the first separator, CR or LF from i on; nLen when there is none.
qsizetype FindFieldEnd(const char16_t* p, qsizetype i, qsizetype nLen, char16_t chDelim)
{
#if defined(__SSE2__)
    const __m128i vSep = _mm_set1_epi16(static_cast<short>(chDelim));
    const __m128i vCR = _mm_set1_epi16('\r'), vLF = _mm_set1_epi16('\n');
    for (; i + 8 <= nLen; i += 8) {
        const int n = FirstOfEight(p + i, [&](__m128i v) {
            return _mm_or_si128(_mm_cmpeq_epi16(v, vSep), _mm_or_si128(_mm_cmpeq_epi16(v, vCR), _mm_cmpeq_epi16(v, vLF)));
        });
        if (n < 8)
            return i + n;
    }
#endif
    while (i < nLen && p[i] != chDelim && p[i] != u'\r' && p[i] != u'\n')
        ++i;
    return i;
}

// The place of the first double quote from i on; nLen when there is none.
qsizetype FindQuote(const char16_t* p, qsizetype i, qsizetype nLen)
{
#if defined(__SSE2__)
    const __m128i vQuote = _mm_set1_epi16('"');
    for (; i + 8 <= nLen; i += 8) {
        const int n = FirstOfEight(p + i, [&](__m128i v) { return _mm_cmpeq_epi16(v, vQuote); });
        if (n < 8)
            return i + n;
    }
#endif
    while (i < nLen && p[i] != u'"')
        ++i;
    return i;
}

// CsvScanField over the nLen characters at p, into f, which holds a default span; inline in the
// reader's loop, which then keeps the span and the position in registers.
Q_ALWAYS_INLINE void ScanField(const char16_t* p, qsizetype nLen, qsizetype& APos, char16_t chDelim, TCsvFieldSpan& f)
{
    if (APos < 0 || APos >= nLen) {
        APos = -1;
        return;
    }
    const qsizetype nStart = APos;
    // A row ends in CR LF, CR or LF (the line end of the system that wrote the file).
    auto IsLineEnd = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    auto SkipLineEnd = [&](qsizetype nEnd) {
        return p[nEnd] == u'\r' && nEnd + 1 < nLen && p[nEnd + 1] == u'\n' ? nEnd + 2 : nEnd + 1;
    };
    if (p[nStart] != u'"') {
        // An unquoted field runs to the separator, the line end or the end of the text.
        const qsizetype i = FindFieldEnd(p, nStart, nLen, chDelim);
        f.nFrom = nStart;
        f.nLen = i - nStart;
        if (i >= nLen) {
            APos = nLen;
        } else if (p[i] == chDelim) {
            APos = i + 1;
            f.fEndOfRow = false;
        } else {
            APos = SkipLineEnd(i);
        }
    } else {
        // A quoted one to the first separator or line end outside quotes; its text ends before the
        // character before that, the closing quote.
        bool fInside = true;
        qsizetype nEnd = -1;
        for (qsizetype i = nStart + 1; i < nLen; ++i) {
            // Inside the quotes only the next quote counts.
            if (fInside && (i = FindQuote(p, i, nLen)) == nLen)
                break;
            const char16_t c = p[i];
            if (c == u'"') {
                fInside = !fInside;
            } else if (!fInside && (c == chDelim || IsLineEnd(c))) {
                nEnd = i - 1;
                if (c == chDelim) {
                    APos = i + 1;
                    f.fEndOfRow = false;
                } else {
                    APos = SkipLineEnd(i);
                }
                break;
            }
        }
        if (nEnd < 0) {
            nEnd = fInside ? nLen : nLen - 1;
            APos = nLen;
        }
        f.nFrom = nStart + 1;
        f.nLen = qMax<qsizetype>(0, nEnd - nStart - 1);
        f.fQuoted = true;
    }
    if (APos >= nLen) {
        APos = -1;
        f.fEndOfRow = true;
    }
}

} // namespace

TCsvFieldSpan CsvScanField(QStringView AText, qsizetype& APos, QChar ADelim)
{
    TCsvFieldSpan f;
    ScanField(AText.utf16(), AText.size(), APos, ADelim.unicode(), f);
    return f;
}

void CsvFieldText(QStringView AText, const TCsvFieldSpan& AField, QString& VOut)
{
    // Into the room VOut has when it has any, as a reader asking for cell after cell does.
    VOut.resize(AField.nLen);
    if (AField.nLen == 0)
        return;
    const QChar* const pFrom = AText.data() + AField.nFrom;
    if (!AField.fQuoted) {
        std::memcpy(VOut.data(), pFrom, size_t(AField.nLen) * sizeof(QChar));
        return;
    }
    // Each doubled quote becomes one.
    QChar* const pOut = VOut.data();
    qsizetype n = 0;
    for (qsizetype k = 0; k < AField.nLen; ++k) {
        pOut[n++] = pFrom[k];
        if (pFrom[k] == chQuote && k + 1 < AField.nLen && pFrom[k + 1] == chQuote)
            ++k;
    }
    VOut.truncate(n);
}

bool CsvDetectSeparator(QStringView AText, QChar& ADelim)
{
    const qsizetype nLen = AText.size();
    qsizetype i = 0;
    bool fInside = false;
    if (nLen > 0 && AText[0] == chQuote) {
        fInside = true;
        i = 1;
    }
    QChar chCandidate;
    bool fHaveCandidate = false;
    bool fConflict = false;
    while (i < nLen) {
        QChar c = AText[i];
        if (fInside) {
            if (c == chQuote) {
                if (i + 1 < nLen && AText[i + 1] == chQuote) {
                    i += 2;
                    continue;
                }
                fInside = false;
                ++i;
                while (i < nLen && AText[i] == u' ')
                    ++i;
                // The character after a closing quote is the separator, unless it ends the line:
                // a line of a single quoted title then falls back to the candidate rule.
                if (i < nLen && AText[i] != chCR && AText[i] != chLF) {
                    ADelim = AText[i];
                    return true;
                }
                continue;
            }
            ++i;
            continue;
        }
        if (c == chQuote) {
            fInside = true;
        } else if (c == chCR || c == chLF) {
            break;
        } else if (!fConflict && (c == u',' || c == u';' || c == u'\t')) {
            if (!fHaveCandidate) {
                chCandidate = c;
                fHaveCandidate = true;
            } else if (c != chCandidate) {
                fConflict = true;
                fHaveCandidate = false;
            }
        }
        ++i;
    }
    if (fHaveCandidate && !fConflict) {
        ADelim = chCandidate;
        return true;
    }
    return false;
}

// ---- TCsvTableImport -------------------------------------------------------------------------------

TCsvTableImport::TCsvTableImport() : m_chDelim(LocaleListSeparator()), m_chAutoDelim(m_chDelim) {}

void TCsvTableImport::Load(const QString& AFileName)
{
    m_sCsvData.clear();
    m_pCsvDataPos = -1;
    m_aCells.clear();
    m_nColCount = m_nRowCount = m_nCol = m_nRow = 0;
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(FileErrorMessage("Cannot open file \"%1\". %2", AFileName, f.errorString()));
    QByteArray a;
    const bool fWhole = ReadAtMost(f, CsvMaxFileSize, a);
    if (f.error() != QFileDevice::NoError)
        throw EFOpenError(FileErrorMessage("Cannot open file \"%1\". %2", AFileName, f.errorString()));
    if (!fWhole)
        throw EFOpenError(FileErrorMessage("Cannot open file \"%1\". %2", AFileName,
                                           QStringLiteral("It is larger than %1 MB, more than a list of this "
                                                          "program holds.")
                                               .arg(CsvMaxFileSize / (1024 * 1024))));
    bool fUtf8 = false;
    QString s = DecodeCsvBytes(a, fUtf8);
    LoadFromText(s);
    m_fUtf8 = fUtf8;
}

void TCsvTableImport::LoadFromText(const QString& AText)
{
    m_fUtf8 = false;
    m_sCsvData = AText;
    m_pCsvDataPos = m_sCsvData.isEmpty() ? -1 : 0;
    m_chAutoDelim = m_chDelim;
    QChar ch;
    if (CsvDetectSeparator(m_sCsvData, ch))
        m_chAutoDelim = ch;
    ReadRow();
    if (!m_aCells.empty() && m_aCells.back().nLen == 0)
        m_aCells.pop_back();
    m_nColCount = static_cast<int32_t>(m_aCells.size());
    m_nRowCount = 0;
    m_nCol = 0;
    m_nRow = 0;
}

void TCsvTableImport::ReadRow()
{
    // The cells are only marked where they stand; their texts are made when they are asked for.
    m_aCells.clear();
    if (m_pCsvDataPos < 0)
        return;
    const auto* const p = reinterpret_cast<const char16_t*>(m_sCsvData.constData());
    const qsizetype nLen = m_sCsvData.size();
    const char16_t chDelim = m_chAutoDelim.unicode();
    qsizetype nPos = m_pCsvDataPos;
    bool fEndOfRow = false;
    do {
        TCsvFieldSpan& f = m_aCells.emplace_back();
        ScanField(p, nLen, nPos, chDelim, f);
        fEndOfRow = f.fEndOfRow;
    } while (!fEndOfRow);
    m_pCsvDataPos = nPos;
}

bool TCsvTableImport::NextColumn(int32_t AOffs)
{
    int64_t n = static_cast<int64_t>(m_nCol) + AOffs;
    if (n < 0 || n >= m_nColCount)
        return false;
    m_nCol = static_cast<int32_t>(n);
    return true;
}

bool TCsvTableImport::NextRow()
{
    if (m_pCsvDataPos < 0)
        return false;
    ++m_nRow;
    ReadRow();
    m_nCol = 0;
    return true;
}

bool TCsvTableImport::GetAsString(QString& AValue)
{
    if (m_nCol < 0 || size_t(m_nCol) >= m_aCells.size())
        AValue.clear();
    else
        CsvFieldText(m_sCsvData, m_aCells[size_t(m_nCol)], AValue);
    return true;
}

// ---- TCsvTableExport -------------------------------------------------------------------------------

TCsvTableExport::TCsvTableExport() = default;

TCsvTableExport::~TCsvTableExport()
{
    Flush();
    if (m_oFile)
        m_oFile->commit();
}

void TCsvTableExport::Open(int32_t AColCount, int32_t ARowCount, const QString& AFileName)
{
    m_oFile.reset();
    m_nColCount = qMax(0, AColCount);
    m_nRowCount = qMax(0, ARowCount);
    m_nCol = 0;
    m_nRow = 0;
    // Unbuffered: the rows are gathered here and handed over in large pieces.
    auto oFile = std::make_unique<QSaveFile>(AFileName);
    if (!oFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError(FileErrorMessage("Cannot create file \"%1\". %2", AFileName, oFile->errorString()));
    m_oEncodingUtf8 = m_fUtf8;
    m_sSep = m_sDelim;
    m_oCodec.reset();
    m_pToByte = nullptr;
    if (!m_oEncodingUtf8) {
        m_oCodec = TCodePageCodec::Ansi();
        m_pToByte = m_oCodec->ByteTable();
    }
    // ASCII is written byte for byte in UTF-8 and in a code page that keeps it; digits and "-" need
    // quotes only when the separator holds one of them.
    const bool fAsciiBytes = !m_oCodec || m_oCodec->KeepsAscii();
    m_chSep = fAsciiBytes && m_sSep.size() == 1 && m_sSep[0].unicode() > 0 && m_sSep[0].unicode() < 0x80
                  ? char(m_sSep[0].unicode())
                  : 0;
    m_fPlainNumbers = fAsciiBytes && std::none_of(m_sSep.cbegin(), m_sSep.cend(),
                                                  [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'-'; });
    m_chPendingHigh = 0;
    if (m_aOut.size() < 2 * cbCsvFlush)
        m_aOut.resize(2 * cbCsvFlush);
    m_nOut = m_nRowStart = 0;
    if (m_oEncodingUtf8) {
        std::memcpy(m_aOut.data(), "\xEF\xBB\xBF", 3);
        m_nOut = m_nRowStart = 3;
    }
    m_oFile = std::move(oFile);
}

bool TCsvTableExport::SetValue(const QString& AValue)
{
    if (m_nCol >= m_nColCount)
        return false;
    if (m_oFile)
        PutField(AValue);
    ++m_nCol;
    return true;
}

bool TCsvTableExport::SetValue(int64_t AValue)
{
    // A high surrogate before it is the encoder's to end.
    if (!m_fPlainNumbers || m_chPendingHigh)
        return TBTableExport::SetValue(AValue);
    if (m_nCol >= m_nColCount)
        return false;
    if (m_oFile) {
        char* p = Room(25);
        p = std::to_chars(p, p + 24, AValue).ptr;
        if (m_chSep)
            *p++ = m_chSep;
        m_nOut = p - m_aOut.constData();
        if (!m_chSep)
            Put(m_sSep);
    }
    ++m_nCol;
    return true;
}

bool TCsvTableExport::NextRow()
{
    if (!m_oFile || m_nRow >= m_nRowCount)
        return false;
    // A column the caller skipped is an empty field, not the previous row's value.
    if (m_chSep && !m_chPendingHigh) {
        char* p = Room(m_nColCount - m_nCol + 2);
        for (; m_nCol < m_nColCount; ++m_nCol)
            *p++ = m_chSep;
        *p++ = '\r';
        *p++ = '\n';
        m_nOut = p - m_aOut.constData();
    } else {
        for (; m_nCol < m_nColCount; ++m_nCol)
            Put(m_sSep);
        Put(u"\r\n");
    }
    m_nRowStart = m_nOut;
    if (m_nRowStart >= cbCsvFlush)
        Flush();
    ++m_nRow;
    m_nCol = 0;
    return true;
}

void TCsvTableExport::MakeRoom(qsizetype ABytes)
{
    Flush();
    if (m_aOut.size() - m_nOut < ABytes)
        m_aOut.resize(qMax(m_nOut + ABytes, 2 * m_aOut.size()));
}

void TCsvTableExport::Put(QStringView AText)
{
    if (AText.isEmpty())
        return;
    // A surrogate pair split between two pieces is one character, as in one piece: a high surrogate
    // that ends a piece waits for the next.
    if (m_chPendingHigh) {
        const char16_t aPair[2] = {m_chPendingHigh, AText.front().unicode()};
        const bool fPair = QChar::isLowSurrogate(aPair[1]);
        m_chPendingHigh = 0;
        PutEncoded(QStringView(aPair, fPair ? 2 : 1));
        if (fPair)
            AText = AText.sliced(1);
    }
    if (!AText.isEmpty() && QChar::isHighSurrogate(AText.back().unicode())) {
        m_chPendingHigh = AText.back().unicode();
        AText.chop(1);
    }
    PutEncoded(AText);
}

void TCsvTableExport::PutEncoded(QStringView AText)
{
    if (m_oCodec) {
        char* p = Room(AText.size());
        m_nOut = m_oCodec->EncodeInto(AText, p) - m_aOut.constData();
    } else {
        char* p = Room(3 * AText.size());
        m_nOut = EncodeUtf8Into(AText, p) - m_aOut.constData();
    }
}

bool TCsvTableExport::TryPutFieldBytes(QStringView AField)
{
    // Written plain first; the first character that needs quotes starts the field again, quoted.
    char* const pBegin = Room(2 * AField.size() + 3);
    const char16_t* const pText = AField.utf16();
    const qsizetype nLen = AField.size();
    const char16_t chSep = char16_t(m_chSep);
    char* p = pBegin;
    bool fQuoted = false;
    for (qsizetype i = 0; i < nLen; ++i) {
        const char16_t u = pText[i];
        if (u < 0x80) {
            if (u == u'"' || u == u'\r' || u == u'\n' || u == chSep) {
                if (!fQuoted) {
                    fQuoted = true;
                    p = pBegin;
                    *p++ = '"';
                    i = -1;
                    continue;
                }
                if (u == u'"')
                    *p++ = '"';
            }
            *p++ = char(u);
        } else if (m_pToByte && !QChar::isSurrogate(u)) {
            const uint8_t b = m_pToByte[u];
            *p++ = b != 0 ? char(b) : '?';
        } else {
            return false;
        }
    }
    if (fQuoted)
        *p++ = '"';
    *p++ = m_chSep;
    m_nOut += p - pBegin;
    return true;
}

void TCsvTableExport::PutField(QStringView AField)
{
    if (m_chSep && !m_chPendingHigh && TryPutFieldBytes(AField))
        return;
    if (!CsvFieldNeedsQuotes(AField, m_sSep)) {
        Put(AField);
    } else {
        Put(u"\"");
        for (qsizetype nQuote; (nQuote = AField.indexOf(chQuote)) >= 0; AField = AField.sliced(nQuote + 1)) {
            Put(AField.first(nQuote));
            Put(u"\"\"");
        }
        Put(AField);
        Put(u"\"");
    }
    Put(m_sSep);
}

void TCsvTableExport::Flush()
{
    if (m_nRowStart == 0)
        return;
    if (m_oFile)
        m_oFile->write(m_aOut.constData(), m_nRowStart);
    // The row being built moves to the front.
    std::memmove(m_aOut.data(), m_aOut.constData() + m_nRowStart, size_t(m_nOut - m_nRowStart));
    m_nOut -= m_nRowStart;
    m_nRowStart = 0;
}

void TCsvTableExport::Commit() {}

void TCsvTableExport::Close(bool AAbort)
{
    if (!m_oFile)
        return;
    if (!AAbort)
        Flush();
    m_nOut = m_nRowStart = 0;
    std::unique_ptr<QSaveFile> oFile = std::move(m_oFile);
    if (AAbort) {
        oFile->cancelWriting();
        oFile->commit();
        return;
    }
    if (!oFile->commit())
        throw EFCreateError(FileErrorMessage("Cannot create file \"%1\". %2", oFile->fileName(), oFile->errorString()));
}
