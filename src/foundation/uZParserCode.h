#pragma once

// The compiled expressions of a TZParser as one flat program over a stack of values. Running it
// gives what evaluating the expression trees gives, in the same order and with the same errors, at a
// fraction of the cost: constants and operators, x[] d[] b[] o[] and the selectors are steps of the
// program; the other functions are evaluated by their tree nodes.
//
// A step that yields one value (a leaf: a constant, a group's or byte's value, a selector, a
// function) also applies the binary operator that follows it with a constant right operand ("b5 <<
// 8"), and then joins the value to the one below by the operator whose right operand it is ("... |
// x[1]"): the common forms of key formats take one step per value.

#include "uZParser.h"

struct TZParser::TCode
{
    enum class TOp : uint8_t
    {
        opPush,    // leaf: the constant nValue
        opText,    // leaf: x[] d[] b[] o[] (nBase) of the index nValue, or of the top when !fImm
        opPick,    // leaf: a selector of one byte of X (byte nValue), or of a nibble (fImm; shifted by nBase)
        opSelect,  // leaf: the selector pNode
        opCall,    // leaf: the function pNode, through its tree
        opUnary,   // nOpType on the top
        opBinary,  // nOpType on the value below the top and the top
        opAndJump, // &&: a zero on top is the result: go to nValue
        opOrJump,  // ||: a value other than zero on top makes the result 1: go to nValue
        opPop,
        opBool,  // the top as a truth value, 0 or 1
        opResult // the top is the next expression's value
    };
    using TOpType = TZOperatorNode::TOpType;
    struct TStep
    {
        TOp nOp = TOp::opPush;
        bool fImm = false;
        bool fPost = false; // a leaf's value := value nPostOp nPostValue
        bool fJoin = false; // a leaf's value joins the top: top := top nJoinOp value
        int8_t nBase = 0;
        TOpType nOpType = TOpType::otPlus;
        TOpType nPostOp = TOpType::otPlus;
        TOpType nJoinOp = TOpType::otPlus;
        int32_t nPos = 0; // of nOpType
        int32_t nPostPos = 0;
        int32_t nJoinPos = 0;
        int64_t nValue = 0;
        int64_t nPostValue = 0;
        TZFuncNode* pNode = nullptr;
    };

    void Build(const std::vector<std::unique_ptr<TZParserNode>>& AExprs);
    void Clear();
    void Run(const TZParser& AOwner, std::vector<int64_t>& VResults);
    // TZParser::TextValue.
    static int64_t Text(const TZParser& AOwner, int nBase, int64_t nArg);

private:
    void Emit(TZParserNode* ANode);
    void EmitOperator(TZOperatorNode* ANode);
    void EmitFunction(TZFuncNode* ANode);
    size_t Add(const TStep& AStep);
    // The step emitted last when it is a leaf emitted from AFrom on, alone, with nothing fused yet.
    TStep* LoneLeafFrom(size_t AFrom);

    void RunSteps(const TZParser& AOwner, int64_t* VResults, size_t& VResult);

    std::vector<TStep> m_aSteps;
    std::vector<int64_t> m_aStack;
    size_t m_nResults = 0;
};
