/*
 * Expands Delphi-style patterns into text. Both public overloads collect pointers to their
 * arguments and pass them to one parser, which walks the pattern from left to right, copies
 * literal runs, and reads index, alignment, width and precision before it takes the value. A
 * single argument cursor serves values, "*" and explicit indexes, so the order of reading decides
 * which argument is used. A mismatch found by the parser ends in an exception, so the caller gets
 * no partial text. The helpers above the parser shape digits; padding is applied last, to the
 * finished piece.
 */
#include "uFormat.h"

#include "uException.h"

#include <cmath>
#include <vector>

namespace {

// Never returns, so code after a failed check may rely on the checked condition. The message
// carries the whole pattern, not just the failing part.
[[noreturn]] void Invalid(const QString& sFormat)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(sFormat));
}

// Text that already fills the width is returned uncut, and so is any text when the width is -1
// (none given). Width 5 turns "42" into three blanks and "42", or "42" and three blanks when
// left-justified.
QString PadLeft(QString s, int nWidth, bool bLeftJustify)
{
    if (s.size() >= nWidth)
        return s;
    const QString pad(nWidth - s.size(), QLatin1Char(' '));
    return bLeftJustify ? s + pad : pad + s;
}

// Takes digits without a sign: the caller adds "-" afterwards, so -5 with precision 3 becomes
// "-005". A precision of -1 adds nothing.
QString ZeroFillDigits(QString sDigits, int nPrecision)
{
    if (nPrecision > sDigits.size())
        sDigits.prepend(QString(nPrecision - sDigits.size(), QLatin1Char('0')));
    return sDigits;
}

QString GroupThousands(const QString& sFixed)
{
    // sFixed is [-]digits[.digits]
    int nStart = sFixed.startsWith(QLatin1Char('-')) ? 1 : 0;
    int nDot = sFixed.indexOf(QLatin1Char('.'));
    if (nDot < 0)
        nDot = sFixed.size();
    QString sInt = sFixed.mid(nStart, nDot - nStart);
    QString sGrouped;
    for (int i = 0; i < sInt.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567.
        // The test i > 0 keeps "123" from starting with a comma.
        if (i > 0 && (sInt.size() - i) % 3 == 0)
            sGrouped += QLatin1Char(',');
        sGrouped += sInt[i];
    }
    return sFixed.left(nStart) + sGrouped + sFixed.mid(nDot);
}

// Delphi's %e: one digit, the fraction of precision - 1 digits, "E", sign and at least three digits.
QString FormatExponent(double v, int nPrecision)
{
    // The precision counts the digit before the point too, so it must be at least 1 for the number
    // of decimals passed on not to be negative.
    if (nPrecision < 1)
        nPrecision = 1;
    if (nPrecision > 18)
        nPrecision = 18;
    QString s = QString::number(v, 'E', nPrecision - 1);
    int nE = s.indexOf(QLatin1Char('E'));
    QString sMant = s.left(nE);
    QChar sign = s[nE + 1];
    QString sExp = s.mid(nE + 2);
    // Qt writes two exponent digits where they suffice. 12345.678 with precision 5 arrives as
    // 1.2346E+04 and leaves as 1.2346E+004.
    while (sExp.size() < 3)
        sExp.prepend(QLatin1Char('0'));
    return sMant + QLatin1Char('E') + sign + sExp;
}

