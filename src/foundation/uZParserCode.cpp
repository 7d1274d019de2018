#include "uZParserCode.h"

#include "Zyb.Application.h"

#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using OT = TZOperatorNode::TOpType;
using FT = TZFuncNode::TFnType;

// UTF-8 text as a hexadecimal 64-bit number (digits of either case, nothing else).
[[gnu::always_inline]] inline bool TryHexToInt64(std::string_view s, int64_t& nValue)
{
    if (s.empty())
        return false;
    // The digit of each byte, -1 for a byte that is none (a table: the digits of key numbers come in
    // no order a branch could learn).
    static constexpr auto c_aDigits = [] {
        std::array<int8_t, 256> a{};
        for (int c = 0; c < 256; ++c)
            a[size_t(c)] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                           : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                           : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                                  : int8_t(-1);
        return a;
    }();
    uint64_t n = 0;
    for (const char c : s) {
        const int d = c_aDigits[uint8_t(c)];
        if (d < 0 || (n >> 60) != 0)
            return false;
        n = (n << 4) | uint64_t(d);
    }
    nValue = int64_t(n);
    return true;
}

// The readings of texts other than plain digits, kept out of the way of the common ones.
[[gnu::noinline]] bool TryStrToInt64Slow(std::string_view s, int64_t& nValue)
{
    return TryStrToInt64(QString::fromUtf8(s.data(), qsizetype(s.size())), nValue);
}

[[gnu::noinline]] int64_t RadixValue(std::string_view s, int nBase)
{
    uint64_t n = 0;
    return TryStrToUIntRadix(QString::fromUtf8(s.data(), qsizetype(s.size())), nBase, n) ? int64_t(n) : 0;
}

// UTF-8 text as a signed 64-bit decimal number, as TryStrToInt64 reads it. Plain digits, the common
// case, are read here; any other text goes through TryStrToInt64.
[[gnu::always_inline]] inline bool TryDecToInt64(std::string_view s, int64_t& nValue)
{
    constexpr size_t c_nSafeDigits = 18; // any 18 digits fit
    if (!s.empty() && s.size() <= c_nSafeDigits) {
        int64_t n = 0;
        size_t k = 0;
        for (; k < s.size(); ++k) {
            const unsigned d = unsigned(uint8_t(s[k])) - unsigned('0');
            if (d > 9)
                break;
            n = n * 10 + int64_t(d);
        }
        if (k == s.size()) {
            nValue = n;
            return true;
        }
    }
    return TryStrToInt64Slow(s, nValue);
}

const TZValueNode* AsConstant(const TZParserNode* ANode)
{
    return dynamic_cast<const TZValueNode*>(ANode);
}

} // namespace

// x[] d[] b[] o[]: in text mode the value of group nArg read in the base, else byte nArg of X for
// x[] and 0 for the others. The decimal value read last is kept: an expression often reads one long
// decimal group several times in a row.
[[gnu::always_inline]] inline int64_t TZParser::TCode::Text(const TZParser& AOwner, int nBase, int64_t nArg)
{
    const int32_t i = int32_t(uint32_t(uint64_t(nArg)));
    if (!AOwner.m_fStrParMode) {
        if (nBase != 16)
            return 0;
        return i >= 0 && size_t(i) < AOwner.m_oX.size() ? AOwner.m_oX[size_t(i)] : 0;
    }
    if (i < 0 || size_t(i) >= AOwner.m_nStrViews)
        return 0;
    const std::string_view s = AOwner.m_pStrViews[size_t(i)];
    int64_t n = 0;
    if (nBase == 16)
        return TryHexToInt64(s, n) ? n : 0;
    if (nBase == 10) {
        if (AOwner.m_nLastDecimal != i) {
            AOwner.m_nLastDecimalValue = TryDecToInt64(s, n) ? n : 0;
            AOwner.m_nLastDecimal = i;
        }
        return AOwner.m_nLastDecimalValue;
    }
    return RadixValue(s, nBase);
}

int64_t TZParser::TextValue(int nBase, int64_t nArg) const
{
    return TCode::Text(*this, nBase, nArg);
}

void TZParser::TCode::Clear()
{
    m_nResults = 0;
    m_aSteps.clear();
    m_aStack.clear();
}

