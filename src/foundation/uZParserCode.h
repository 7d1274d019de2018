#pragma once

// The compiled expressions of a TZParser as one flat program over a stack of values. Running it
// gives what evaluating the expression trees gives, in the same order and with the same errors, at a
// fraction of the cost: constants and operators, x[] d[] b[] o[] and the selectors are steps of the
// program; the other functions are evaluated by their tree nodes.

#include "uZParser.h"

struct TZParser::TCode
{
    enum class TOp : uint8_t
    {
        opPush,    // the constant nValue
        opUnary,   // nOpType on the top
        opBinary,  // nOpType on the value below the top and the top (or nValue when fImm)
        opAndJump, // &&: a zero on top is the result: go to nValue
        opOrJump,  // ||: a value other than zero on top makes the result 1: go to nValue
        opPop,
        opBool,    // the top as a truth value, 0 or 1
        opText,    // x[] d[] b[] o[] (nBase) of the top (or nValue when fImm)
        opSelect,  // the selector pNode
        opCall,    // the function pNode, through its tree
        opResult   // the top is the next expression's value
    };
    struct TStep
    {
        TOp nOp = TOp::opPush;
        bool fImm = false;
        TZOperatorNode::TOpType nOpType = TZOperatorNode::TOpType::otPlus;
        int8_t nBase = 0;
        int32_t nPos = 0;
        int64_t nValue = 0;
        TZFuncNode* pNode = nullptr;
    };

    void Build(const std::vector<std::unique_ptr<TZParserNode>>& AExprs);
    void Clear();
    void Run(const TZParser& AOwner, std::vector<int64_t>& VResults);

private:
    void Emit(TZParserNode* ANode);
    void EmitOperator(TZOperatorNode* ANode);
    void EmitFunction(TZFuncNode* ANode);
    size_t Add(const TStep& AStep);

    std::vector<TStep> m_aSteps;
    std::vector<int64_t> m_aStack;
};
