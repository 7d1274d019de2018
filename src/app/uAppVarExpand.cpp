// The template language of the application variables: a recursive-descent reader over the
// template's characters that never reports an error (what it cannot read gives empty text or is
// skipped); only formatting errors pass out.

#include "app/uAppVars.h"

#include "foundation/uDateTimeFormat.h"
#include "foundation/uFormat.h"
#include "foundation/uStrUtils.h"
#include "model/uDbTypesFacPeople.h"
#include "storage/uDbDoc.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace {

// Deeper terms than this (quotes, arguments and chains inside each other) are not read, so that no
// template can exhaust the stack.
constexpr int kMaxTermDepth = 200;

bool IsQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

bool IsNameChar(QChar c)
{
    return c.isLetter() || c.isDigit();
}

void SkipBlanks(const QString& S, int& P)
{
    while (P < S.size() && S[P] == QLatin1Char(' '))
        ++P;
}

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // 99 is above every base in use, so the test against nBase ends a number at any other
    // character.
    return 99;
}

bool IsNumeric(const TAppVarValue& A)
{
    return A.IsIntType() || A.m_nType == TAppVarValType::avvBool;
}

bool AreNumeric(const TAppVarValue& A, const TAppVarValue& B)
{
    return IsNumeric(A) && IsNumeric(B);
}

int Sign(int64_t n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// The part of a text that Cmp compares: from AStart (the last -AStart characters when negative), cut to
// ALen (unlimited when negative).
QString CmpPart(const QString& AText, int64_t AStart, int64_t ALen)
{
    QString s;
    // For "report", AStart 3 gives "ort", -2 gives "rt" and -9 the whole text. The size is tested
    // before the cast to int, which would cut a large number.
    if (AStart >= 0)
        s = AStart >= AText.size() ? QString() : AText.mid(int(AStart));
    else
        s = -AStart >= AText.size() ? AText : AText.right(int(-AStart));
    if (ALen >= 0 && ALen < s.size())
        s.truncate(int(ALen));
    return s;
}

int CmpTexts(const TAppVarValue& V, const std::vector<TAppVarValue>& AArgs, bool AIgnoreCase)
{
    const int64_t nStart = AArgs.size() > 1 && AArgs[1].IsIntType() ? AArgs[1].AsInt() : 0;
    const int64_t nLen = AArgs.size() > 2 && AArgs[2].IsIntType() && AArgs[2].AsInt() >= 0 ? AArgs[2].AsInt() : -1;
    const QString s1 = CmpPart(V.AsString(), nStart, nLen);
    const QString s2 = CmpPart(AArgs[0].AsString(), nStart, nLen);
    // Length decides before content, so "z" comes before "aa"; only parts of equal length are
    // compared by their characters.
    if (s1.size() != s2.size())
        return s1.size() > s2.size() ? 1 : -1;
    if (s1.isEmpty())
        return 0;
    return Sign(AIgnoreCase ? AnsiCompareText(s1, s2) : AnsiCompareStr(s1, s2));
}

// The first argument is the start, counted from the end when negative; the second is a length or,
// when negative, how many characters to leave off at the end. For "abcdef", 1 and 3 give "bcd", -2
// alone gives "ef", and 1 and -1 give "bcde".
QString SubStrOf(const QString& T, const std::vector<TAppVarValue>& AArgs)
{
    const int64_t nLen = T.size();
    const int64_t S = AArgs[0].m_nType == TAppVarValType::avvInt ? AArgs[0].m_rData.m_nInt : 0;
    const int64_t N =
        AArgs.size() > 1 && AArgs[1].m_nType == TAppVarValType::avvInt ? AArgs[1].m_rData.m_nInt : nLen;
    const int64_t nFrom = S >= 0 ? S : nLen + S;
    int64_t nTo = N >= 0 ? nFrom + N : nLen + N;
    // Clamped only after the end is computed, so a start before the text uses up length: "abcdef"
    // with -8 and 3 runs from -2 to 1 and gives "a".
    const int64_t nBegin = std::clamp<int64_t>(nFrom, 0, nLen);
    nTo = std::clamp<int64_t>(nTo, nBegin, nLen);
    return T.mid(int(nBegin), int(nTo - nBegin));
}

// "F", "L", "S": first, last, second name; "f", "l", "s": their first letters (a blank for an empty
// name); other letters dropped, other characters kept.
QString EmployeeNameByPattern(const TEmployee& AEmp, const QString& APattern)
{
    auto initial = [](const QString& AName) { return AName.isEmpty() ? QString(QLatin1Char(' ')) : AName.left(1); };
    QString s;
    for (const QChar c : APattern) {
        switch (c.unicode()) {
        case 'F':
            s += AEmp.FirstName();
            break;
        case 'L':
            s += AEmp.LastName();
            break;
        case 'S':
            s += AEmp.SecondName();
            break;
        case 'f':
            s += initial(AEmp.FirstName());
            break;
        case 'l':
            s += initial(AEmp.LastName());
            break;
        case 's':
            s += initial(AEmp.SecondName());
            break;
        default:
            if (!c.isLetter())
                s += c;
            break;
        }
    }
    // Drops the blank standing in for an empty name at either end: "f s" without a second name
    // gives just the first initial.
    return Trim(s);
}

// A format of the value by the text of A1; the value stays as it was when nothing applies.
void FormatValue(TAppVarKind AVar, TAppVarValue& V, const TAppVarValue& A1)
{
    // Only a text can be a format. The value's own type then decides how it is read, for an
    // integer as the tail of a "%" format: "d" becomes "%d".
    if (A1.m_nType != TAppVarValType::avvStr)
        return;
    const QString& sPattern = A1.m_rData.m_sStr;
    if (V.IsTimeType()) {
        V.SetStr(AVar, FormatDateTime(sPattern, V.m_rData.m_dtDateTime));
    } else if (V.m_nType == TAppVarValType::avvKeyNum) {
        TKeyFormat* pFmt = nullptr;
        if (g_pDbDoc != nullptr && g_pDbDoc->SearchKeyFormatByName(sPattern, pFmt))
            V.SetStr(AVar, V.m_rData.m_rKeyNum.FormatNumDef(pFmt, QString()));
    } else if (const TEmployee* pEmp = V.EmployeeObj()) {
        V.SetStr(AVar, EmployeeNameByPattern(*pEmp, sPattern));
    } else if (V.IsIntType() && !sPattern.isEmpty()) {
        // The user's pattern goes to our own Format with exactly one argument: a pattern that wants
        // another kind or more arguments raises EConvertError.
        V.SetStr(AVar, Format(QLatin1Char('%') + sPattern, {V.AsInt()}));
    }
}

} // namespace

