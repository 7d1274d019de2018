#pragma once

#include "uException.h"
#include "uReturnCodes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// Integer expression language of the key formats: a list of C-like expressions over 64-bit signed
// values, with byte and nibble selectors (b5, w01, hB ...) reading the key number's bytes and the
// functions b[] d[] o[] x[] cbit() rbit() ds() set() get() log10() w() w2().
//
// Compile errors and evaluation failures raise EZParserException. Positions are 1-based UTF-16
// positions in the compiled text. Texts nested or chained too deeply to evaluate safely are refused
// with ZR_E_OUTOFRESOURCES. A parser is used by one thread at a time.

// Evaluation failures carry the operating system's codes for a division by zero and for an
// overflow (the most negative value divided by -1), and E_INVALIDARG for the logarithm of a
// negative value. Compile errors carry the ZR_E_PARSER_* codes of uReturnCodes.h.
constexpr HRESULT ZP_E_DIVBYZERO = MakeHResult(0x80020012u);
constexpr HRESULT ZP_E_OVERFLOW = MakeHResult(0x8002000Au);

class EZParserException : public Exception
{
public:
    // A compile error: the code's text, then a blank and the token in double quotes when there is one.
    EZParserException(int32_t nError, int32_t nPos, const QString& sToken);
    // An evaluation failure at the operator or function that begins at nPos, with its own message.
    static EZParserException EvalError(int32_t nError, int32_t nPos, const QString& sMessage);

    int32_t m_nError;
    int32_t m_nPos;

private:
    EZParserException(int32_t nError, int32_t nPos, const QString& sMessage, bool);
};

class TZParser;

class TZParserNode
{
public:
    explicit TZParserNode(TZParser* pOwn) : m_pOwn(pOwn) {}
    virtual ~TZParserNode() = default;
    TZParserNode(const TZParserNode&) = delete;
    TZParserNode& operator=(const TZParserNode&) = delete;

    virtual int64_t GetValue() = 0;

    int32_t m_nDepth = 1; // levels of the tree from this node down

protected:
    TZParser* m_pOwn;
};

class TZValueNode : public TZParserNode
{
public:
    TZValueNode(TZParser* pOwn, int64_t nValue) : TZParserNode(pOwn), m_nValue(nValue) {}
    int64_t GetValue() override { return m_nValue; }

    int64_t m_nValue;
};

class TZOperatorNode : public TZParserNode
{
public:
    enum class TOpType : uint8_t
    {
        otPlus,
        otMinus,
        otMultiply,
        otDivide,
        otMod,
        otNot,
        otLNot,
        otUMinus,
        otShl,
        otShr,
        otAnd,
        otXor,
        otOr,
        otLAnd,
        otLOr
    };

    // nPos: where the operator stands in the text (for evaluation failures).
    TZOperatorNode(TZParser* pOwn, TOpType nType, int32_t nPos, std::unique_ptr<TZParserNode> oLeft,
                   std::unique_ptr<TZParserNode> oRight = nullptr);
    int64_t GetValue() override;

    // A unary operator on a, a binary one (neither && nor ||) on a and b; an operator at nPos.
    static int64_t ApplyUnary(TOpType nType, int64_t a);
    static int64_t ApplyBinary(TOpType nType, int64_t a, int64_t b, int32_t nPos);

    TOpType m_nType;
    int32_t m_nPos;
    std::unique_ptr<TZParserNode> m_oLeft;
    std::unique_ptr<TZParserNode> m_oRight; // none for a unary operator
};

class TZFuncNode : public TZParserNode
{
public:
    // In the order of the tokens from TZParser::TTokenType::ttB.
    enum class TFnType : uint8_t
    {
        ftB,
        ftCBit,
        ftD,
        ftDS,
        ftGet,
        ftLog10,
        ftO,
        ftRBit,
        ftSet,
        ftWiegand,
        ftWiegand2,
        ftX,
        ftBX,
        ftWX,
        ftLX,
        ftLLX,
        ftHX,
        ftBHX,
        ftWHX,
        ftLHX,
        ftLLHX
    };

    TZFuncNode(TZParser* pOwn, TFnType nType, int32_t nPos) : TZParserNode(pOwn), m_nType(nType), m_nPos(nPos) {}
    int64_t GetValue() override;
    bool IsSelector() const { return m_nType >= TFnType::ftBX; }
    // The bytes or nibbles of X a selector picks.
    int64_t Selector() const;

    TFnType m_nType;
    int32_t m_nPos;
    std::vector<std::unique_ptr<TZParserNode>> m_oArgs; // a function's arguments
    std::vector<int8_t> m_aPicks;                       // a selector's picks (see PickValue)

private:
    int64_t EvalArg(size_t i) { return i < m_oArgs.size() ? m_oArgs[i]->GetValue() : 0; }
    int64_t Wiegand(bool fMarkers);
    int64_t DallasSum();
};