// Delphi's %g: the shortest of fixed and exponent forms with precision significant digits,
// trailing zeros removed; exponent form when the exponent is below -5 or not below the precision.
QString FormatGeneral(double v, int nPrecision)
{
    // A precision out of range falls back to 15 here instead of being moved to the nearest limit
    // as in FormatExponent, so "%.0g" gives up to 15 digits.
    if (nPrecision < 1 || nPrecision > 18)
        nPrecision = 15;
    if (v == 0)
        return QStringLiteral("0");
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN") : (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    // The exponent is read from the rounded text, because rounding can raise it: 999.96 with 4
    // digits is 1.000E+03, so the exponent is 3, not 2, and the result is "1000".
    QString sE = QString::number(v, 'E', nPrecision - 1);
    int nExp = sE.mid(sE.indexOf(QLatin1Char('E')) + 1).toInt();
    if (nExp < -5 || nExp >= nPrecision) {
        int nE = sE.indexOf(QLatin1Char('E'));
        QString sMant = sE.left(nE);
        if (sMant.contains(QLatin1Char('.'))) {
            while (sMant.endsWith(QLatin1Char('0')))
                sMant.chop(1);
            if (sMant.endsWith(QLatin1Char('.')))
                sMant.chop(1);
        }
        // The sign is written separately, so only the magnitude is padded to two digits: 0.000001
        // gives "1E-06".
        QString sExp = QString::number(std::abs(nExp));
        while (sExp.size() < 2)
            sExp.prepend(QLatin1Char('0'));
        return sMant + QLatin1Char('E') + (nExp < 0 ? QLatin1Char('-') : QLatin1Char('+')) + sExp;
    }
    // The decimals are what remains of the significant digits: 1234.5 with precision 6 has
    // exponent 3, so two decimals give "1234.50", trimmed below to "1234.5".
    QString sF = QString::number(v, 'f', std::max(0, nPrecision - 1 - nExp));
    // Without a point the closing zeros belong to the integer; trimming them would turn 100 into
    // 1.
    if (sF.contains(QLatin1Char('.'))) {
        while (sF.endsWith(QLatin1Char('0')))
            sF.chop(1);
        if (sF.endsWith(QLatin1Char('.')))
            sF.chop(1);
    }
    return sF;
}

} // namespace

namespace {

QString FormatArgs(const QString& sFormat, const std::vector<const TFormatArg*>& args);

} // namespace

QString Format(const QString& sFormat, std::initializer_list<TFormatArg> argList)
{
    // Pointers spare a copy of each argument and stay valid because the list outlives the call.
    std::vector<const TFormatArg*> args;
    for (const TFormatArg& a : argList)
        args.push_back(&a);
    return FormatArgs(sFormat, args);
}

QString Format(const QString& sFormat, const std::vector<TFormatArg>& argList)
{
    std::vector<const TFormatArg*> args;
    for (const TFormatArg& a : argList)
        args.push_back(&a);
    return FormatArgs(sFormat, args);
}

