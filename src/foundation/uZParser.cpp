/*
 * Turns expression text into trees by recursive descent and has them built into a flat program,
 * which is then run over the input bytes or texts. Compile reads the first token, and each parse
 * method starts on the current token and leaves the first token after its own part as current. The
 * methods share one cursor: m_nPos, m_nTokenPos, m_nToken and m_sCurToken. Inputs are set
 * separately from the text, so one compiled text can be evaluated over many inputs. Several steps
 * convert between tables and enums by index arithmetic, so their orders must stay in step.
 */
#include "uZParser.h"

#include "Zyb.Application.h"
#include "uZParserCode.h"

#include <algorithm>
#include <string_view>

namespace {

using TT = TZParser::TTokenType;
using OT = TZOperatorNode::TOpType;
using FT = TZFuncNode::TFnType;

// Operator texts in the order of TTokenType, so "&&" is found before "&" and "<<" before "<".
constexpr std::u16string_view c_aOperators[] = {u"&&", u"||", u"<<", u">>", u"+", u"-", u"*", u"/", u"%", u"^",
                                                u"!",  u"~",  u"&",  u"|",  u"[", u"]", u"(", u")", u","};

// Function names in the order of TTokenType from ttB.
constexpr std::u16string_view c_aFunctions[] = {u"b", u"cbit", u"d",   u"ds", u"get", u"log10",
                                                u"o", u"rbit", u"set", u"w",  u"w2",  u"x"};

// Compares with the ASCII range because QChar::isDigit also accepts digits of other scripts, for
// which subtracting '0' in PickValue would give a wrong number.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsHexChar(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Decides where ReadNumber stops scanning. ReadNumber passes 2, 8, 10 or 16, and 10 takes the
// default branch.
bool IsDigitOfBase(QChar c, int nBase)
{
    switch (nBase) {
    case 2:
        return c == QLatin1Char('0') || c == QLatin1Char('1');
    case 8:
        return c >= QLatin1Char('0') && c <= QLatin1Char('7');
    case 16:
        return IsHexChar(c);
    default:
        return IsAsciiDigit(c);
    }
}

// The range test relies on the function tokens standing together in TTokenType, from ttB to ttX.
bool IsFunctionToken(TT t)
{
    return t >= TT::ttB && t <= TT::ttX;
}

bool IsSelectorToken(TT t)
{
    return t >= TT::ttBX && t <= TT::ttLLHX;
}

// The value of a selector's pick character: 0 to 15 for a hexadecimal digit, then x -1, y -2,
// z -3, l -4; anything else -3.
int64_t PickValue(QChar c)
{
    if (IsAsciiDigit(c))
        return c.unicode() - '0';
    // Lower case is enough here, because ReadName has already lowered the token.
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    switch (c.unicode()) {
    case 'x':
        return -1;
    case 'y':
        return -2;
    case 'l':
        return -4;
    // ReadName lets only hexadecimal digits and x, y, z, l through as picks, so for a parsed
    // selector this branch means z.
    default:
        return -3;
    }
}

} // namespace

EZParserException::EZParserException(int32_t nError, int32_t nPos, const QString& sToken)
    : Exception(sToken.isEmpty() ? ReturnCodeToText(nError)
                                 : ReturnCodeToText(nError) + QStringLiteral(" \"") + sToken + QLatin1Char('"')),
      m_nError(nError), m_nPos(nPos)
{
}

// The unnamed bool carries no information. It only separates this overload from the public
// constructor, which takes the same first three types but treats the text as a token.
EZParserException::EZParserException(int32_t nError, int32_t nPos, const QString& sMessage, bool)
    : Exception(sMessage), m_nError(nError), m_nPos(nPos)
{
}

EZParserException EZParserException::EvalError(int32_t nError, int32_t nPos, const QString& sMessage)
{
    return EZParserException(nError, nPos, sMessage, true);
}