class TZParser
{
public:
    enum class TTokenType : uint8_t
    {
        ttLAnd,
        ttLOr,
        ttShl,
        ttShr,
        ttPlus,
        ttMinus,
        ttMultiply,
        ttDivide,
        ttMod,
        ttXor,
        ttLNot,
        ttNot,
        ttAnd,
        ttOr,
        ttLSBracket,
        ttRSBracket,
        ttLRBracket,
        ttRRBracket,
        ttComma,
        ttB,
        ttCBit,
        ttD,
        ttDS,
        ttGet,
        ttLog10,
        ttO,
        ttRBit,
        ttSet,
        ttW,
        ttW2,
        ttX,
        ttBX,
        ttWX,
        ttLX,
        ttLLX,
        ttHX,
        ttBHX,
        ttWHX,
        ttLHX,
        ttLLHX,
        ttNumber,
        ttEnd
    };

    TZParser();
    ~TZParser();
    TZParser(const TZParser&) = delete;
    TZParser& operator=(const TZParser&) = delete;

    // Replaces the compiled expressions by those of sExpr (separated by "," or blanks) and clears the
    // set/get store. On an error nothing stays compiled and EZParserException is raised.
    void Compile(const QString& sExpr);
    void Decompile();
    // Empties the set/get store, so that compiled expressions can be evaluated again as if freshly
    // compiled.
    void ClearStore() { m_oSPM.clear(); }
    int GetExprCount() const { return int(m_oExprs.size()); }

    // Byte mode input: the key number's bytes, least significant first (copied).
    void SetX(const uint8_t* pBytes, int nCount);
    // Evaluates every expression in text order; raises EZParserException when an evaluation fails.
    const std::vector<int64_t>& Evaluate();
    const std::vector<int64_t>& Evaluate(const uint8_t* pBytes, int nCount);
    const std::vector<int64_t>& Result() const { return m_oResult; }
    // Evaluate by walking the expression trees instead of running the flat program: the same values
    // and errors, slower; what the program is checked against.
    const std::vector<int64_t>& EvaluateTrees();

    // Text mode (m_fStrParMode) input: the captured groups, group 1 at index 0. SetStrs copies the
    // texts; SetStrViews takes an array of UTF-8 pieces that, with the pieces' texts, must stay as they
    // are while the parser evaluates them.
    bool m_fStrParMode = false;
    void SetStrs(const QStringList& AStrs);
    void SetStrViews(const std::string_view* AStrs, int ACount);

private:
    friend class TZFuncNode;
    struct TCode;

    void NextToken();
    void ReadNumber();
    void ReadName();
    [[noreturn]] void Error(int32_t nError) const;
    // x[], d[], b[] and o[] (nBase 16, 10, 2, 8) of the group or byte nArg.
    int64_t TextValue(int nBase, int64_t nArg) const;

    std::unique_ptr<TZParserNode> ParseExpr();     // ||
    std::unique_ptr<TZParserNode> ParseLAnd();     // &&
    std::unique_ptr<TZParserNode> ParseOr();       // |
    std::unique_ptr<TZParserNode> ParseXor();      // ^
    std::unique_ptr<TZParserNode> ParseAnd();      // &
    std::unique_ptr<TZParserNode> ParseShift();    // << >>
    std::unique_ptr<TZParserNode> ParseAdd();      // + -
    std::unique_ptr<TZParserNode> ParseMultiply(); // * / %
    std::unique_ptr<TZParserNode> ParseUnary();
    std::unique_ptr<TZParserNode> ParsePrimary();
    std::unique_ptr<TZParserNode> ParseFunction();
    std::unique_ptr<TZParserNode> ParseSelector();
    std::unique_ptr<TZParserNode> MakeNode(TZOperatorNode::TOpType nType, int32_t nPos,
                                           std::unique_ptr<TZParserNode> oLeft,
                                           std::unique_ptr<TZParserNode> oRight = nullptr);

    // Limits that keep the recursive parsing and evaluation within the stack; a text beyond them
    // raises ZR_E_OUTOFRESOURCES.
    static constexpr int c_nMaxNesting = 256; // brackets, arguments and unary operators inside each other
    static constexpr int c_nMaxDepth = 1000;  // levels of an expression tree

    QString m_sExpr;
    int32_t m_nPos = 1;      // next character to read, from 1
    int32_t m_nTokenPos = 1; // where the current token begins
    TTokenType m_nToken = TTokenType::ttEnd;
    QString m_sCurToken;
    int m_nNumBase = 10;
    int64_t m_nNumValue = 0;
    int m_nNesting = 0;

    std::unordered_map<int32_t, int64_t> m_oSPM;
    std::vector<std::unique_ptr<TZParserNode>> m_oExprs;
    std::unique_ptr<TCode> m_pCode; // the expressions as one flat program (uZParserCode.cpp)
    std::vector<int64_t> m_oResult;
    std::vector<uint8_t> m_oX;
    const std::string_view* m_pStrViews = nullptr;
    size_t m_nStrViews = 0;
    std::vector<QByteArray> m_aStrStore; // the texts SetStrs copied, and their pieces
    std::vector<std::string_view> m_aOwnStrViews;
    mutable int32_t m_nLastDecimal = -1; // the group whose decimal value was read last, and the value
    mutable int64_t m_nLastDecimalValue = 0;
};