QString TAppVarMngr::ExpandAppVariables(const QString& AStr, const TAppVarCallback& ACallback)
{
    QString sResult;
    sResult.reserve(AStr.size());
    int P = 0;
    while (P < AStr.size()) {
        // ExpandTerm moves P past at least the percent sign, so the loop ends even when a term is
        // unreadable.
        if (AStr[P] == QLatin1Char('%'))
            sResult += ExpandTerm(AStr, P, ACallback);
        else
            sResult += AStr[P++];
    }
    return sResult;
}

QString TAppVarMngr::ExpandTerm(const QString& AStr, int& P, const TAppVarCallback& ACallback)
{
    TAppVarValue v;
    ParseTerm(AStr, P, v, ACallback);
    return v.AsString();
}

// Reads one term at P: an optional percent sign, then a quoted text, a number, a variable or an
// environment name, then arguments and a further term after a dot. VValue is input as well as
// output: in a chain it arrives holding the value of the term before.
void TAppVarMngr::ParseTerm(const QString& S, int& P, TAppVarValue& VValue, const TAppVarCallback& ACallback)
{
    // The destructor lowers the depth on each return and also when a formatting error passes out,
    // so later templates start from the right depth.
    struct TDepthGuard
    {
        int& n;
        explicit TDepthGuard(int& AN) : n(AN) { ++n; }
        ~TDepthGuard() { --n; }
    } guard(m_nDepth);

    SkipBlanks(S, P);
    bool fDelimited = false;
    if (P < S.size() && S[P] == QLatin1Char('%')) {
        fDelimited = true;
        ++P;
    }
    // Takes a term opened by a percent sign past the next one, dropping what lies between; with no
    // such sign P stays. Arguments and chain members without their own sign must leave P to the
    // caller.
    auto close = [&] {
        if (!fDelimited)
            return;
        const int nEnd = S.indexOf(QLatin1Char('%'), P);
        if (nEnd >= 0)
            P = nEnd + 1;
    };
    if (P >= S.size())
        return;
    if (m_nDepth > kMaxTermDepth) {
        close();
        return;
    }

    const QChar c = S[P];
    bool fFoundKind = false;
    TAppVarKind nKind = TAppVarKind::avAppVarUndef;
    if (IsQuote(c)) {
        // Quoted text; quotes nest by alternating kinds, a doubled quote is a literal one.
        QString sText;
        // cInner is the quote that closes the current level. In 'a "b" c' the first " differs from
        // it, so the depth becomes 2 and cInner turns to "; the next " brings the depth back to 1.
        // Inner quotes stay in the text, the outermost pair does not.
        QChar cInner = c;
        int nDepth = 1;
        ++P;
        while (P < S.size()) {
            const QChar ch = S[P];
            if (IsQuote(ch)) {
                if (P + 1 < S.size() && S[P + 1] == ch) {
                    sText += ch;
                    P += 2;
                    continue;
                }
                // A quote that is the template's last character closes all levels at once and is
                // not added.
                if (P + 1 == S.size()) {
                    ++P;
                    break;
                }
                nDepth += ch == cInner ? -1 : 1;
                ++P;
                if (nDepth == 0)
                    break;
                cInner = cInner == QLatin1Char('\'') ? QChar(QLatin1Char('"')) : QChar(QLatin1Char('\''));
                sText += ch;
            } else if (ch == QLatin1Char('%')) {
                sText += ExpandTerm(S, P, ACallback);
            } else {
                sText += ch;
                ++P;
            }
        }
        VValue.SetStr(TAppVarKind::avServiceVar, sText);
    } else if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-')) {
        const bool fNegative = c == QLatin1Char('-');
        if (!c.isDigit())
            ++P;
        int nBase = 10;
        // A leading zero selects the base: "017" is 15, "0x1F" is 31 and "0b101" is 5. In the
        // octal case the zero is still read as a digit, so "0" gives 0.
        if (P < S.size() && S[P] == QLatin1Char('0')) {
            nBase = 8;
            if (P + 1 < S.size() && S[P + 1] == QLatin1Char('x')) {
                nBase = 16;
                P += 2;
            } else if (P + 1 < S.size() && S[P + 1] == QLatin1Char('b')) {
                nBase = 2;
                P += 2;
            }
        }
        uint64_t n = 0;
        bool fOverflow = false;
        int nDigits = 0;
        for (; P < S.size() && DigitValue(S[P]) < nBase; ++P, ++nDigits) {
            const uint64_t d = uint64_t(DigitValue(S[P]));
            // Tested before multiplying, so n stays within int64_t: in base 10, 922337203685477580
            // can still take a 7 but not an 8. The loop goes on after an overflow to move P past
            // the whole number.
            if (n > (uint64_t(std::numeric_limits<int64_t>::max()) - d) / uint64_t(nBase))
                fOverflow = true;
            else
                n = n * uint64_t(nBase) + d;
        }
        int64_t nValue = 0;
        // An overflow gives -1 whatever the sign, and a sign without digits gives 0.
        if (fOverflow)
            nValue = -1;
        else if (nDigits > 0)
            nValue = fNegative ? -int64_t(n) : int64_t(n);
        VValue.SetInt(TAppVarKind::avServiceVar, nValue);
    } else {
        const int nStart = P;
        int nEnd = P;
        // Underscores belong to the run so that an environment name holding one is read whole: no
        // kind's name has one.
        while (nEnd < S.size() && (IsNameChar(S[nEnd]) || S[nEnd] == QLatin1Char('_')))
            ++nEnd;
        if (nEnd > nStart && TryAppVarNameToKind(S.mid(nStart, nEnd - nStart), nKind)) {
            P = nEnd;
            fFoundKind = true;
            // The callback is asked first and can thus replace a built-in value; the value is
            // emptied only when both decline.
            if (!(ACallback && ACallback(this, nKind, VValue)) && !TryGetAppVarValue(nKind, VValue))
                VValue.SetEmpty(nKind);
        } else {
            // No variable has this name, so the run is read again with parentheses allowed, as in
            // the Windows name ProgramFiles(x86).
            nEnd = nStart;
            while (nEnd < S.size() &&
                   (IsNameChar(S[nEnd]) || S[nEnd] == QLatin1Char('_') || S[nEnd] == QLatin1Char('(') ||
                    S[nEnd] == QLatin1Char(')')))
                ++nEnd;
            if (nEnd == nStart) {
                // Nothing read: "%%" stands for the percent sign.
                if (fDelimited && c == QLatin1Char('%'))
                    VValue.SetStr(TAppVarKind::avServiceVar, QStringLiteral("%"));
                close();
                return;
            }
            P = nEnd;
            VValue.SetStr(TAppVarKind::avServiceVar, qEnvironmentVariable(qPrintable(S.mid(nStart, nEnd - nStart))));
        }
    }

    if (fFoundKind && P < S.size() && S[P] == QLatin1Char('(')) {
        ++P;
        std::vector<TAppVarValue> aArgs;
        ParseArgs(S, P, aArgs, ACallback);
        // Without the closing parenthesis the arguments are discarded and the value passes on as
        // it was.
        if (P >= S.size() || S[P] != QLatin1Char(')')) {
            close();
            return;
        }
        ++P;
        if (!aArgs.empty())
            ApplyOperator(nKind, VValue, aArgs);
    }
    if (P < S.size() && S[P] == QLatin1Char('.')) {
        ++P;
        // The next term receives the value so far and can work on it or replace it. Each link is a
        // nested call and counts towards kMaxTermDepth.
        ParseTerm(S, P, VValue, ACallback);
    }
    close();
}