// TCode is only declared in the header, so the constructor and the destructor have to be defined
// here, where the type is complete enough for the unique_ptr to create and delete it.
TZParser::TZParser() : m_pCode(std::make_unique<TCode>()) {}
TZParser::~TZParser() = default;

// The comma between expressions is optional and may also end the text. Without one, an operator
// that can continue an expression does so: "5 -2" is one expression with the value 3, while "5,
// -2" is two.
void TZParser::Compile(const QString& sExpr)
{
    Decompile();
    m_sExpr = sExpr;
    m_nPos = 1;
    m_nNesting = 0;
    try {
        NextToken();
        while (m_nToken != TT::ttEnd) {
            m_oExprs.push_back(ParseExpr());
            if (m_nToken == TT::ttComma)
                NextToken();
        }
    } catch (...) {
        m_oExprs.clear();
        throw;
    }
    m_pCode->Build(m_oExprs);
}

// Leaves the input bytes, the texts and the last result as they are.
void TZParser::Decompile()
{
    m_pCode->Clear();
    m_oExprs.clear();
    m_oSPM.clear();
}

void TZParser::SetX(const uint8_t* pBytes, int nCount)
{
    // With a count of zero or less the pointer is not read, so it may then be null.
    if (nCount > 0)
        m_oX.assign(pBytes, pBytes + nCount);
    else
        m_oX.clear();
}

void TZParser::SetStrs(const QStringList& AStrs)
{
    m_aStrStore.clear();
    m_aOwnStrViews.clear();
    for (const QString& s : AStrs)
        m_aStrStore.push_back(s.toUtf8());
    for (const QByteArray& a : m_aStrStore)
        m_aOwnStrViews.emplace_back(a.constData(), size_t(a.size()));
    // The array address is taken only after the last emplace_back, because a growing vector may
    // move its elements.
    SetStrViews(m_aOwnStrViews.data(), int(m_aOwnStrViews.size()));
}

void TZParser::SetStrViews(const std::string_view* AStrs, int ACount)
{
    // Only the pointer is kept, so the array has to outlive the evaluations that use it.
    m_pStrViews = AStrs;
    m_nStrViews = size_t(std::max(ACount, 0));
    // The remembered decimal value belongs to a group of the previous texts. If it were kept, the
    // same group number could yield the old text's value.
    m_nLastDecimal = -1;
}

// The returned reference is to m_oResult, which the next evaluation overwrites. Copy the values to
// keep them longer.
const std::vector<int64_t>& TZParser::Evaluate()
{
    m_pCode->Run(*this, m_oResult);
    return m_oResult;
}

// When an expression throws, m_oResult holds the values of those before it. The set/get store is
// not emptied here, so call ClearStore first when a run must not see values left by an earlier
// one.
const std::vector<int64_t>& TZParser::EvaluateTrees()
{
    m_oResult.clear();
    m_oResult.reserve(m_oExprs.size());
    for (const auto& oExpr : m_oExprs)
        m_oResult.push_back(oExpr->GetValue());
    return m_oResult;
}

const std::vector<int64_t>& TZParser::Evaluate(const uint8_t* pBytes, int nCount)
{
    SetX(pBytes, nCount);
    return Evaluate();
}

// Reports the start and the text of the current token, so a reader that fails in the middle of a
// token fills m_sCurToken first.
void TZParser::Error(int32_t nError) const
{
    throw EZParserException(nError, m_nTokenPos, m_sCurToken);
}