namespace {

// Too few arguments raise an exception; surplus ones are ignored.
QString FormatArgs(const QString& sFormat, const std::vector<const TFormatArg*>& args)
{
    QString sResult;
    sResult.reserve(sFormat.size() + 16);
    size_t nArg = 0;
    const int nLen = sFormat.size();
    auto next = [&]() -> const TFormatArg& {
        if (nArg >= args.size())
            Invalid(sFormat);
        return *args[nArg++];
    };
    // Reads digits or "*" at i and moves i past them; returns false with nValue 0 when neither is
    // there. "*" uses up an argument ahead of the value: "%*d" with 6 and 42 prints 42 in width 6.
    auto readNumber = [&](int& i, int& nValue) -> bool {
        if (i < nLen && sFormat[i] == QLatin1Char('*')) {
            const TFormatArg& a = next();
            if (a.Kind() != TFormatArg::TKind::Int && a.Kind() != TFormatArg::TKind::UInt)
                Invalid(sFormat);
            // A width taken from the values must not make a pattern allocate without bound.
            if (a.AsInt() > 100000 || a.AsInt() < -100000)
                Invalid(sFormat);
            nValue = static_cast<int>(a.AsInt());
            ++i;
            return true;
        }
        bool bAny = false;
        nValue = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong number, hence the ASCII limit.
        while (i < nLen && sFormat[i].isDigit() && sFormat[i].unicode() < 128) {
            nValue = nValue * 10 + (sFormat[i].unicode() - '0');
            // Checked after each digit, so nValue cannot overflow however long the digit run is.
            if (nValue > 100000)
                Invalid(sFormat);
            ++i;
            bAny = true;
        }
        return bAny;
    };

    for (int i = 0; i < nLen;) {
        QChar c = sFormat[i];
        if (c != QLatin1Char('%')) {
            int j = sFormat.indexOf(QLatin1Char('%'), i);
            if (j < 0)
                j = nLen;
            sResult += QStringView(sFormat).mid(i, j - i);
            i = j;
            continue;
        }
        ++i;
        if (i < nLen && sFormat[i] == QLatin1Char('%')) {
            sResult += QLatin1Char('%');
            ++i;
            continue;
        }
        int nValue = 0;
        int nWidth = -1, nPrecision = -1;
        bool bLeft = false;
        // An index is digits followed by ":"; otherwise the digits are the width, read below.
        int j = i;
        while (j < nLen && sFormat[j].unicode() >= '0' && sFormat[j].unicode() <= '9')
            ++j;
        if (j > i && j < nLen && sFormat[j] == QLatin1Char(':')) {
            readNumber(i, nValue);
            // Indexes count from 0 and move the shared cursor, so later specifiers go on from
            // there: "%1:s %s" takes arguments 1 and 2.
            nArg = static_cast<size_t>(nValue);
            ++i;
        }
        if (i < nLen && sFormat[i] == QLatin1Char('-')) {
            bLeft = true;
            ++i;
        }
        // A negative width from "*" pads nothing; a negative precision from "*" acts as if none
        // were given.
        if (readNumber(i, nValue))
            nWidth = nValue;
        if (i < nLen && sFormat[i] == QLatin1Char('.')) {
            ++i;
            // A point without digits means precision 0, not the default: "%.f" prints no decimals
            // and "%.s" prints nothing.
            nPrecision = readNumber(i, nValue) ? nValue : 0;
        }
        if (i >= nLen)
            Invalid(sFormat);
        const QChar type = sFormat[i].toLower();
        ++i;
        const TFormatArg& a = next();
        const bool bInteger = a.Kind() == TFormatArg::TKind::Int || a.Kind() == TFormatArg::TKind::UInt;
        QString s;
        switch (type.unicode()) {
        case 'd': {
            if (!bInteger)
                Invalid(sFormat);
            // Only a 64-bit unsigned value can exceed the signed range; narrower unsigned values
            // fit the signed branch.
            if (a.Kind() == TFormatArg::TKind::UInt && a.Is64()) {
                s = ZeroFillDigits(QString::number(a.AsUInt()), nPrecision);
            } else {
                const int64_t v = a.Kind() == TFormatArg::TKind::UInt ? static_cast<int64_t>(a.AsUInt()) : a.AsInt();
                // Negated as unsigned because the lowest 64-bit integer has no positive signed
                // counterpart.
                const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                s = ZeroFillDigits(QString::number(mag), nPrecision);
                if (v < 0)
                    s.prepend(QLatin1Char('-'));
            }
            break;
        }
        case 'u': {
            if (!bInteger)
                Invalid(sFormat);
            uint64_t v = a.AsUInt();
            // A negative narrow value was sign-extended to 64 bits; the mask brings a 32-bit -1
            // back to 4294967295.
            if (!a.Is64())
                v &= 0xFFFFFFFFu;
            s = ZeroFillDigits(QString::number(v), nPrecision);
            break;
        }
        case 'x': {
            if (!bInteger)
                Invalid(sFormat);
            uint64_t v = a.AsUInt();
            if (!a.Is64())
                v &= 0xFFFFFFFFu;
            s = ZeroFillDigits(QString::number(v, 16).toUpper(), nPrecision);
            break;
        }
        case 'p': {
            if (a.Kind() != TFormatArg::TKind::Ptr)
                Invalid(sFormat);
            s = QString::number(a.AsUInt(), 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            // Integers are not converted: "%f" with an integer argument raises the exception.
            if (a.Kind() != TFormatArg::TKind::Float)
                Invalid(sFormat);
            const double v = a.AsFloat();
            if (type == QLatin1Char('e'))
                s = FormatExponent(v, nPrecision < 0 ? 15 : nPrecision);
            else if (type == QLatin1Char('g'))
                s = FormatGeneral(v, nPrecision < 0 ? 15 : nPrecision);
            else {
                s = QString::number(v, 'f', std::min(nPrecision < 0 ? 2 : nPrecision, 18));
                if (type != QLatin1Char('f'))
                    s = GroupThousands(s);
            }
            break;
        }
        case 's': {
            if (a.Kind() != TFormatArg::TKind::Str)
                Invalid(sFormat);
            s = a.AsStr();
            // Counts UTF-16 units, so a character outside the basic plane counts as two.
            if (nPrecision >= 0 && s.size() > nPrecision)
                s.truncate(nPrecision);
            break;
        }
        default:
            Invalid(sFormat);
        }
        sResult += PadLeft(s, nWidth, bLeft);
    }
    return sResult;
}

} // namespace

QString FormatQuotedName(const QString& APattern, const QString& AName)
{
    // Only the exact text "%s" with its quotes is changed, and only in the pattern. The name goes
    // in as an argument, so a "%" inside it is printed as it stands.
    QString sPattern = APattern;
    if (AName.contains(QLatin1Char('"')))
        sPattern.replace(QStringLiteral("\"%s\""), QStringLiteral("%s"));
    return Format(sPattern, {AName});
}