void TAppVarMngr::ParseArgs(const QString& S, int& P, std::vector<TAppVarValue>& VArgs,
                            const TAppVarCallback& ACallback)
{
    while (P < S.size()) {
        TAppVarValue v;
        ParseTerm(S, P, v, ACallback);
        SkipBlanks(S, P);
        if (P < S.size() && S[P] == QLatin1Char(',')) {
            // An unreadable argument before a comma is stored undefined so that later ones keep
            // their places: "(,5)" gives two, the second being 5. After the last comma it is
            // dropped.
            VArgs.push_back(std::move(v));
            ++P;
            continue;
        }
        if (v.m_nVar != TAppVarKind::avAppVarUndef)
            VArgs.push_back(std::move(v));
        break;
    }
}

// V is the left operand and takes the result. AArgs must hold at least one value, which the caller
// checks; kinds without a case of their own use it as a format.
void TAppVarMngr::ApplyOperator(TAppVarKind AVar, TAppVarValue& V, const std::vector<TAppVarValue>& AArgs)
{
    using K = TAppVarKind;
    const TAppVarValue& A1 = AArgs[0];
    switch (AVar) {
    case K::avAnd:
        V.SetBool(AVar, V.AsBool() && A1.AsBool());
        break;
    case K::avOr:
        V.SetBool(AVar, V.AsBool() || A1.AsBool());
        break;
    case K::avEqual:
    case K::avNotEqual: {
        bool fEqual = false;
        // The left side picks the comparison: a Boolean there turns the other side into one, so
        // true against 5 rests on what AsBool makes of 5, while 5 against true compares integers.
        if (V.m_nType == TAppVarValType::avvBool)
            fEqual = V.m_rData.m_fBool == A1.AsBool();
        else if (AreNumeric(V, A1))
            fEqual = V.AsInt() == A1.AsInt();
        else
            fEqual = V.AsString() == A1.AsString();
        V.SetBool(AVar, AVar == K::avEqual ? fEqual : !fEqual);
        break;
    }
    case K::avGreater:
    case K::avGreaterEqual:
    case K::avLess:
    case K::avLessEqual: {
        // Compared, not subtracted, so that numbers far apart cannot overflow; the four kinds
        // differ only in how they read c.
        const int c = AreNumeric(V, A1) ? Sign(V.AsInt() < A1.AsInt() ? -1 : V.AsInt() > A1.AsInt() ? 1 : 0)
                                        : Sign(CompareStr(V.AsString(), A1.AsString()));
        const bool f = AVar == K::avGreater ? c > 0 : AVar == K::avGreaterEqual ? c >= 0 : AVar == K::avLess ? c < 0
                                                                                                             : c <= 0;
        V.SetBool(AVar, f);
        break;
    }
    case K::avEquali: {
        QString s1 = V.AsString();
        QString s2 = A1.AsString();
        if (AArgs.size() > 1 && AArgs[1].IsIntType()) {
            const int64_t n = AArgs[1].AsInt();
            // With fewer than one character to compare nothing can differ. With 3, "Report" and
            // "repair" are cut to "Rep" and "rep" and count as equal.
            if (n < 1) {
                V.SetBool(AVar, true);
                break;
            }
            if (n < s1.size())
                s1.truncate(int(n));
            if (n < s2.size())
                s2.truncate(int(n));
        }
        V.SetBool(AVar, AnsiCompareText(s1, s2) == 0);
        break;
    }
    case K::avCmp:
    case K::avCmpI:
        // Two numbers give their difference, not just a sign: 7 against 10 gives -3. It is taken
        // in unsigned 32 bits, where wrapping is defined; start and length arguments apply to
        // texts only.
        if (AreNumeric(V, A1))
            V.SetInt(AVar, int32_t(uint32_t(V.AsInt()) - uint32_t(A1.AsInt())));
        else
            V.SetInt(AVar, CmpTexts(V, AArgs, AVar == K::avCmpI));
        break;
    case K::avContains: {
        const bool fIgnoreCase = AArgs.size() > 1 && AArgs[1].AsBool();
        V.SetBool(AVar, V.AsString().contains(A1.AsString(), fIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
        break;
    }
    case K::avDefault:
        if (V.IsEmpty())
            V = A1;
        break;
    case K::avIf:
        // The first argument is the condition, not V. When it is false and there is no third
        // argument, V keeps the value it came with.
        if (AArgs.size() >= 2) {
            if (A1.AsBool())
                V = AArgs[1];
            else if (AArgs.size() >= 3)
                V = AArgs[2];
        }
        break;
    case K::avSubStr:
        V.SetStr(AVar, SubStrOf(V.AsString(), AArgs));
        break;
    default:
        FormatValue(AVar, V, A1);
        break;
    }
}
