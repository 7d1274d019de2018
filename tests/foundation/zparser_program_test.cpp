// The parser's flat program against its expression trees: random expressions of every operator,
// function and selector, evaluated both ways over random bytes and group texts, give the same values
// or the same error at the same position.
#include "foundation/uZParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Draws expressions, X bytes and group texts from one seeded engine, so the calls share a single
// sequence: one more draw anywhere changes everything generated after it. C++ leaves open which
// operand of + draws first, so a seed may give other texts with another compiler; the test
// therefore cannot count on a particular text.
class TExprGenerator
{
public:
    explicit TExprGenerator(uint64_t ASeed) : m_oRandom(ASeed) {}

    // Joins one to four expressions of depth 0 to 4 with a comma or a blank, the two separators
    // the parser takes. The first has no separator and draws none.
    std::string List()
    {
        std::string s;
        const int n = Below(4) + 1;
        for (int i = 0; i < n; ++i)
            s += (i ? (Below(2) ? ", " : " ") : "") + Expr(Below(5));
        return s;
    }

    std::vector<uint8_t> Bytes()
    {
        // Zero to six bytes, so selectors are also read against an empty or too short X.
        std::vector<uint8_t> a(size_t(Below(7)));
        for (uint8_t& b : a)
            b = uint8_t(Below(256));
        return a;
    }

    QStringList Groups()
    {
        // Signs, prefixes, digits of several bases, an empty text, a fraction, a non-ASCII letter
        // and numbers too long for 64 bits, so text mode meets readable and unreadable groups
        // alike.
        static const char* const c_aTexts[] = {"0",
                                               "7",
                                               "12345",
                                               "-12",
                                               " +3",
                                               "$1F",
                                               "0x10",
                                               "ff",
                                               "1011",
                                               "777",
                                               "",
                                               "1.5",
                                               "\xC3\xA9",
                                               "FFFFFFFFFFFFFFFFF",
                                               "123456789012345678901",
                                               "9"};
        QStringList a;
        // At most four texts, fewer than some indexes ask for, so reads past the list are compared
        // too.
        const int n = Below(5);
        for (int i = 0; i < n; ++i)
            a << QString::fromUtf8(c_aTexts[Below(int(std::size(c_aTexts)))]);
        return a;
    }

private:
    // Gives 0 to n - 1; n must be positive. The plain remainder gives the same number with every
    // standard library, which std::uniform_int_distribution does not promise.
    int Below(int n) { return int(m_oRandom() % uint64_t(n)); }

    std::string Leaf()
    {
        static const char* const c_aLeaves[] = {
            "0",     "1",    "2",      "3",    "5",    "8",   "40",  "63",   "64",      "-1",      "0x7FFFFFFFFFFFFFFF",
            "0b101", "017",  "0xff",   "b0",   "b5",   "w01", "w10", "l012", "m012345", "m543210", "hB",
            "h0",    "bh01", "wh0123", "bx",   "by",   "bz",  "bl",  "wll",  "b9",      "x[0]",    "x[1]",
            "d[0]",  "d[2]", "b[0]",   "o[1]", "x[-1]"};
        return c_aLeaves[Below(int(std::size(c_aLeaves)))];
    }

    std::string Expr(int ADepth)
    {
        // The recursion ends here: each level passes ADepth - 1, and one draw in five stops
        // earlier with a leaf.
        if (ADepth <= 0 || Below(5) == 0)
            return Leaf();
        static const char* const c_aBinary[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "^", "|", "&&", "||"};
        static const char* const c_aUnary[] = {"-", "~", "!", "+"};
        static const char* const c_aSquare[] = {"x", "d", "b", "o"};
        const int d = ADepth - 1;
        // Three of the eight draws make a binary operator; the other five forms have one each.
        switch (Below(8)) {
        case 0:
        case 1:
        case 2:
            // The parentheses fix the shape of the tree, so precedence cannot regroup the drawn
            // operators.
            return "(" + Expr(d) + " " + c_aBinary[Below(int(std::size(c_aBinary)))] + " " + Expr(d) + ")";
        case 3:
            return c_aUnary[Below(int(std::size(c_aUnary)))] + Expr(d);
        case 4:
            return std::string(c_aSquare[Below(int(std::size(c_aSquare)))]) + "[" + Expr(d) + "]";
        case 5: {
            static const char* const c_aTwo[] = {"cbit", "rbit", "set", "ds"};
            return std::string(c_aTwo[Below(int(std::size(c_aTwo)))]) + "(" + Expr(d) + ", " + Expr(d) + ")";
        }
        case 6: {
            static const char* const c_aOne[] = {"get", "log10"};
            return std::string(c_aOne[Below(int(std::size(c_aOne)))]) + "(" + Expr(d) + ")";
        }
        default: {
            // The counts go up to 69 and 8, past what a frame accepts, so refused frames are drawn
            // as well as good ones.
            std::string s =
                std::string(Below(2) ? "w" : "w2") + "(" + std::to_string(Below(70)) + ", " + std::to_string(Below(9));
            for (int i = Below(4); i > 0; --i)
                s += ", " + Expr(d);
            return s + ")";
        }
        }
    }

