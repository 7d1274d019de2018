// Text scanning and integer text of the utility layer.
#include "foundation/Zyb.Application.h"

#include "foundation/uException.h"
#include "foundation/uFormat.h"

#include <QLocale>
#include <limits>

// ---- Scan destinations -----------------------------------------------------------------------------

bool TScanArg::StoreInt(int64_t n) const
{
    // Narrower destinations keep only the low bits: 300 stored into an unsigned byte becomes 44,
    // and -1 stored into an unsigned 16-bit value becomes 65535. Character and string destinations
    // are refused.
    switch (m_kind) {
    case TKind::I8:
        *static_cast<int8_t*>(m_p) = static_cast<int8_t>(n);
        return true;
    case TKind::U8:
        *static_cast<uint8_t*>(m_p) = static_cast<uint8_t>(n);
        return true;
    case TKind::I16:
        *static_cast<int16_t*>(m_p) = static_cast<int16_t>(n);
        return true;
    case TKind::U16:
        *static_cast<uint16_t*>(m_p) = static_cast<uint16_t>(n);
        return true;
    case TKind::I32:
        *static_cast<int32_t*>(m_p) = static_cast<int32_t>(n);
        return true;
    case TKind::U32:
        *static_cast<uint32_t*>(m_p) = static_cast<uint32_t>(n);
        return true;
    case TKind::I64:
        *static_cast<int64_t*>(m_p) = n;
        return true;
    case TKind::U64:
        *static_cast<uint64_t*>(m_p) = static_cast<uint64_t>(n);
        return true;
    case TKind::Dbl:
        *static_cast<double*>(m_p) = static_cast<double>(n);
        return true;
    default:
        return false;
    }
}

// Accepts nothing but a double; an integer destination gives false, which ends the scan.
bool TScanArg::StoreDouble(double r) const
{
    if (m_kind == TKind::Dbl) {
        *static_cast<double*>(m_p) = r;
        return true;
    }
    return false;
}

bool TScanArg::StoreChar(QChar c) const
{
    if (m_kind == TKind::Char) {
        *static_cast<QChar*>(m_p) = c;
        return true;
    }
    if (m_kind == TKind::Str) {
        *static_cast<QString*>(m_p) = QString(c);
        return true;
    }
    // What remains is numeric, so the UTF-16 code is stored: "A" gives 65.
    return StoreInt(c.unicode());
}

bool TScanArg::StoreStr(const QString& s) const
{
    if (m_kind != TKind::Str)
        return false;
    *static_cast<QString*>(m_p) = s;
    return true;
}

// ---- ScanStr ---------------------------------------------------------------------------------------