void TZParser::TCode::Build(const std::vector<std::unique_ptr<TZParserNode>>& AExprs)
{
    Clear();
    for (const auto& oExpr : AExprs) {
        Emit(oExpr.get());
        Add({.nOp = TOp::opResult});
    }
    m_nResults = AExprs.size();
    // No step pushes more than one value.
    m_aStack.resize(m_aSteps.size() + 1);
}

size_t TZParser::TCode::Add(const TStep& AStep)
{
    m_aSteps.push_back(AStep);
    return m_aSteps.size() - 1;
}

void TZParser::TCode::Emit(TZParserNode* ANode)
{
    if (const TZValueNode* pValue = AsConstant(ANode))
        Add({.nOp = TOp::opPush, .nValue = pValue->m_nValue});
    else if (auto* pOperator = dynamic_cast<TZOperatorNode*>(ANode))
        EmitOperator(pOperator);
    else
        EmitFunction(static_cast<TZFuncNode*>(ANode));
}

TZParser::TCode::TStep* TZParser::TCode::LoneLeafFrom(size_t AFrom)
{
    if (m_aSteps.size() != AFrom + 1)
        return nullptr;
    TStep& s = m_aSteps.back();
    return s.nOp <= TOp::opCall && !s.fPost && !s.fJoin ? &s : nullptr;
}

void TZParser::TCode::EmitOperator(TZOperatorNode* ANode)
{
    const size_t nLeftFrom = m_aSteps.size();
    Emit(ANode->m_oLeft.get());
    switch (ANode->m_nType) {
    case OT::otUMinus:
    case OT::otNot:
    case OT::otLNot:
        Add({.nOp = TOp::opUnary, .nOpType = ANode->m_nType});
        return;
    case OT::otLAnd:
    case OT::otLOr: {
        const size_t nJump = Add({.nOp = ANode->m_nType == OT::otLAnd ? TOp::opAndJump : TOp::opOrJump});
        Add({.nOp = TOp::opPop});
        Emit(ANode->m_oRight.get());
        Add({.nOp = TOp::opBool});
        m_aSteps[nJump].nValue = int64_t(m_aSteps.size());
        return;
    }
    default:
        break;
    }
    if (const TZValueNode* pRight = AsConstant(ANode->m_oRight.get())) {
        if (TStep* pLeaf = LoneLeafFrom(nLeftFrom)) {
            pLeaf->fPost = true;
            pLeaf->nPostOp = ANode->m_nType;
            pLeaf->nPostValue = pRight->m_nValue;
            pLeaf->nPostPos = ANode->m_nPos;
            return;
        }
    }
    const size_t nRightFrom = m_aSteps.size();
    Emit(ANode->m_oRight.get());
    TStep* pLeaf = LoneLeafFrom(nRightFrom);
    if (!pLeaf && m_aSteps.size() == nRightFrom + 1 && !m_aSteps.back().fJoin && m_aSteps.back().nOp <= TOp::opCall)
        pLeaf = &m_aSteps.back(); // a leaf with its constant operand applied: it may still join
    if (pLeaf) {
        pLeaf->fJoin = true;
        pLeaf->nJoinOp = ANode->m_nType;
        pLeaf->nJoinPos = ANode->m_nPos;
        return;
    }
    Add({.nOp = TOp::opBinary, .nOpType = ANode->m_nType, .nPos = ANode->m_nPos});
}

