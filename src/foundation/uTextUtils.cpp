/*
 * Parses, checks and converts small pieces of text, and moves data by format between streams and
 * the clipboard. The text functions keep nothing between calls except the address pattern,
 * compiled on first use and shared by later checks. Clipboard writes go out at once unless a
 * TClipboardBracket is open; then they gather in one pending object, which the bracket's
 * destructor publishes so that several formats arrive together.
 */
#include "foundation/uTextUtils.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uStrUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>

// Must precede the include: it binds the unsuffixed PCRE2 names to the 8-bit library, which suits
// UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <limits>
#include <memory>

namespace {

// The address pattern; the end anchor matches only at the very end, so that a trailing line break
// cannot pass into a mail header.
const char* const kEMailPattern =
    R"re(^((?>[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+\x20*|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*"\x20*)*(?<angle><))?)re"
    R"re(((?!\.)(?>\.?[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+)+|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*")@)re"
    R"re((((?!-)[a-zA-Z\d\-]+(?<!-)\.)+[a-zA-Z]{2,}|\[(((?(?<!\[)\.)(25[0-5]|2[0-4]\d|[01]?\d?\d)){4}|)re"
    R"re([a-zA-Z\d\-]*[a-zA-Z\d]:((?=[\x01-\x7f])[^\\\[\]]|\\[\x01-\x7f])+)\])(?(angle)>)$)re";

struct TCodeFree
{
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct TMatchFree
{
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

// Null when the pattern did not compile; that result is kept too, so callers must test for it.
const pcre2_code* EMailRegex()
{
    static const std::unique_ptr<pcre2_code, TCodeFree> code([] {
        int nError = 0;
        PCRE2_SIZE nOffset = 0;
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEMailPattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &nError, &nOffset, nullptr);
    }());
    return code.get();
}

QClipboard* Clipboard()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw Exception(QStringLiteral("Cannot open clipboard"));
    return QGuiApplication::clipboard();
}

// The formats collected inside the open bracket; null when none is open or nothing was written.
QMimeData* g_pPending = nullptr;
bool g_bBracketOpen = false;

} // namespace

// Skips leading spaces, then takes digits only, no sign: "  42x" gives 42 with AEndPos 4. AValue
// is untouched on failure, while AEndPos is set in every case, past all the digits when the number
// is too large.
bool AnsiTryStrToInt(const char* AText, int ASize, int32_t& AValue, int& AEndPos)
{
    int i = 0;
    while (i < ASize && AText[i] == ' ')
        ++i;
    AEndPos = i;
    if (i >= ASize || AText[i] == 0)
        return false;
    const int nStart = i;
    while (i < ASize && AText[i] >= '0' && AText[i] <= '9')
        ++i;
    AEndPos = i;
    if (i == nStart)
        return false;
    int64_t n = 0;
    for (int k = nStart; k < i; ++k) {
        n = n * 10 + (AText[k] - '0');
        // Tested per digit, so a long run of digits cannot overflow the 64-bit n.
        if (n > std::numeric_limits<int32_t>::max())
            return false;
    }
    AValue = int32_t(n);
    return true;
}

// Runs of 2 to 21 zeros become the letters G (69 + 2) to Z (69 + 21), longest first: "1" with 23
// zeros packs to "1ZG". A single zero stays. The text must hold no capitals G to Z of its own, or
// UnpackZeroRuns would expand them.
QString PackZeroRuns(const QString& AText)
{
    QString s = AText;
    for (int n = 21; n >= 2; --n)
        s.replace(QString(n, QLatin1Char('0')), QString(QChar(69 + n)));
    return s;
}

QString UnpackZeroRuns(const QString& AText)
{
    QString s = AText;
    for (int n = 21; n >= 2; --n)
        s.replace(QChar(69 + n), QString(n, QLatin1Char('0')));
    return s;
}

bool IsValidEMail(const QString& AText)
{
    const pcre2_code* pCode = EMailRegex();
    if (pCode == nullptr)
        return false;
    const QByteArray text = AText.toUtf8();
    const std::unique_ptr<pcre2_match_data, TMatchFree> match(pcre2_match_data_create_from_pattern(pCode, nullptr));
    return pcre2_match(pCode, reinterpret_cast<PCRE2_SPTR>(text.constData()), PCRE2_SIZE(text.size()), 0, 0,
                       match.get(), nullptr) >= 0;
}

QString MemoTextFromStored(const QString& AText)
{
    return QString(AText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString MemoTextToStored(const QString& AText)
{
    QString s = AText;
    // Everything becomes LF first; otherwise an existing CR LF would end up as CR CR LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

namespace {

qsizetype FirstLineBreak(QStringView AText)
{
    for (qsizetype i = 0; i < AText.size(); ++i)
        if (AText[i] == u'\r' || AText[i] == u'\n')
            return i;
    return -1;
}

} // namespace

bool IsMultiLineText(QStringView AText)
{
    return FirstLineBreak(AText) >= 0;
}

QString FirstLineOf(const QString& AText)
{
    const qsizetype n = FirstLineBreak(AText);
    return n < 0 ? AText : AText.left(n);
}

bool IsValidEMailList(const QString& AText)
{
    const QString sList = Trim(AText);
    if (sList.isEmpty() || sList.endsWith(QLatin1Char(',')))
        return false;
    int nPos = 1;
    // Relies on NextToken to move nPos on and to leave it at zero or below after the last entry.
    while (nPos > 0) {
        const QString sItem = Trim(NextToken(AText, QLatin1Char(','), nPos));
        if (sItem.isEmpty() || !IsValidEMail(sItem))
            return false;
    }
    return true;
}

void SaveStreamToClipboard(const QString& AFormat, QIODevice& AStream)
{
    // Fetched before the stream is read, so a missing GUI application throws with the stream
    // unconsumed.
    QClipboard* pClipboard = Clipboard();
    const QByteArray data = AStream.readAll();
    if (g_bBracketOpen) {
        if (g_pPending == nullptr)
            g_pPending = new QMimeData;
        g_pPending->setData(AFormat, data);
        return;
    }
    auto* pMime = new QMimeData;
    pMime->setData(AFormat, data);
    // The clipboard takes ownership of the object and replaces its former contents.
    pClipboard->setMimeData(pMime);
}

bool LoadStreamFromClipboard(const QString& AFormat, QIODevice& AStream)
{
    // Reads the real clipboard, so formats still pending in an open bracket are not found.
    const QMimeData* pMime = Clipboard()->mimeData();
    bool bFound = false;
    if (pMime != nullptr && pMime->hasFormat(AFormat)) {
        AStream.write(pMime->data(AFormat));
        bFound = true;
    }
    AStream.seek(0);
    return bFound;
}

TClipboardBracket::TClipboardBracket()
{
    // Throws before the flag is set; no destructor would run to clear it.
    Clipboard();
    g_bBracketOpen = true;
}

TClipboardBracket::~TClipboardBracket()
{
    g_bBracketOpen = false;
    if (g_pPending != nullptr) {
        QGuiApplication::clipboard()->setMimeData(g_pPending);
        // Now owned by the clipboard, so forgotten here, not deleted.
        g_pPending = nullptr;
    }
}
