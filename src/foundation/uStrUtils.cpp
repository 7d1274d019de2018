/*
 * Trims, compares and repairs QString text. The comparisons come in two families: ordinal ones,
 * whose result does not depend on the locale, and Ansi ones, which follow it; those returning int
 * are reduced to -1, 0 or 1. The surrogate functions share CodePointUnits, which tells them how
 * far to step and where a lone half stands.
 */
#include "uStrUtils.h"

#include <QStringDecoder>

namespace {

bool IsTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

char16_t UpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

int Sign(int n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

} // namespace

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    // Text with nothing to trim is returned as it is, sharing its data. In all-blank text b
    // reaches e, and the result is empty.
    return b == 0 && e == s.size() ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && IsTrimmed(s[b]))
        ++b;
    return b == 0 ? s : s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && IsTrimmed(s[e - 1]))
        --e;
    return e == s.size() ? s : s.left(e);
}

int CompareStr(const QString& a, const QString& b)
{
    return Sign(QString::compare(a, b, Qt::CaseSensitive));
}

bool SameStr(const QString& a, const QString& b)
{
    return a == b;
}

int CompareText(const QString& a, const QString& b)
{
    // Folding to upper case fixes where the characters between "Z" and "a" sort: "a" counts as
    // U+0041 and so comes before "_" (U+005F). When the common part is equal the shorter text
    // comes first, so "ab" is less than "ABC".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = UpperAscii(a[i].unicode());
        const char16_t cb = UpperAscii(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int AnsiCompareText(const QString& a, const QString& b)
{
    // Lowering both sides first removes differences of case before the locale's order is applied.
    return Sign(QString::localeAwareCompare(a.toLower(), b.toLower()));
}

bool AnsiSameText(const QString& a, const QString& b)
{
    return AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(const QString& a, const QString& b)
{
    return Sign(QString::localeAwareCompare(a, b));
}

namespace {

// The length of the surrogate pair starting at i: 2 for a pair, 0 for a lone surrogate, 1 otherwise.
qsizetype CodePointUnits(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (!c.isSurrogate())
        return 1;
    return c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 0;
}

} // namespace

bool HasUnpairedSurrogate(QStringView s)
{
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = CodePointUnits(s, i);
        if (n == 0)
            return true;
        i += n;
    }
    return false;
}

void ReplaceUnpairedSurrogates(QString& s)
{
    if (!HasUnpairedSurrogate(s))
        return;
    // One unit replaces one unit, so the size and later positions stay valid: D800 0041 becomes
    // FFFD 0041.
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = CodePointUnits(s, i);
        if (n == 0)
            s[i] = QChar::ReplacementCharacter;
        i += n == 0 ? 1 : n;
    }
}

QString Utf8TextToStr(QByteArrayView a)
{
    if (!a.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(a);
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return dec.decode(a);
}