void TZParser::TCode::EmitFunction(TZFuncNode* ANode)
{
    if (ANode->IsSelector()) {
        // Most selectors pick one byte or nibble by its place.
        if (ANode->m_aPicks.size() == 1 && ANode->m_aPicks.front() >= 0) {
            const int64_t nPick = ANode->m_aPicks.front();
            const bool fNibble = ANode->m_nType >= FT::ftHX;
            Add({.nOp = TOp::opPick,
                 .fImm = fNibble,
                 .nBase = int8_t(fNibble && nPick % 2 ? 4 : 0),
                 .nValue = fNibble ? nPick / 2 : nPick});
        } else
            Add({.nOp = TOp::opSelect, .pNode = ANode});
        return;
    }
    int8_t nBase = 0;
    switch (ANode->m_nType) {
    case FT::ftB:
        nBase = 2;
        break;
    case FT::ftO:
        nBase = 8;
        break;
    case FT::ftD:
        nBase = 10;
        break;
    case FT::ftX:
        nBase = 16;
        break;
    default:
        Add({.nOp = TOp::opCall, .pNode = ANode});
        return;
    }
    TStep oStep{.nOp = TOp::opText, .nBase = nBase};
    if (ANode->m_oArgs.empty()) {
        oStep.fImm = true; // no index: as the tree, the value of index 0
    } else if (const TZValueNode* pIndex = AsConstant(ANode->m_oArgs.front().get())) {
        oStep.fImm = true;
        oStep.nValue = pIndex->m_nValue;
    } else {
        Emit(ANode->m_oArgs.front().get());
    }
    Add(oStep);
}

namespace {

// A binary operator (neither && nor ||), the common ones inline.
inline int64_t Apply(OT AOp, int64_t a, int64_t b, int32_t APos)
{
    switch (AOp) {
    case OT::otShl:
        return int64_t(uint64_t(a) << (b & 63));
    case OT::otShr:
        return int64_t(uint64_t(a) >> (b & 63));
    case OT::otOr:
        return a | b;
    case OT::otAnd:
        return a & b;
    case OT::otPlus:
        return int64_t(uint64_t(a) + uint64_t(b));
    default:
        return TZOperatorNode::ApplyBinary(AOp, a, b, APos);
    }
}

} // namespace

void TZParser::TCode::Run(const TZParser& AOwner, std::vector<int64_t>& VResults)
{
    // The results are written in place, and cut to those reached when a step raises.
    VResults.resize(m_nResults);
    size_t nResult = 0;
    try {
        RunSteps(AOwner, VResults.data(), nResult);
    } catch (...) {
        VResults.resize(nResult);
        throw;
    }
}

void TZParser::TCode::RunSteps(const TZParser& AOwner, int64_t* VResults, size_t& VResult)
{
    int64_t* pFree = m_aStack.data(); // the top of the stack is pFree[-1]
    const TStep* const pSteps = m_aSteps.data();
    const size_t nCount = m_aSteps.size();
    for (size_t i = 0; i < nCount; ++i) {
        const TStep& s = pSteps[i];
        int64_t v = 0; // a leaf's value
        switch (s.nOp) {
        case TOp::opPush:
            v = s.nValue;
            break;
        case TOp::opText:
            v = Text(AOwner, s.nBase, s.fImm ? s.nValue : *--pFree);
            break;
        case TOp::opPick: {
            const std::vector<uint8_t>& x = AOwner.m_oX;
            const size_t nByte = size_t(s.nValue);
            v = nByte < x.size() ? (x[nByte] >> s.nBase) & (s.fImm ? 0x0F : 0xFF) : 0;
            break;
        }
        case TOp::opSelect:
            v = s.pNode->Selector();
            break;
        case TOp::opCall:
            v = s.pNode->GetValue();
            break;
        case TOp::opUnary:
            pFree[-1] = TZOperatorNode::ApplyUnary(s.nOpType, pFree[-1]);
            continue;
        case TOp::opBinary: {
            const int64_t b = *--pFree;
            pFree[-1] = Apply(s.nOpType, pFree[-1], b, s.nPos);
            continue;
        }
        case TOp::opAndJump:
            if (pFree[-1] == 0)
                i = size_t(s.nValue) - 1;
            continue;
        case TOp::opOrJump:
            if (pFree[-1] != 0) {
                pFree[-1] = 1;
                i = size_t(s.nValue) - 1;
            }
            continue;
        case TOp::opPop:
            --pFree;
            continue;
        case TOp::opBool:
            pFree[-1] = pFree[-1] != 0 ? 1 : 0;
            continue;
        case TOp::opResult:
            VResults[VResult++] = *--pFree;
            continue;
        }
        if (s.fPost)
            v = Apply(s.nPostOp, v, s.nPostValue, s.nPostPos);
        if (s.fJoin)
            pFree[-1] = Apply(s.nJoinOp, pFree[-1], v, s.nJoinPos);
        else
            *pFree++ = v;
    }
}
