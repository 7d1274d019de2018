#include "uTableExport.h"

#include "Zyb.Application.h"
#include "uCodePage.h"
#include "uException.h"
#include "uFileUtils.h"
#include "uStrUtils.h"

#include <QFile>
#include <QLocale>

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
    if (a.size() >= 2 && static_cast<uint8_t>(a[0]) == 0xFF && static_cast<uint8_t>(a[1]) == 0xFE) {
        QString s((a.size() - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(
                static_cast<char16_t>(static_cast<uint8_t>(a[2 + 2 * i]) | (static_cast<uint8_t>(a[3 + 2 * i]) << 8)));
        return s;
    }
    if (a.size() >= 2 && static_cast<uint8_t>(a[0]) == 0xFE && static_cast<uint8_t>(a[1]) == 0xFF) {
        QString s((a.size() - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(
                static_cast<char16_t>((static_cast<uint8_t>(a[2 + 2 * i]) << 8) | static_cast<uint8_t>(a[3 + 2 * i])));
        return s;
    }
    return AnsiToStr(a);
}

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
    bool fQuote = AField.contains(chQuote) || AField.contains(chCR) || (!ADelim.isEmpty() && AField.contains(ADelim));
    if (fQuote) {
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
    AField.clear();
    AEndOfRow = true;
    if (APos < 0 || APos >= AText.size()) {
        APos = -1;
        return;
    }
    const qsizetype nLen = AText.size();
    const qsizetype nStart = APos;
    qsizetype i = nStart;
    // Moves past a CR and a directly following LF.
    auto SkipLineEnd = [&](qsizetype nCR) {
        qsizetype p = nCR + 1;
        if (p < nLen && AText[p] == chLF)
            ++p;
        return p;
    };

    if (AText[nStart] != chQuote) {
        while (i < nLen && AText[i] != ADelim && AText[i] != chCR)
            ++i;
        AField = AText.mid(nStart, i - nStart).toString();
        if (i >= nLen) {
            APos = nLen;
        } else if (AText[i] == ADelim) {
            APos = i + 1;
            AEndOfRow = false;
        } else {
            APos = SkipLineEnd(i);
        }
    } else {
        bool fInside = true;
        i = nStart + 1;
        qsizetype nEnd = -1; // end (exclusive) of the field's text
        for (; i < nLen; ++i) {
            QChar c = AText[i];
            if (c == chQuote) {
                fInside = !fInside;
            } else if (!fInside && (c == ADelim || c == chCR)) {
                nEnd = i - 1;
                if (c == ADelim) {
                    APos = i + 1;
                    AEndOfRow = false;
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
        QStringView sRaw = AText.mid(nStart + 1, qMax<qsizetype>(0, nEnd - nStart - 1));
        AField.reserve(sRaw.size());
        for (qsizetype k = 0; k < sRaw.size(); ++k) {
            AField += sRaw[k];
            if (sRaw[k] == chQuote && k + 1 < sRaw.size() && sRaw[k + 1] == chQuote)
                ++k;
        }
    }
    if (APos >= nLen) {
        APos = -1;
        AEndOfRow = true;
    }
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
        } else if (c == chCR) {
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
    m_oCells.clear();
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
    if (!m_oCells.isEmpty() && m_oCells.last().isEmpty())
        m_oCells.removeLast();
    m_nColCount = static_cast<int32_t>(m_oCells.size());
    m_nRowCount = 0;
    m_nCol = 0;
    m_nRow = 0;
}

void TCsvTableImport::ReadRow()
{
    m_oCells.clear();
    if (m_pCsvDataPos < 0)
        return;
    bool fEndOfRow = false;
    QString sField;
    while (!fEndOfRow) {
        CsvReadField(sField, m_sCsvData, m_pCsvDataPos, fEndOfRow, m_chAutoDelim);
        m_oCells.append(sField);
    }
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
    AValue = m_nCol >= 0 && m_nCol < m_oCells.size() ? m_oCells[m_nCol] : QString();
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
    m_aCells = QStringList(m_nColCount, QString());
    auto oFile = std::make_unique<QSaveFile>(AFileName);
    if (!oFile->open(QIODevice::WriteOnly))
        throw EFCreateError(FileErrorMessage("Cannot create file \"%1\". %2", AFileName, oFile->errorString()));
    m_oEncodingUtf8 = m_fUtf8;
    m_oCodec.reset();
    if (!m_oEncodingUtf8)
        m_oCodec = TCodePageCodec::Ansi();
    m_oUtf8 = QStringEncoder(QStringConverter::Utf8);
    m_aOut.resize(0);
    if (m_oEncodingUtf8)
        m_aOut += "\xEF\xBB\xBF";
    m_oFile = std::move(oFile);
}

bool TCsvTableExport::SetValue(const QString& AValue)
{
    if (m_nCol >= m_nColCount)
        return false;
    m_aCells[m_nCol] = AValue;
    ++m_nCol;
    return true;
}

bool TCsvTableExport::NextRow()
{
    if (!m_oFile || m_nRow >= m_nRowCount)
        return false;
    m_sLine.resize(0);
    for (const QString& s : m_aCells)
        CsvQuoteField(m_sLine, s, m_sDelim);
    m_sLine += QStringLiteral("\r\n");
    if (m_oCodec) {
        m_oCodec->AppendEncoded(m_sLine, m_aOut);
    } else {
        const qsizetype nOld = m_aOut.size();
        m_aOut.resize(nOld + m_oUtf8.requiredSpace(m_sLine.size()));
        char* pEnd = m_oUtf8.appendToBuffer(m_aOut.data() + nOld, m_sLine);
        m_aOut.resize(pEnd - m_aOut.constData());
    }
    if (m_aOut.size() >= 65536)
        Flush();
    // A row whose caller skipped a column must not repeat the previous row's value there.
    for (QString& s : m_aCells)
        s.clear();
    ++m_nRow;
    m_nCol = 0;
    return true;
}

void TCsvTableExport::Flush()
{
    if (m_oFile && !m_aOut.isEmpty())
        m_oFile->write(m_aOut);
    m_aOut.resize(0);
}

void TCsvTableExport::Commit() {}

void TCsvTableExport::Close(bool AAbort)
{
    if (!m_oFile)
        return;
    if (!AAbort)
        Flush();
    m_aOut.resize(0);
    std::unique_ptr<QSaveFile> oFile = std::move(m_oFile);
    if (AAbort) {
        oFile->cancelWriting();
        oFile->commit();
        return;
    }
    if (!oFile->commit())
        throw EFCreateError(FileErrorMessage("Cannot create file \"%1\". %2", oFile->fileName(), oFile->errorString()));
}
