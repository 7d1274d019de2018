#include "uZParserCode.h"

namespace {

using OT = TZOperatorNode::TOpType;
using FT = TZFuncNode::TFnType;

const TZValueNode* AsConstant(const TZParserNode* ANode)
{
    return dynamic_cast<const TZValueNode*>(ANode);
}

} // namespace

void TZParser::TCode::Clear()
{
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

void TZParser::TCode::EmitOperator(TZOperatorNode* ANode)
{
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
    TStep oStep{.nOp = TOp::opBinary, .nOpType = ANode->m_nType, .nPos = ANode->m_nPos};
    if (const TZValueNode* pRight = AsConstant(ANode->m_oRight.get())) {
        oStep.fImm = true;
        oStep.nValue = pRight->m_nValue;
    } else {
        Emit(ANode->m_oRight.get());
    }
    Add(oStep);
}

void TZParser::TCode::EmitFunction(TZFuncNode* ANode)
{
    if (ANode->IsSelector()) {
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

void TZParser::TCode::Run(const TZParser& AOwner, std::vector<int64_t>& VResults)
{
    int64_t* pTop = m_aStack.data() - 1;
    const size_t nCount = m_aSteps.size();
    for (size_t i = 0; i < nCount; ++i) {
        const TStep& s = m_aSteps[i];
        switch (s.nOp) {
        case TOp::opPush:
            *++pTop = s.nValue;
            break;
        case TOp::opUnary:
            *pTop = TZOperatorNode::ApplyUnary(s.nOpType, *pTop);
            break;
        case TOp::opBinary: {
            const int64_t b = s.fImm ? s.nValue : *pTop--;
            const int64_t a = *pTop;
            switch (s.nOpType) {
            case OT::otShl:
                *pTop = int64_t(uint64_t(a) << (b & 63));
                break;
            case OT::otShr:
                *pTop = int64_t(uint64_t(a) >> (b & 63));
                break;
            case OT::otOr:
                *pTop = a | b;
                break;
            case OT::otAnd:
                *pTop = a & b;
                break;
            default:
                *pTop = TZOperatorNode::ApplyBinary(s.nOpType, a, b, s.nPos);
                break;
            }
            break;
        }
        case TOp::opAndJump:
            if (*pTop == 0)
                i = size_t(s.nValue) - 1;
            break;
        case TOp::opOrJump:
            if (*pTop != 0) {
                *pTop = 1;
                i = size_t(s.nValue) - 1;
            }
            break;
        case TOp::opPop:
            --pTop;
            break;
        case TOp::opBool:
            *pTop = *pTop != 0 ? 1 : 0;
            break;
        case TOp::opText:
            if (s.fImm)
                *++pTop = AOwner.TextValue(s.nBase, s.nValue);
            else
                *pTop = AOwner.TextValue(s.nBase, *pTop);
            break;
        case TOp::opSelect:
            *++pTop = s.pNode->Selector();
            break;
        case TOp::opCall:
            *++pTop = s.pNode->GetValue();
            break;
        case TOp::opResult:
            VResults.push_back(*pTop--);
            break;
        }
    }
}
