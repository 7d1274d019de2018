/*
 * Checks the parser's compile and evaluate cycle with tables of expression texts, each row run as
 * a case of its own on a fresh parser. The value tables supply X bytes or group texts and compare
 * the list of results, one per expression. Two more tables hold the errors, those raised by
 * compiling and those that show only in evaluation, with code and position. The plain tests at the
 * end cover what outlasts a single call, such as the set() store and X, and the limits on nesting.
 */
#include "foundation/uZParser.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// One row of the byte-mode table; an empty aX means an X of no bytes.
struct ValueCase
{
    const char* sExpr;
    std::vector<uint8_t> aX;
    // One value per expression, so its size is also the expected expression count. For example, 1
    // + 2 * 3 << 1 gives (1 + 6) << 1 = 14, as addition binds tighter than a shift; -8 >> 1 fills
    // with a zero bit and gives the maximum less 3; and 1 << 65 gives 2, as the count is taken
    // modulo 64.
    std::vector<int64_t> aExpected;
};

// Byte mode: X is the key number's bytes, least significant first.
const ValueCase c_aByteCases[] = {
    // literals
    {"0x1F 010 0b11", {}, {31, 8, 3}},
    {"0xff 0XAb 0B101", {}, {255, 171, 5}},
    {"08", {}, {0, 8}}, // octal 0 followed by decimal 8
    {"0", {}, {0}},
    {"99999999999999999999", {}, {0}}, // does not fit: 0
    {"9223372036854775807", {}, {std::numeric_limits<int64_t>::max()}},
    // precedence and associativity
    {"1 + 2 * 3 << 1", {}, {14}},
    {"2 + 3 * 4 - 10 / 3", {}, {11}},
    {"1 | 2 ^ 3 & 4", {}, {3}},
    {"1 || 0 && 0", {}, {1}},
    {"(1 || 0) && 0", {}, {0}},
    {"10 - 4 - 3", {}, {3}},
    {"64 / 4 / 2", {}, {8}},
    {"1 << 2 << 3", {}, {32}},
    // unary operators
    {"-8 >> 1", {}, {std::numeric_limits<int64_t>::max() - 3}},
    {"!5 !0", {}, {1, 0}}, // a truth value, not a negation
    {"~0", {}, {-1}},
    {"- -5, +5, -(2)", {}, {5, 5, -2}},
    // integer semantics
    {"7 / -2, -7 / 2, -7 % 3, 7 % -3", {}, {-3, -3, -1, 1}},
    {"0x7FFFFFFFFFFFFFFF + 1", {}, {std::numeric_limits<int64_t>::min()}},
    {"1 << 64, 1 << 65, 1 << -1", {}, {1, 2, std::numeric_limits<int64_t>::min()}},
    {"0 && 1 / 0, 1 || 1 % 0", {}, {0, 1}}, // the right side is not evaluated
    {"2 && 3, 0 || 0", {}, {1, 0}},
    // separators
    {"b5 b4 b3 b2 b1 b0", {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
    {"b5,b4", {1, 2, 3, 4, 5, 6}, {6, 5}},
    {"  ", {}, {}},
    // selectors
    {"w01 w10 W01", {0x39, 0x30, 0x0C}, {12345, 0x3930, 12345}},
    {"m012345", {1, 2, 3, 4, 5, 6}, {0x060504030201}},
    {"m543210", {1, 2, 3, 4, 5, 6}, {0x010203040506}},
    {"l012 l210 i0", {1, 2, 3}, {0x030201, 0x010203, 1}},
    {"b9 w90 bz", {1, 2, 3}, {0, 0x0100, 0}},                        // outside X, z
    {"bl wll", {1, 2, 3}, {3, 0x0303}},                              // l: the number of bytes
    {"b01", {7, 8}, {7}},                                            // picks beyond the width are ignored
    {"hB hA h0 h1", {0x21, 0, 0, 0, 0, 0xA7}, {0xA, 0x7, 0x1, 0x2}}, // nibbles of X
    {"bh01 wh0123 bh", {0x21, 0x43}, {0x21, 0x4321, 0}},             // nibble selectors
    {"bx by", {1, 2, 3, 4, 5, 6}, {0xBD, 0x01}},                     // CRC of 01 + the first 6 / 3 bytes
    {"bx", {0x39, 0x30, 0x0C}, {0xD0}},
    {"bx", {}, {0}},
    {"mh0123456789ab", {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB}, {int64_t(0xCBA987654321)}},
    // functions in byte mode
    {"x[0] x[5] x[-1] d[0] b[0] o[0]", {9}, {9, 0, 0, 0, 0, 0}},
    {"cbit(1, 511) cbit(2, 511) cbit(9, 1) cbit(1) cbit(8, -1)", {}, {8, 9, 0, 0, 64}},
    {"rbit(1, 1) rbit(2, 1) rbit(1, 0x101) rbit(0, 1) rbit(8, 1)",
     {},
     {128, 0x8000, 0x180, 0, std::numeric_limits<int64_t>::min()}},
    {"ds(1, 2, 0x1C, 0xB8, 1, 0, 0, 0) ds(7, 0x1B81C02)", {}, {0xA2, 0xA2}}, // a 1-Wire identifier's CRC
    {"ds(0, 1) ds(8, 1) ds(1)", {}, {0, 0, 0}},
    {"set(5, 42) get(5) get(6) get() set(1)", {}, {42, 42, 0, 0, 0}},
    {"set(0x100000005, 7) get(5)", {}, {7, 7}}, // keys are the low 32 bits
    {"log10(0) log10(1) log10(9) log10(10) log10(99) log10(100) log10()", {}, {-1, 0, 0, 1, 1, 2, 0}},
    {"log10(1000) log10(1000000000000000)", {}, {3, 14}}, // double precision: 10^15 comes out one lower
    // Wiegand frames
    {"w(26, 3, 0) w2(26, 3, 0)", {}, {1 | (int64_t(1) << 26) | (int64_t(1) << 37), 1}},
    {"w2(26, 3, 0x0C3039)", {}, {0x186073}},
    {"w2(26, 1, 0x39, 0x30, 0x0C)", {}, {0x186073}}, // bytes gathered from several values
    {"w2(26, 3, 0xFFFFFF)", {}, {0x1FFFFFF}},
    {"w(26, 3) w(0, 3, 1) w(65, 3, 1) w(26, 8, 1)", {}, {0, 0, 0, 0}},
    {"w(40, 3, 0)", {}, {1}}, // no marker bits above 36
    {"w2(1, 1, 0xFF) w2(2, 1, 0xFF)", {}, {1, 1}},
};

// Adds nothing to the base; it gives the table a suite name of its own.
class ZParserByteMode : public ::testing::TestWithParam<ValueCase>
{
};

// Checks the count straight after Compile, before anything is evaluated, then the values twice: as
// returned and as kept by the parser. A text of blanks gives no expressions and an empty list.
TEST_P(ZParserByteMode, Evaluates)
{
    const ValueCase& c = GetParam();
    TZParser p;
    p.Compile(QString::fromUtf8(c.sExpr));
    EXPECT_EQ(p.GetExprCount(), int(c.aExpected.size()));
    EXPECT_EQ(p.Evaluate(c.aX.data(), int(c.aX.size())), c.aExpected) << c.sExpr;
    // Result() gives the last evaluation's values again without evaluating.
    EXPECT_EQ(p.Result(), c.aExpected);
}

// Cases are named by their row index, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Table, ZParserByteMode, ::testing::ValuesIn(c_aByteCases));

// One row of the text-mode table; aStrs are the texts that x[], d[], b[] and o[] read by index,
// from 0.
struct TextCase
{
    const char* sExpr;
    QStringList aStrs;
    std::vector<int64_t> aExpected;
};

class ZParserTextMode : public ::testing::TestWithParam<TextCase>
{
};

// The mode and the texts are set before Compile and X after it, so the test also relies on Compile
// keeping the first two.
TEST_P(ZParserTextMode, Evaluates)
{
    const TextCase& c = GetParam();
    TZParser p;
    p.m_fStrParMode = true;
    p.SetStrs(c.aStrs);
    p.Compile(QString::fromUtf8(c.sExpr));
    const uint8_t aX[] = {0x55, 0x66};
    p.SetX(aX, 2); // selectors still read X in text mode
    EXPECT_EQ(p.Evaluate(), c.aExpected) << c.sExpr;
}

// A text that cannot be read gives 0 instead of an error: a letter outside the base, a number that
// does not fit, a missing index. Sixteen F digits do fit and give -1, all 64 bits set. In the
// first row 0A, 1B and 2C join to 0x0A1B2C = 662316. An index keeps its low 32 bits, so
// d[0x100000000] reads d[0].
INSTANTIATE_TEST_SUITE_P(
    Table, ZParserTextMode,
    ::testing::Values(
        TextCase{"(x[0] << 16) | (x[1] << 8) | x[2]", {"0A", "1B", "2C"}, {662316}},
        TextCase{"x[0] x[1] x[2] x[3]", {"ab", "FFFFFFFFFFFFFFFF", "1FFFFFFFFFFFFFFFF", "g"}, {0xAB, -1, 0, 0}},
        TextCase{"d[0] d[1] d[2] d[3] d[4]", {"12345", "-12", "$1F", "1.5", ""}, {12345, -12, 31, 0, 0}},
        TextCase{"b[0] b[1] o[0] o[1]", {"101", "2"}, {5, 0, 0101, 2}},
        TextCase{"d[1] d[-1] d[0x100000000]", {"7", "8"}, {8, 0, 7}},
        // the longest plain digits, past them the checked reading, blanks and signs, non-ASCII digits
        TextCase{"d[0] d[1] d[2] d[3] d[4] x[4] x[5]",
                 {"123456789012345678", "9223372036854775807", "9223372036854775808", " +7", "\u0661\u0662", "\uFF21"},
                 {123456789012345678, std::numeric_limits<int64_t>::max(), 0, 7, 0, 0, 0}},
        TextCase{"(d[0] << 16) | d[1]", {"012", "12345"}, {0x0C3039}}, TextCase{"b0 b1", {"1"}, {0x55, 0x66}}));

// One text that must not compile, with the error expected for it.
struct ErrorCase
{
    const char* sExpr;
    int32_t nError;
    // Counted from 1. An error at the end of the text points one past it: "1 +" has three
    // characters and gives 4.
    int32_t nPos;
    // The message quotes the offending piece of text, or quotes nothing when the text simply ends.
    const char* sMessage;
};

// A faulty number is reported where it starts, so "1 + 0b" gives 5; a wrong bracket is reported at
// the bracket itself, so "x[0)" gives 4.
const ErrorCase c_aErrorCases[] = {
    {"x", ZR_E_PARSER_UNKNOWNNAME, 1, "Unknown keyword \"x\""},
    {"b5 q5", ZR_E_PARSER_UNKNOWNNAME, 4, "Unknown keyword \"q5\""},
    {"bg", ZR_E_PARSER_UNKNOWNNAME, 1, "Unknown keyword \"bg\""},
    {"log10 (5)", ZR_E_PARSER_UNKNOWNNAME, 1, "Unknown keyword \"log10\""}, // a blank makes it a selector
    {"x[", ZR_E_PARSER_UNEXPECTEDEND, 3, "Unexpected end of expression"},
    {"1 +", ZR_E_PARSER_UNEXPECTEDEND, 4, "Unexpected end of expression"},
    {"0x", ZR_E_PARSER_UNEXPECTEDEND, 1, "Unexpected end of expression \"0x\""},
    {"1 + 0b", ZR_E_PARSER_UNEXPECTEDEND, 5, "Unexpected end of expression \"0b\""},
    {"0xg", ZR_E_PARSER_BADSUFFIX, 1, "Bad suffix on number \"0xg\""},
    {"1 + #", ZR_E_PARSER_UNKNOWNCHAR, 5, "Unknown symbol \"#\""},
    {"6 & 3 == 2", ZR_E_PARSER_UNKNOWNCHAR, 7, "Unknown symbol \"=\""},
    {"b(0)", ZR_E_PARSER_EXPECTEDOPEN, 2, "Expected '(' or '[' \"(\""},
    {"cbit[1]", ZR_E_PARSER_EXPECTEDOPEN, 5, "Expected '(' or '[' \"[\""},
    {"(1 + 2", ZR_E_PARSER_EXPECTEDCLOSE, 7, "Expected ')' or ']'"},
    {"x[0)", ZR_E_PARSER_EXPECTEDCLOSE, 4, "Expected ')' or ']' \")\""},
    {"w(26, 3 0)", ZR_E_PARSER_EXPECTEDCLOSE, 9, "Expected ')' or ']' \"0\""},
    {"1 + )", ZR_E_PARSER_UNEXPECTEDOP, 5, "Unexpected operator \")\""},
    {"1 2)", ZR_E_PARSER_UNEXPECTEDOP, 4, "Unexpected operator \")\""},
    {"* 2", ZR_E_PARSER_UNEXPECTEDOP, 1, "Unexpected operator \"*\""},
};

class ZParserErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// FAIL() leaves the function without throwing, so a text that compiles by mistake is reported once
// and the checks below are skipped.
TEST_P(ZParserErrors, RaiseWithPositionAndText)
{
    const ErrorCase& c = GetParam();
    TZParser p;
    // Two expressions are compiled first; without them the count of 0 at the end would hold even
    // if a failed Compile kept the old ones.
    p.Compile(QStringLiteral("1 2"));
    try {
        p.Compile(QString::fromUtf8(c.sExpr));
        FAIL() << "no error for " << c.sExpr;
    } catch (const EZParserException& e) {
        EXPECT_EQ(e.m_nError, c.nError) << c.sExpr;
        EXPECT_EQ(e.m_nPos, c.nPos) << c.sExpr;
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.sMessage));
    }
    EXPECT_EQ(p.GetExprCount(), 0); // nothing stays compiled
}

