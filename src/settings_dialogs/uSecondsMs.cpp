/*
 * Converts the text of a seconds edit to whole milliseconds digit by digit, with integers only,
 * and back to seconds for display.
 */
#include "settings_dialogs/uSecondsMs.h"

#include <QLocale>

#include <algorithm>
#include <limits>

std::optional<int32_t> SecondsTextToMs(const QString& AText, const QLocale& ALocale)
{
    QString s = AText.trimmed();
    // Group separators go first: in a locale that groups with "." the text "1.234,5" becomes
    // "1234,5" and then "1234.5".
    s.remove(ALocale.groupSeparator());
    s.replace(ALocale.decimalPoint(), QStringLiteral("."));
    bool fNegative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        fNegative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype nPoint = s.indexOf(QLatin1Char('.'));
    const QString sWhole = nPoint < 0 ? s : s.left(nPoint);
    const QString sFraction = nPoint < 0 ? QString() : s.mid(nPoint + 1);
    if (sWhole.isEmpty() && sFraction.isEmpty())
        return std::nullopt;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t nMs = 0;
    for (const QChar c : sWhole) {
        if (!c.isDigit())
            return std::nullopt;
        // Capping after each digit keeps the product within 64 bits however long the text is.
        nMs = std::min<int64_t>(nMs * 10 + c.digitValue(), kMax);
    }
    nMs = std::min<int64_t>(nMs * 1000, kMax);
    int64_t nScale = 100;
    for (const QChar c : sFraction) {
        if (!c.isDigit())
            return std::nullopt;
        // The scale runs 100, 10, 1 and then 0, so digits after the third add nothing but must
        // still be digits.
        nMs += c.digitValue() * nScale;
        nScale /= 10;
    }
    nMs = std::min(nMs, kMax);
    return static_cast<int32_t>(fNegative ? -nMs : nMs);
}

int32_t SecondsEditToMs(const QString& AText, const QLocale& ALocale, std::optional<int32_t> ANegative)
{
    const std::optional<int32_t> nMs = SecondsTextToMs(AText, ALocale);
    if (nMs && *nMs < 0 && ANegative)
        return *ANegative;
    return nMs ? std::max(*nMs, 1) : 1;
}

double MsToSeconds(int32_t AMs)
{
    return AMs / 1000.0;
}