void TZParser::NextToken()
{
    const int32_t nLen = int32_t(m_sExpr.size());
    while (m_nPos <= nLen && m_sExpr[m_nPos - 1].isSpace())
        ++m_nPos;
    // Positions count from 1, so the character at m_nPos has index m_nPos - 1. Blanks are skipped
    // before the start is noted, which makes errors point at the token itself.
    m_nTokenPos = m_nPos;
    m_sCurToken.clear();
    if (m_nPos > nLen) {
        m_nToken = TT::ttEnd;
        return;
    }
    const QChar c = m_sExpr[m_nPos - 1];
    if (IsAsciiDigit(c)) {
        ReadNumber();
        return;
    }
    if (c.isLetter()) {
        ReadName();
        return;
    }
    for (size_t i = 0; i < std::size(c_aOperators); ++i) {
        const std::u16string_view sOp = c_aOperators[i];
        // The length test keeps the look at a second character inside the text when a possible
        // two-character operator begins at the last one.
        if (c != QChar(sOp[0]) || m_nPos - 1 + int32_t(sOp.size()) > nLen)
            continue;
        if (sOp.size() == 2 && m_sExpr[m_nPos] != QChar(sOp[1]))
            continue;
        // The table index is the token value. In "1&2" the entry "&&" fails on its second
        // character, and the search goes on to "&" at index 12, which is ttAnd.
        m_nToken = static_cast<TT>(i);
        m_sCurToken = QString::fromUtf16(sOp.data(), qsizetype(sOp.size()));
        m_nPos += int32_t(sOp.size());
        return;
    }
    m_sCurToken = c;
    ++m_nPos;
    Error(ZR_E_PARSER_UNKNOWNCHAR);
}

// A leading 0 selects octal, 0x hexadecimal and 0b binary, with the prefix letter in either case.
// So "017" gives 15, "0x1F" gives 31, and a plain "0" is octal zero.
void TZParser::ReadNumber()
{
    const int32_t nLen = int32_t(m_sExpr.size());
    m_nToken = TT::ttNumber;
    m_nNumBase = 10;
    int32_t nDigitsFrom = m_nPos; // the digits that form the value
    if (m_sExpr[m_nPos - 1] == QLatin1Char('0')) {
        m_nNumBase = 8;
        const QChar cNext = m_nPos < nLen ? m_sExpr[m_nPos].toLower() : QChar();
        if (cNext == QLatin1Char('x') || cNext == QLatin1Char('b')) {
            m_nNumBase = cNext == QLatin1Char('x') ? 16 : 2;
            m_sCurToken = m_sExpr.mid(m_nPos - 1, 2);
            m_nPos += 2;
            if (m_nPos > nLen)
                Error(ZR_E_PARSER_UNEXPECTEDEND);
            if (!IsHexChar(m_sExpr[m_nPos - 1])) {
                m_sCurToken += m_sExpr[m_nPos - 1];
                ++m_nPos;
                Error(ZR_E_PARSER_BADSUFFIX);
            }
            nDigitsFrom = m_nPos;
        }
    }
    while (m_nPos <= nLen && IsDigitOfBase(m_sExpr[m_nPos - 1], m_nNumBase))
        ++m_nPos;
    m_sCurToken = m_sExpr.mid(m_nTokenPos - 1, m_nPos - m_nTokenPos);
    // The radix conversion knows only upper-case letter digits; literals may be written in either case.
    const QString sDigits = m_sExpr.mid(nDigitsFrom - 1, m_nPos - nDigitsFrom).toUpper();
    uint64_t nValue = 0;
    // The value is read unsigned and then taken as signed, so 0xFFFFFFFFFFFFFFFF becomes -1. A
    // literal that the conversion refuses counts as 0 and raises no error.
    m_nNumValue = TryStrToUIntRadix(sDigits, m_nNumBase, nValue) ? int64_t(nValue) : 0;
}

