/*
 * Derives what an input field needs to accept key numbers in a given format: an edit mask, the
 * valid characters and a maximum length. KeyNumEditMask picks the format's pattern, and
 * KeyPatternToEditMask walks it once, copying literal text and turning each number conversion into
 * digit positions. The conversion kinds found on that walk decide which digits are added to the
 * valid characters.
 */
#include "foundation/uKeyNumEditMask.h"

#include "foundation/uKeyFormat.h"

namespace {

// Pattern characters found here get a backslash in the mask, so that they stand for themselves.
const QString c_sMaskLiterals = QStringLiteral("!#/09:;<>ACLa\\_cl");

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// For example, "%.3u,%.5u" gives the mask "990,99990" with 9 positions and VDec set. On false,
// VMask and the other results hold only what was built up to the failing conversion.
bool KeyPatternToEditMask(const QString& APattern, QString& VMask, int& VPositions, bool& VHex, bool& VDec)
{
    VMask.clear();
    VPositions = 0;
    VHex = VDec = false;
    const int n = int(APattern.size());
    int i = 0;
    while (i < n) {
        const QChar c = APattern[i];
        if (c != QLatin1Char('%')) {
            // The backslash is not counted in VPositions, as it takes no place in the entered
            // text.
            if (c_sMaskLiterals.contains(c))
                VMask += QLatin1Char('\\');
            VMask += c;
            ++VPositions;
            ++i;
            continue;
        }
        // A pattern that ends inside a conversion ends the walk, and the mask built so far is
        // still returned as a success.
        if (++i >= n)
            break;
        if (APattern[i] == QLatin1Char('%')) {
            VMask += QLatin1Char('%');
            ++VPositions;
            ++i;
            continue;
        }
        if (APattern[i] == QLatin1Char('-') && ++i >= n)
            break;
        int width = -1;
        int precision = -1;
        // A width given by an argument is unknown here, so no mask can be built.
        if (APattern[i] == QLatin1Char('*'))
            return false;
        for (; i < n && IsDigit(APattern[i]); ++i)
            width = (width < 0 ? 0 : width * 10) + APattern[i].digitValue();
        if (i < n && APattern[i] == QLatin1Char('.')) {
            if (++i >= n)
                break;
            if (APattern[i] == QLatin1Char('*'))
                return false;
            for (; i < n && IsDigit(APattern[i]); ++i)
                precision = (precision < 0 ? 0 : precision * 10) + APattern[i].digitValue();
        }
        if (i >= n)
            break;
        const char16_t letter = APattern[i++].unicode();
        const bool dec = letter == u'd' || letter == u'u' || letter == u'D' || letter == u'U';
        const bool hex = letter == u'x' || letter == u'X';
        // Other conversion letters are skipped and add nothing to the mask.
        if (!dec && !hex)
            continue;
        // The width wins over the precision: "%8.3u" takes 8 positions. With neither, the length
        // is unknown and the conversion fails.
        const int length = width >= 0 ? width : precision;
        if (length <= 0)
            return false;
        VMask += QString(length - 1, dec ? QLatin1Char('9') : QLatin1Char('a'));
        VMask += dec ? QLatin1Char('0') : QLatin1Char('A');
        VPositions += length;
        VDec = VDec || dec;
        VHex = VHex || hex;
    }
    return true;
}

TKeyNumEditMask KeyNumEditMask(const TKeyFormat* AFmt, bool AShort)
{
    TKeyNumEditMask result;
    if (!AFmt) {
        result.sValidChars = QStringLiteral("0123456789_");
        // Two characters for each of 3 or 6 bytes.
        result.nMaxLength = AShort ? 6 : 12;
        return result;
    }
    const QString& pattern = AShort && !AFmt->m_sFPattern3.isEmpty() ? AFmt->m_sFPattern3 : AFmt->m_sFPattern6;
    QString mask;
    int positions = 0;
    bool hex = false, dec = false;
    result.sValidChars = AFmt->m_sValidChars;
    // Without a mask the result still carries the format's own valid characters, but no mask text
    // or length from the pattern.
    if (!KeyPatternToEditMask(pattern, mask, positions, hex, dec))
        return result;
    result.sEditMask = mask + QStringLiteral(";1;_");
    // The hexadecimal set already includes the decimal digits, so a pattern with both kinds needs
    // only this branch.
    if (hex)
        result.sValidChars += QStringLiteral("0123456789abcdefABCDEF");
    else if (dec)
        result.sValidChars += QStringLiteral("0123456789");
    result.nMaxLength = positions;
    return result;
}