namespace {

// Only the space character is skipped. A tab stays in place and gives the numeric conversions an
// empty run, which ends the scan.
void SkipBlanks(const QString& S, qsizetype& i)
{
    while (i < S.size() && S.at(i) == QLatin1Char(' '))
        ++i;
}

// Moves i past the longest run that satisfies pred and returns that run. When the first character
// fails, the result is empty and i stays where it was.
template <typename Pred> QString TakeRun(const QString& S, qsizetype& i, Pred pred)
{
    const qsizetype nStart = i;
    while (i < S.size() && pred(S.at(i)))
        ++i;
    return S.mid(nStart, i - nStart);
}

bool IsDecRunChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Walks the format with j and the input with i. For "12,34" and "%d,%d", the first conversion
// takes "12" and leaves i at 2, the comma moves it to 3, the second takes "34", and the result is
// 2. The argument iterator advances only after a successful store, so the result also tells how
// many leading destinations were filled.
int ScanStr(const QString& S, const QString& sFormat, std::initializer_list<TScanArg> args)
{
    int nStored = 0;
    auto itArg = args.begin();
    qsizetype i = 0;                              // input position
    // Stopping one short means that a "%" seen in the loop has a character after it, so reading
    // the conversion letter stays in range. That letter may itself be the last character, which is
    // why "%d" alone works.
    const qsizetype nFmtEnd = sFormat.size() - 1; // the last format character is never processed
    const QChar cDecSep =
        QLocale::system().decimalPoint().isEmpty() ? QLatin1Char('.') : QLocale::system().decimalPoint().at(0);
    for (qsizetype j = 0; j < nFmtEnd && itArg != args.end(); ++j) {
        const QChar cf = sFormat.at(j);
        if (cf == QLatin1Char(' '))
            continue;
        if (cf != QLatin1Char('%')) {
            if (i >= S.size())
                break;
            // The search stops on the last input character, and the step after it passes that
            // character whether it matched or not. A literal that does not occur therefore uses up
            // the rest of the input.
            while (i < S.size() - 1 && S.at(i) != cf)
                ++i;
            ++i;
            continue;
        }
        ++j;
        const QChar cConv = sFormat.at(j).toLower();
        const TScanArg& arg = *itArg;
        bool fOk = true;
        if (cConv == QLatin1Char('c')) {
            if (i >= S.size())
                break;
            fOk = arg.StoreChar(S.at(i++));
        } else if (cConv == QLatin1Char('d') || cConv == QLatin1Char('l')) {
            SkipBlanks(S, i);
            const QString sRun = TakeRun(S, i, IsDecRunChar);
            // No digits or signs at this place ends the scan without touching the destination,
            // unlike a run that is present but does not convert.
            if (sRun.isEmpty())
                break;
            if (cConv == QLatin1Char('d')) {
                int32_t n = 0;
                // The whole run is consumed even when it is no number: "12-5" stores 0 and the
                // scan goes on after the 5. A value beyond 32 bits, such as 99999999999, also
                // gives 0 here and needs the "l" conversion.
                if (!TryStrToInt(sRun, n))
                    n = 0;
                fOk = arg.StoreInt(n);
            } else {
                int64_t n = 0;
                if (!TryStrToInt64(sRun, n))
                    n = 0;
                fOk = arg.StoreInt(n);
            }
        } else if (cConv == QLatin1Char('x')) {
            SkipBlanks(S, i);
            const QString sRun = TakeRun(S, i, IsHexDigit);
            if (sRun.isEmpty())
                break;
            int32_t n = 0;
            // The "$" makes the parser read the run as hexadecimal. The result is a signed 32-bit
            // value, so "FFFFFFFF" arrives as -1 and sign-extends into a 64-bit destination; more
            // than 32 bits of value store 0. An "x" is not a hexadecimal digit, so for "0x1F" the
            // run is just "0".
            if (!TryStrToInt(QLatin1Char('$') + sRun, n))
                n = 0;
            fOk = arg.StoreInt(n);
        } else if (cConv == QLatin1Char('f')) {
            SkipBlanks(S, i);
            const qsizetype nStart = i;
            if (i < S.size() && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
                ++i;
            // The returned run is ignored because it lacks the sign; the text is cut from nStart
            // instead.
            TakeRun(S, i, [cDecSep](QChar c) {
                return IsDigit(c) || c == QLatin1Char('E') || c == QLatin1Char('e') || c == cDecSep;
            });
            // nStart lies before the sign, so a lone "-" passes this test and is stored as 0.0.
            if (i == nStart)
                break;
            QString sRun = S.mid(nStart, i - nStart);
            // The C locale reads only a dot as decimal separator. Where the system uses a comma,
            // "3,5" becomes "3.5" before conversion.
            sRun.replace(cDecSep, QLatin1Char('.'));
            bool fConv = false;
            double r = QLocale::c().toDouble(sRun, &fConv);
            fOk = arg.StoreDouble(fConv ? r : 0.0);
        } else if (cConv == QLatin1Char('s')) {
            SkipBlanks(S, i);
            const bool fHasStop = j + 1 < sFormat.size();
            // The stop character is only looked at here, and a later pass handles it as a literal.
            // It may be the format's last character: "%s;" on "ab;cd" stores "ab".
            const QChar cStop = fHasStop ? sFormat.at(j + 1) : QChar();
            const QString sRun =
                TakeRun(S, i, [&](QChar c) { return c != QLatin1Char(' ') && !(fHasStop && c == cStop); });
            // An empty run is not an error for this conversion: it stores an empty string and
            // counts.
            fOk = arg.StoreStr(sRun);
        } else {
            break; // "%%" or an unknown conversion
        }
        if (!fOk)
            break;
        ++nStored;
        ++itArg;
    }
    return nStored;
}

// Starting with nPos = 1 on "a,b", the first call returns "a" and sets nPos to 3, and the second
// returns "b" and sets it to 0. A loop must stop at 0, since a position of 0 or less starts again
// from the beginning. For "a," the result is "a" with nPos 0, so no empty token follows.
QString NextToken(const QString& S, QChar cDelimiter, int& nPos)
{
    const qsizetype nFrom = nPos > 0 ? nPos - 1 : 0;
    const qsizetype k = S.indexOf(cDelimiter, nFrom);
    if (k < 0) {
        nPos = 0;
        return S.mid(nFrom);
    }
    nPos = (k == S.size() - 1) ? 0 : static_cast<int>(k + 2);
    return S.mid(nFrom, k - nFrom);
}

// ---- Integer text ----------------------------------------------------------------------------------

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

namespace {

// Reads integer text into a magnitude with its sign. fHex tells how the digits were written.
bool ParseIntText(const QString& s, bool& fNeg, bool& fHex, uint64_t& nMag)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    fNeg = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        fNeg = s.at(i) == QLatin1Char('-');
        ++i;
    }
    fHex = false;
    // A lone "0" matches neither prefix form and is read as a decimal digit.
    if (i < s.size() && (s.at(i) == QLatin1Char('$') || s.at(i) == QLatin1Char('x') || s.at(i) == QLatin1Char('X'))) {
        fHex = true;
        ++i;
    } else if (i + 1 < s.size() && s.at(i) == QLatin1Char('0') &&
               (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X'))) {
        fHex = true;
        i += 2;
    }
    // Rejects empty text as well as a sign or prefix with no digits after it. nMag is not yet
    // written at this point, so callers may use it only after a true result.
    if (i >= s.size())
        return false;
    nMag = 0;
    const uint64_t nBase = fHex ? 16 : 10;
    for (; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        uint64_t d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (fHex && u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else if (fHex && u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else
            return false;
        // Tests for overflow before multiplying, since an unsigned product would wrap unnoticed.
        // With 1844674407370955161 read so far, a further digit 5 just reaches the 64-bit maximum,
        // and a 6 is refused.
        if (nMag > (std::numeric_limits<uint64_t>::max() - d) / nBase)
            return false;
        nMag = nMag * nBase + d;
    }
    return true;
}

// Parses into a 64-bit magnitude and then applies the range of T. nValue is written only on the
// successful paths, so a failed call leaves it as it was.
template <typename T> bool TryStrToIntT(const QString& s, T& nValue)
{
    using U = std::make_unsigned_t<T>;
    bool fNeg, fHex;
    uint64_t nMag;
    if (!ParseIntText(s, fNeg, fHex, nMag))
        return false;
    // An unsigned type takes no negative value, however its digits are written.
    if (std::is_unsigned_v<T> && fNeg && nMag != 0)
        return false;
    if (fHex) {
        if (nMag > std::numeric_limits<U>::max())
            return false;
        // The digits are taken as a bit pattern and the sign is applied by unsigned negation,
        // which wraps in a defined way. For int32_t, "-$10" gives -16 and "-$FFFFFFFF" gives 1.
        U u = static_cast<U>(nMag);
        if (fNeg)
            u = static_cast<U>(U(0) - u);
        nValue = static_cast<T>(u);
        return true;
    }
    if (std::is_signed_v<T>) {
        // The negative range reaches one further than the positive: for int32_t, 2147483648 is
        // accepted only with a minus sign.
        const uint64_t nLimit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (fNeg ? 1 : 0);
        if (nMag > nLimit)
            return false;
        // Negating in the unsigned type avoids signed overflow for the lowest value, whose
        // magnitude does not fit in T.
        nValue = fNeg ? static_cast<T>(U(0) - static_cast<U>(nMag)) : static_cast<T>(nMag);
        return true;
    }
    if (nMag > std::numeric_limits<U>::max())
        return false;
    nValue = static_cast<T>(nMag);
    return true;
}

// Marked noreturn because the callers go on to return a variable that is set only when parsing
// succeeded.
[[noreturn]] void RaiseNotInteger(const QString& s)
{
    throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {s}));
}

} // namespace

bool TryStrToInt(const QString& s, int32_t& nValue)
{
    return TryStrToIntT(s, nValue);
}
bool TryStrToInt64(const QString& s, int64_t& nValue)
{
    return TryStrToIntT(s, nValue);
}
bool TryStrToUInt32(const QString& s, uint32_t& nValue)
{
    return TryStrToIntT(s, nValue);
}
bool TryStrToUInt64(const QString& s, uint64_t& nValue)
{
    return TryStrToIntT(s, nValue);
}

int32_t StrToIntDef(const QString& s, int32_t nDefault)
{
    int32_t n;
    // n has no value until the parse succeeds, and the conditional reads it only in that case.
    return TryStrToInt(s, n) ? n : nDefault;
}

int64_t StrToInt64Def(const QString& s, int64_t nDefault)
{
    int64_t n;
    return TryStrToInt64(s, n) ? n : nDefault;
}

int32_t StrToInt(const QString& s)
{
    int32_t n;
    if (!TryStrToInt(s, n))
        RaiseNotInteger(s);
    return n;
}

int64_t StrToInt64(const QString& s)
{
    int64_t n;
    if (!TryStrToInt64(s, n))
        RaiseNotInteger(s);
    return n;
}

uint64_t StrToUInt64(const QString& s)
{
    uint64_t n;
    if (!TryStrToUInt64(s, n))
        RaiseNotInteger(s);
    return n;
}

// Adds digit times place value from the right: "1F" in base 16 gives 15 * 1 + 1 * 16 = 31.
bool TryStrToUIntRadix(const QString& s, int nBase, uint64_t& nValue)
{
    constexpr uint64_t nMax = 0x7FFFFFFFFFFFFFFFull;
    uint64_t nSum = 0;
    uint64_t nPlace = 1;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t u = s.at(i).unicode();
        int nDigit;
        if (u >= u'0' && u <= u'9')
            nDigit = u - u'0';
        else if (u >= u'A' && u <= u'Z')
            nDigit = u - u'A' + 10;
        else
            return false;
        // Also refuses every digit when the base is zero or negative.
        if (nDigit >= nBase)
            return false;
        // Skipping zeros keeps the division below from dividing by zero.
        if (nDigit != 0) {
            if (nPlace > nMax / static_cast<uint64_t>(nDigit))
                return false;
            const uint64_t nAdd = nPlace * static_cast<uint64_t>(nDigit);
            if (nSum > nMax - nAdd)
                return false;
            nSum += nAdd;
        }
        // The place value grows only while digits remain to the left, so the leftmost digit cannot
        // fail on a place that nobody needs. Leading zeros do count as digits: 17 characters in
        // base 16 fail even if the first is "0", because 16 to the power 16 is above the limit.
        if (i > 0) {
            if (nBase <= 0 || nPlace > nMax / static_cast<uint64_t>(nBase))
                return false;
            nPlace *= static_cast<uint64_t>(nBase);
        }
    }
    // Written last, so a failure leaves the caller's value untouched.
    nValue = nSum;
    return true;
}

uint64_t StrToUIntRadixDef(const QString& s, int nBase, uint64_t nDefault)
{
    uint64_t n;
    return TryStrToUIntRadix(s, nBase, n) ? n : nDefault;
}