INSTANTIATE_TEST_SUITE_P(Table, ZParserErrors, ::testing::ValuesIn(c_aErrorCases));

// One text that compiles but fails when its values are worked out.
struct EvalErrorCase
{
    const char* sExpr;
    int32_t nError;
    // The position of the operator or function that failed, not of its operand: in "2, 5 % (2 -
    // 2)" the % is the sixth character.
    int32_t nPos;
};

class ZParserEvalErrors : public ::testing::TestWithParam<EvalErrorCase>
{
};

TEST_P(ZParserEvalErrors, FailCleanly)
{
    const EvalErrorCase& c = GetParam();
    TZParser p;
    // Outside the try block, so an error raised already here fails the test instead of passing for
    // an evaluation error.
    p.Compile(QString::fromUtf8(c.sExpr));
    try {
        p.Evaluate();
        FAIL() << "no error for " << c.sExpr;
    } catch (const EZParserException& e) {
        EXPECT_EQ(e.m_nError, c.nError) << c.sExpr;
        EXPECT_EQ(e.m_nPos, c.nPos) << c.sExpr;
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

// The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
// and would be read as 0. Divided by -1 it would give 2^63, which does not fit either; the
// remainder by -1 is refused in the same way.
INSTANTIATE_TEST_SUITE_P(Table, ZParserEvalErrors,
                         ::testing::Values(EvalErrorCase{"1 / 0", ZP_E_DIVBYZERO, 3},
                                           EvalErrorCase{"2, 5 % (2 - 2)", ZP_E_DIVBYZERO, 6},
                                           EvalErrorCase{"(-9223372036854775807 - 1) / -1", ZP_E_OVERFLOW, 28},
                                           EvalErrorCase{"(-9223372036854775807 - 1) % -1", ZP_E_OVERFLOW, 28},
                                           EvalErrorCase{"1 + log10(-5)", E_INVALIDARG, 5}));

// Expressions run from left to right: the first run reads 0 and stores 0 + 7, the second reads 7
// and stores 14. A new Compile empties the store, so get(1) is 0 again.
TEST(ZParser, SetStoreLivesAcrossEvaluationsUntilCompile)
{
    TZParser p;
    p.Compile(QStringLiteral("get(1) set(1, get(1) + 7)"));
    EXPECT_EQ(p.Evaluate(), (std::vector<int64_t>{0, 7}));
    EXPECT_EQ(p.Evaluate(), (std::vector<int64_t>{7, 14}));
    p.Compile(QStringLiteral("get(1)"));
    EXPECT_EQ(p.Evaluate(), (std::vector<int64_t>{0}));
}

TEST(ZParser, DecompileAndRecompile)
{
    TZParser p;
    p.Compile(QStringLiteral("b0, b1"));
    EXPECT_EQ(p.GetExprCount(), 2);
    p.Decompile();
    EXPECT_EQ(p.GetExprCount(), 0);
    // With nothing compiled, evaluating gives an empty list and no error.
    EXPECT_TRUE(p.Evaluate().empty());
    p.Compile(QStringLiteral("b1"));
    const uint8_t aX[] = {1, 2};
    EXPECT_EQ(p.Evaluate(aX, 2), (std::vector<int64_t>{2}));
    // The bytes of the call before are not kept: b1 now lies outside X and gives 0.
    EXPECT_EQ(p.Evaluate(nullptr, 0), (std::vector<int64_t>{0})); // X replaced by nothing
}

TEST(ZParser, NamesAreReadAsUnicodeLetters)
{
    TZParser p;
    // A non-ASCII letter begins a name; names are lower-cased, so B5 is b5.
    EXPECT_THROW(p.Compile(QStringLiteral("\u00E9t\u00E9")), EZParserException);
    // Both names are in capitals; B1 reads the second byte, 4, and X[0] the first, 3.
    p.Compile(QStringLiteral("B1\u00A0X[0]")); // a no-break space separates too
    const uint8_t aX[] = {3, 4};
    EXPECT_EQ(p.Evaluate(aX, 2), (std::vector<int64_t>{4, 3}));
}

} // namespace

namespace {

// The code of the error that compiling raises, or S_OK if there is none; an exception of another
// type passes through to the test.
int32_t CompileError(const QString& sExpr)
{
    TZParser p;
    try {
        p.Compile(sExpr);
    } catch (const EZParserException& e) {
        return e.m_nError;
    }
    return S_OK;
}

} // namespace

// Hostile parameter lists are refused instead of exhausting the stack.
TEST(ZParser, NestingAndDepthAreBounded)
{
    // nested(3) is (((1))).
    auto nested = [](int n) {
        return QString(n, QLatin1Char('(')) + QStringLiteral("1") + QString(n, QLatin1Char(')'));
    };
    // chain(3) is 1 + 1 + 1, so its value equals n, which must be at least 1. It has no brackets,
    // but each further + takes the whole sum before it as its left side, so the depth grows with
    // the length.
    auto chain = [](int n) { return QStringLiteral("1") + QStringLiteral(" + 1").repeated(n - 1); };
    // 200 levels compile and 100000 do not; the exact limit between them is left open.
    EXPECT_EQ(CompileError(nested(200)), S_OK);
    EXPECT_EQ(CompileError(nested(100000)), ZR_E_OUTOFRESOURCES);
    EXPECT_EQ(CompileError(QString(100000, QLatin1Char('-')) + QStringLiteral("1")), ZR_E_OUTOFRESOURCES);
    // The brackets are never closed, yet the depth error is expected: the limit is met before the
    // end of the text.
    EXPECT_EQ(CompileError(QStringLiteral("get(").repeated(100000)), ZR_E_OUTOFRESOURCES);
    EXPECT_EQ(CompileError(chain(100000)), ZR_E_OUTOFRESOURCES);

    TZParser p;
    p.Compile(chain(900));
    EXPECT_EQ(p.Evaluate(), (std::vector<int64_t>{900}));
    // The limit is on depth, not on length: each of these expressions is a single number.
    p.Compile(QStringLiteral("1 ").repeated(100000)); // many expressions are fine
    EXPECT_EQ(p.GetExprCount(), 100000);
}