void TZParser::ReadName()
{
    const int32_t nLen = int32_t(m_sExpr.size());
    while (m_nPos <= nLen && (m_sExpr[m_nPos - 1].isLetter() || m_sExpr[m_nPos - 1].isDigit()))
        ++m_nPos;
    // Lowering the name makes functions and selectors independent of case, and the later
    // comparisons rely on it.
    m_sCurToken = m_sExpr.mid(m_nTokenPos - 1, m_nPos - m_nTokenPos).toLower();

    // A name is a function only when a bracket follows it directly. Thus "w2(" is the function,
    // while "w2" alone is a selector with the single pick 2. Either bracket kind passes here, and
    // ParseFunction checks for the right one.
    if (m_nPos <= nLen && (m_sExpr[m_nPos - 1] == QLatin1Char('(') || m_sExpr[m_nPos - 1] == QLatin1Char('['))) {
        for (size_t i = 0; i < std::size(c_aFunctions); ++i) {
            if (QStringView(m_sCurToken) == QStringView(c_aFunctions[i].data(), qsizetype(c_aFunctions[i].size()))) {
                m_nToken = static_cast<TT>(int(TT::ttB) + int(i));
                return;
            }
        }
    }

    // A selector: a prefix choosing the width, then the picks.
    if (m_sCurToken.size() < 2)
        Error(ZR_E_PARSER_UNKNOWNNAME);
    int nWidth = 0;
    switch (m_sCurToken[0].unicode()) {
    case 'b':
        m_nToken = TT::ttBX;
        nWidth = 1;
        break;
    case 'w':
        m_nToken = TT::ttWX;
        nWidth = 2;
        break;
    case 'i':
    case 'l':
        m_nToken = TT::ttLX;
        nWidth = 4;
        break;
    case 'm':
        m_nToken = TT::ttLLX;
        nWidth = 8;
        break;
    case 'h':
        m_nToken = TT::ttHX;
        nWidth = 1;
        break;
    default:
        Error(ZR_E_PARSER_UNKNOWNNAME);
    }
    int nPrefix = 1;
    // An h after the width letter switches from bytes to nibbles, two per byte, hence the doubled
    // width. The offset from ttBX to ttBHX is the same for the four width letters: "wh0123"
    // becomes ttWHX with up to four picks that start at the third character.
    if (m_nToken != TT::ttHX && m_sCurToken[1] == QLatin1Char('h')) {
        m_nToken = static_cast<TT>(int(m_nToken) + int(TT::ttBHX) - int(TT::ttBX));
        nWidth *= 2;
        nPrefix = 2;
    }
    // Fewer picks than the width are accepted. ParseSelector computes the same limit, so the picks
    // it stores have been checked here.
    const int nPicks = std::min<int>(nWidth, int(m_sCurToken.size()) - nPrefix);
    for (int i = 0; i < nPicks; ++i) {
        const QChar c = m_sCurToken[nPrefix + i];
        const bool fLetterPick =
            c == QLatin1Char('x') || c == QLatin1Char('y') || c == QLatin1Char('z') || c == QLatin1Char('l');
        if (!IsHexChar(c) && !fLetterPick)
            Error(ZR_E_PARSER_UNKNOWNNAME);
    }
}