    std::mt19937_64 m_oRandom;
};

// The values, or the error with its code and position.
struct TProgramOutcome
{
    std::vector<int64_t> aValues;
    bool fError = false;
    int32_t nError = 0;
    int32_t nPos = 0;
    QString sMessage;

    // Compares every field, so two errors are equal only with the same code, position and message.
    bool operator==(const TProgramOutcome&) const = default;
};

template <typename Eval> TProgramOutcome Outcome(TZParser& AParser, Eval AEval)
{
    TProgramOutcome o;
    // Both evaluations run on the same parser, and what set() stores outlives an evaluation;
    // without this the second run would read the first one's values.
    AParser.ClearStore();
    try {
        // If AEval throws, nothing is assigned and aValues stays empty.
        o.aValues = AEval();
    } catch (const EZParserException& e) {
        o.fError = true;
        o.nError = e.m_nError;
        o.nPos = e.m_nPos;
        o.sMessage = e.Message();
    }
    return o;
}

TEST(ZParserProgram, GivesWhatTheTreesGive)
{
    TExprGenerator oGen(20261216);
    // Each text that compiles adds three comparisons, at most 12000 in all. The bound of 10000
    // below therefore allows 666 refused texts: 3 * 3334 = 10002.
    int nCompared = 0, nErrors = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string sExpr = oGen.List();
        TZParser p;
        try {
            p.Compile(QString::fromStdString(sExpr));
        } catch (const EZParserException&) {
            continue; // texts nested too deeply for the parser
        }
        for (int k = 0; k < 3; ++k) {
            // Rounds 0 and 1 read X as bytes, round 2 reads the group texts.
            p.m_fStrParMode = k == 2;
            p.SetStrs(oGen.Groups());
            // Declared here so that the bytes outlive both evaluations of the round.
            const std::vector<uint8_t> aX = oGen.Bytes();
            p.SetX(aX.data(), int(aX.size()));
            const TProgramOutcome oTrees = Outcome(p, [&] { return p.EvaluateTrees(); });
            const TProgramOutcome oProgram = Outcome(p, [&] { return p.Evaluate(); });
            // Stops at the first difference, printing the expression and both messages, as later
            // ones would add little.
            ASSERT_EQ(oProgram, oTrees) << sExpr << " (mode " << k << "): " << oProgram.sMessage.toStdString() << " / "
                                        << oTrees.sMessage.toStdString();
            ++nCompared;
            nErrors += oTrees.fError ? 1 : 0;
        }
    }
    // The table reached both outcomes.
    EXPECT_GT(nCompared, 10000);
    // Enough errors to show that the failing paths are compared, yet fewer than half, so that
    // values are compared as well.
    EXPECT_GT(nErrors, 100);
    EXPECT_LT(nErrors, nCompared / 2);
}

// A skipped set() leaves its key unset and get() then gives 0: keys 1 and 2 stay 0, while 1 &&
// set(3, 7) runs, gives the truth value 1 and leaves 7 under key 3.
TEST(ZParserProgram, ShortCircuitSkipsTheRightSide)
{
    TZParser p;
    p.Compile(QStringLiteral("0 && set(1, 5), get(1), 1 || set(2, 6), get(2), 1 && set(3, 7), get(3)"));
    EXPECT_EQ(p.Evaluate(), (std::vector<int64_t>{0, 0, 1, 0, 1, 7}));
}

} // namespace