// The lowest of eight binary levels. Each level reads its operands through the next tighter one
// and loops over its own operators, which makes them group from the left: "8-3-2" is (8-3)-2 = 3,
// and "1+2*3" is 7 because ParseAdd gets 2*3 as one operand.
std::unique_ptr<TZParserNode> TZParser::ParseExpr()
{
    auto oLeft = ParseLAnd();
    while (m_nToken == TT::ttLOr) {
        // The operator's position is saved before NextToken moves m_nTokenPos on, since an
        // evaluation failure is reported there. The other levels do the same.
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(OT::otLOr, nPos, std::move(oLeft), ParseLAnd());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseLAnd()
{
    auto oLeft = ParseOr();
    while (m_nToken == TT::ttLAnd) {
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(OT::otLAnd, nPos, std::move(oLeft), ParseOr());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseOr()
{
    auto oLeft = ParseXor();
    while (m_nToken == TT::ttOr) {
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(OT::otOr, nPos, std::move(oLeft), ParseXor());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseXor()
{
    auto oLeft = ParseAnd();
    while (m_nToken == TT::ttXor) {
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(OT::otXor, nPos, std::move(oLeft), ParseAnd());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseAnd()
{
    auto oLeft = ParseShift();
    while (m_nToken == TT::ttAnd) {
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(OT::otAnd, nPos, std::move(oLeft), ParseShift());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseShift()
{
    auto oLeft = ParseAdd();
    while (m_nToken == TT::ttShl || m_nToken == TT::ttShr) {
        // The operator has to be picked before NextToken replaces m_nToken.
        const OT nOp = m_nToken == TT::ttShl ? OT::otShl : OT::otShr;
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(nOp, nPos, std::move(oLeft), ParseAdd());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseAdd()
{
    auto oLeft = ParseMultiply();
    while (m_nToken == TT::ttPlus || m_nToken == TT::ttMinus) {
        const OT nOp = m_nToken == TT::ttPlus ? OT::otPlus : OT::otMinus;
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(nOp, nPos, std::move(oLeft), ParseMultiply());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::ParseMultiply()
{
    auto oLeft = ParseUnary();
    while (m_nToken == TT::ttMultiply || m_nToken == TT::ttDivide || m_nToken == TT::ttMod) {
        const OT nOp = m_nToken == TT::ttMultiply ? OT::otMultiply
                       : m_nToken == TT::ttDivide ? OT::otDivide
                                                  : OT::otMod;
        const int32_t nPos = m_nTokenPos;
        NextToken();
        oLeft = MakeNode(nOp, nPos, std::move(oLeft), ParseUnary());
    }
    return oLeft;
}

std::unique_ptr<TZParserNode> TZParser::MakeNode(TZOperatorNode::TOpType nType, int32_t nPos,
                                                 std::unique_ptr<TZParserNode> oLeft,
                                                 std::unique_ptr<TZParserNode> oRight)
{
    auto oNode = std::make_unique<TZOperatorNode>(this, nType, nPos, std::move(oLeft), std::move(oRight));
    // A long chain such as 1+1+1 does not nest in ParseUnary, yet it adds one tree level per
    // operator, so depth needs its own limit: 999 plus signs give depth 1000 and pass, one more is
    // refused. The error points at the token after the right operand, which is already current.
    if (oNode->m_nDepth > c_nMaxDepth)
        Error(ZR_E_OUTOFRESOURCES);
    return oNode;
}

std::unique_ptr<TZParserNode> TZParser::ParseUnary()
{
    // Every nesting (brackets, arguments, unary operators) passes here: bound it, so that a hostile
    // parameter list cannot exhaust the stack.
    struct TNesting
    {
        int& n;
        explicit TNesting(int& ANesting) : n(ANesting) { ++n; }
        // The destructor also runs when an exception leaves, including the one raised just below
        // for too deep a nesting.
        ~TNesting() { --n; }
    } oNesting(m_nNesting);
    if (m_nNesting > c_nMaxNesting)
        Error(ZR_E_OUTOFRESOURCES);
    const int32_t nPos = m_nTokenPos;
    switch (m_nToken) {
    case TT::ttPlus:
        // A unary plus changes nothing, so it gets no node, but it still counts as a nesting level
        // through the recursive call.
        NextToken();
        return ParseUnary();
    case TT::ttMinus:
        NextToken();
        // The operand is read by ParseUnary, so prefix operators apply from right to left and bind
        // tighter than binary ones: "-~1" is -(-2) = 2, and "-2+3" is 1.
        return MakeNode(OT::otUMinus, nPos, ParseUnary());
    case TT::ttLNot:
        NextToken();
        return MakeNode(OT::otLNot, nPos, ParseUnary());
    case TT::ttNot:
        NextToken();
        return MakeNode(OT::otNot, nPos, ParseUnary());
    default:
        return ParsePrimary();
    }
}

std::unique_ptr<TZParserNode> TZParser::ParsePrimary()
{
    if (m_nToken == TT::ttLRBracket) {
        NextToken();
        // Parsing restarts at the loosest level, so the brackets override precedence. They leave
        // no node of their own, only the shape of the tree.
        auto oExpr = ParseExpr();
        if (m_nToken != TT::ttRRBracket)
            Error(ZR_E_PARSER_EXPECTEDCLOSE);
        NextToken();
        return oExpr;
    }
    if (IsFunctionToken(m_nToken))
        return ParseFunction();
    if (IsSelectorToken(m_nToken))
        return ParseSelector();
    if (m_nToken == TT::ttNumber) {
        auto oNode = std::make_unique<TZValueNode>(this, m_nNumValue);
        NextToken();
        return oNode;
    }
    // Tells a text that stops too early, like "1+", from a misplaced token, like the star in
    // "1+*2".
    if (m_nToken == TT::ttEnd)
        Error(ZR_E_PARSER_UNEXPECTEDEND);
    // Error never returns, so no return statement is needed after it.
    Error(ZR_E_PARSER_UNEXPECTEDOP);
}

std::unique_ptr<TZParserNode> TZParser::ParseFunction()
{
    const TT nFunc = m_nToken;
    // TFnType repeats the token order from ttB, so the difference of the two tokens is the
    // function type. ParseSelector uses the same conversion.
    auto oNode = std::make_unique<TZFuncNode>(this, static_cast<FT>(int(nFunc) - int(TT::ttB)), m_nTokenPos);
    NextToken();
    // The functions b, d, o and x take exactly one argument in square brackets. The others take
    // round brackets and any number of arguments, even none; the count is not checked here, and
    // EvalArg supplies 0 for a missing one.
    const bool fSquare = nFunc == TT::ttB || nFunc == TT::ttD || nFunc == TT::ttO || nFunc == TT::ttX;
    if (m_nToken != (fSquare ? TT::ttLSBracket : TT::ttLRBracket))
        Error(ZR_E_PARSER_EXPECTEDOPEN);
    NextToken();
    if (fSquare) {
        oNode->m_oArgs.push_back(ParseExpr());
        if (m_nToken != TT::ttRSBracket)
            Error(ZR_E_PARSER_EXPECTEDCLOSE);
    } else if (m_nToken != TT::ttRRBracket) {
        oNode->m_oArgs.push_back(ParseExpr());
        while (m_nToken == TT::ttComma) {
            NextToken();
            oNode->m_oArgs.push_back(ParseExpr());
        }
        if (m_nToken != TT::ttRRBracket)
            Error(ZR_E_PARSER_EXPECTEDCLOSE);
    }
    // The arguments are added after the node is constructed, so its depth is worked out here:
    // d[1+2] has depth 3, from the literals at 1 and the sum at 2.
    for (const auto& oArg : oNode->m_oArgs)
        oNode->m_nDepth = std::max(oNode->m_nDepth, oArg->m_nDepth + 1);
    if (oNode->m_nDepth > c_nMaxDepth)
        Error(ZR_E_OUTOFRESOURCES);
    NextToken();
    return oNode;
}

std::unique_ptr<TZParserNode> TZParser::ParseSelector()
{
    const TT nSel = m_nToken;
    auto oNode = std::make_unique<TZFuncNode>(this, static_cast<FT>(int(nSel) - int(TT::ttB)), m_nTokenPos);
    int nWidth = 1;
    switch (nSel) {
    case TT::ttWX:
    case TT::ttBHX:
        nWidth = 2;
        break;
    case TT::ttLX:
    case TT::ttWHX:
        nWidth = 4;
        break;
    case TT::ttLLX:
    case TT::ttLHX:
        nWidth = 8;
        break;
    case TT::ttLLHX:
        nWidth = 16;
        break;
    default:
        break;
    }
    // The nibble selectors from ttBHX on have two prefix characters, the others one.
    const int nPrefix = nSel >= TT::ttBHX ? 2 : 1;
    const int nPicks = std::min<int>(nWidth, int(m_sCurToken.size()) - nPrefix);
    // Picks are kept in the order written: "bhx5" stores -1 and 5. This must happen before
    // NextToken, which replaces m_sCurToken.
    for (int i = 0; i < nPicks; ++i)
        oNode->m_aPicks.push_back(int8_t(PickValue(m_sCurToken[nPrefix + i])));
    NextToken();
    return oNode;
}
