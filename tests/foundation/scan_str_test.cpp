/*
 * Pins down how text is turned into values: ScanStr reads by a format into a list of typed
 * destinations, NextToken walks delimited text, and the TryStrTo and StrTo functions convert whole
 * strings. ScanStr returns the number of destinations filled, and a destination it did not reach
 * keeps its content, so several tests preset variables with -7 to tell untouched from zero. The
 * converters report failure by a false result, a default value or an EConvertError, depending on
 * the form called.
 */
#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanStr, LiteralsAreSearchedForward)
{
    // After 12 the scan looks for the comma and skips "abc" on the way, so the second %d starts at
    // 345.
    int32_t a = -7, b = -7;
    EXPECT_EQ(ScanStr(QStringLiteral("12abc,345"), QStringLiteral("%d,%d"), {&a, &b}), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 345);

    int32_t n = -7;
    EXPECT_EQ(ScanStr(QStringLiteral("COM3"), QStringLiteral("COM%d"), {&n}), 1);
    EXPECT_EQ(n, 3);
    // A literal that is not there consumes the input up to its last character.
    n = -7;
    EXPECT_EQ(ScanStr(QStringLiteral("/DEV/TTYUSB0"), QStringLiteral("COM%d"), {&n}), 0);
    EXPECT_EQ(n, -7);
}

TEST(ScanStr, DecimalRuns)
{
    struct TCase
    {
        const char* pszInput;
        int nResult;
        int32_t nValue;
    } cases[] = {
        {"x", 0, -7}, // empty run ends the scan
        {"+-", 1, 0}, // does not convert: 0, still counted
        {"1-2", 1, 0},
        {"   42", 1, 42}, // blanks skipped
        {"-2147483648", 1, INT32_MIN},
        {"2147483648", 1, 0}, // out of range
        {"", 0, -7},
    };
    for (const TCase& c : cases) {
        int32_t n = -7;
        // A run takes signs and digits together and is converted as a whole: "1-2" is one run that
        // is no number, so 0 is stored and the conversion still counts.
        EXPECT_EQ(ScanStr(QString::fromLatin1(c.pszInput), QStringLiteral("%d"), {&n}), c.nResult) << c.pszInput;
        EXPECT_EQ(n, c.nValue) << c.pszInput;
    }
    int64_t l = 0;
    EXPECT_EQ(ScanStr(QStringLiteral("9876543210"), QStringLiteral("%l"), {&l}), 1);
    EXPECT_EQ(l, 9876543210LL);
}

TEST(ScanStr, AnyIntegerDestination)
{
    qint64 q = 0;
    long long ll = 0;
    uint8_t b = 0;
    unsigned short w = 0;
    // The destinations differ in width and signedness; 5000000000 does not fit in 32 bits, and 200
    // and 65535 fit only because b and w are unsigned.
    EXPECT_EQ(ScanStr(QStringLiteral("5000000000 7 200 65535"), QStringLiteral("%l %l %d %d"), {&q, &ll, &b, &w}), 4);
    EXPECT_EQ(q, 5000000000LL);
    EXPECT_EQ(ll, 7);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(w, 65535);
}

TEST(ScanStr, ConversionLettersIgnoreCase)
{
    int32_t n = 0;
    EXPECT_EQ(ScanStr(QStringLiteral("77"), QStringLiteral("%D"), {&n}), 1);
    EXPECT_EQ(n, 77);
    uint32_t x = 0;
    EXPECT_EQ(ScanStr(QStringLiteral("fF"), QStringLiteral("%X"), {&x}), 1);
    EXPECT_EQ(x, 0xFFu);
}

TEST(ScanStr, StringsCharsHexAndFloats)
{
    QString a, b;
    EXPECT_EQ(ScanStr(QStringLiteral("ab cd"), QStringLiteral("%s %s"), {&a, &b}), 2);
    EXPECT_EQ(a, QStringLiteral("ab"));
    EXPECT_EQ(b, QStringLiteral("cd"));
    // The first %s must end at the comma, not only at a blank, or a would take "a,b" whole.
    EXPECT_EQ(ScanStr(QStringLiteral("a,b"), QStringLiteral("%s,%s"), {&a, &b}), 2);
    EXPECT_EQ(a, QStringLiteral("a"));
    EXPECT_EQ(b, QStringLiteral("b"));

    QChar c;
    int32_t d = 0;
    uint32_t x = 0;
    // %d stops at the point, which the format matches as a literal, and %x reads the rest as
    // hexadecimal: 25 gives 37.
    EXPECT_EQ(ScanStr(QStringLiteral("z12345.25"), QStringLiteral("%c%d.%x"), {&c, &d, &x}), 3);
    EXPECT_EQ(c, QLatin1Char('z'));
    EXPECT_EQ(d, 12345);
    EXPECT_EQ(x, 0x25u);

    double r = 0;
    EXPECT_EQ(ScanStr(QStringLiteral(" -1.5e3x"), QStringLiteral("%f"), {&r}), 1);
    EXPECT_DOUBLE_EQ(r, -1500.0);

    uint32_t nAtqa = 0, nSak = 0;
    EXPECT_EQ(ScanStr(QStringLiteral("(0044,08)"), QStringLiteral("(%x,%x)"), {&nAtqa, &nSak}), 2);
    EXPECT_EQ(nAtqa, 0x44u);
    EXPECT_EQ(nSak, 8u);
}

TEST(ScanStr, StopsAtArgumentsOrFormatEnd)
{
    int32_t a = 0, b = -7;
    // The format runs out after one conversion.
    EXPECT_EQ(ScanStr(QStringLiteral("1 2"), QStringLiteral("%d"), {&a, &b}), 1);
    // The second destination had no conversion of its own and keeps its preset value.
    EXPECT_EQ(b, -7);
    // Only as many conversions as there are destinations.
    EXPECT_EQ(ScanStr(QStringLiteral("1 2"), QStringLiteral("%d %d"), {&a}), 1);
    // "%%" ends the scan.
    EXPECT_EQ(ScanStr(QStringLiteral("5"), QStringLiteral("%%%d"), {&a}), 0);
    // A destination that cannot take the conversion ends it too.
    EXPECT_EQ(ScanStr(QStringLiteral("abc"), QStringLiteral("%s"), {&a}), 0);
}

TEST(NextToken, WalksDelimitedText)
{
    const QString s = QStringLiteral("a;b;");
    // Positions count from 1, and 0 means that no text is left. In "a;b;" the token a leaves
    // position 3; b ends at the last delimiter, which opens no further empty token.
    int nPos = 1;
    EXPECT_EQ(NextToken(s, QLatin1Char(';'), nPos), QStringLiteral("a"));
    EXPECT_EQ(nPos, 3);
    EXPECT_EQ(NextToken(s, QLatin1Char(';'), nPos), QStringLiteral("b"));
    EXPECT_EQ(nPos, 0);

    nPos = 1;
    EXPECT_EQ(NextToken(QStringLiteral("a;;c"), QLatin1Char(';'), nPos), QStringLiteral("a"));
    // Two delimiters in a row give an empty token, yet the position moves on to 4, so a caller
    // must end its walk on position 0 and not on an empty token.
    EXPECT_EQ(NextToken(QStringLiteral("a;;c"), QLatin1Char(';'), nPos), QString());
    EXPECT_EQ(nPos, 4);
    EXPECT_EQ(NextToken(QStringLiteral("a;;c"), QLatin1Char(';'), nPos), QStringLiteral("c"));
    EXPECT_EQ(nPos, 0);
}

TEST(IntegerText, Int32Rules)
{
    // Hexadecimal digits may fill all 32 bits, so 0XFFFFFFFF wraps to -1, whereas decimal
    // 2147483648 is refused as too large. Blanks are taken before the number but not after it.
    struct TCase
    {
        const char* pszText;
        bool fOk;
        int32_t nValue;
    } cases[] = {
        {"123", true, 123},
        {"  -45", true, -45},
        {"+7", true, 7},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X10", true, 16},
        {"0x7fffffff", true, INT32_MAX},
        {"0XFFFFFFFF", true, -1},
        {"-$10", true, -16},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"12 ", false, 0},
        {"1a", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"--1", false, 0},
        {"0b1", false, 0},
    };
    for (const TCase& c : cases) {
        int32_t n = 99;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.pszText), n), c.fOk) << c.pszText;
        // The content of n after a refusal is left open; only accepted texts have their value
        // compared.
        if (c.fOk) {
            EXPECT_EQ(n, c.nValue) << c.pszText;
        }
    }
}

TEST(IntegerText, UnsignedAnd64Bit)
{
    uint32_t u = 0;
    EXPECT_TRUE(TryStrToUInt32(QStringLiteral("4294967295"), u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(TryStrToUInt32(QStringLiteral("4294967296"), u));
    EXPECT_FALSE(TryStrToUInt32(QStringLiteral("-1"), u));

    uint64_t q = 0;
    EXPECT_TRUE(TryStrToUInt64(QStringLiteral("18446744073709551615"), q));
    EXPECT_EQ(q, UINT64_MAX);
    EXPECT_FALSE(TryStrToUInt64(QStringLiteral("18446744073709551616"), q));
    EXPECT_TRUE(TryStrToUInt64(QStringLiteral("$FFFFFFFFFFFFFFFF"), q));

    int64_t l = 0;
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), l));
    EXPECT_EQ(l, INT64_MIN);
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), l));

    try {
        StrToUInt64(QStringLiteral("12q"));
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12q' is not a valid integer value"));
    }
    EXPECT_EQ(StrToIntDef(QStringLiteral("z"), 5), 5);
}

// The unsigned readers take no negative value, whether its digits are decimal or hexadecimal; a
// value that fits is read alike by both.
TEST(IntegerText, UnsignedRangeForEveryDigitForm)
{
    // The accepted values fit in 32 bits, so one row serves both widths. Minus zero passes because
    // its value is not negative.
    struct TCase
    {
        const char* pszText;
        bool fOk;
        uint64_t nValue;
    } cases[] = {
        {"-1", false, 0},        {"-$10", false, 0},      {"-0x10", false, 0},  {"-x10", false, 0},
        {"  -X1", false, 0},     {"-$FFFFFFFF", false, 0}, {"-0", true, 0},     {"-$0", true, 0},
        {"+$10", true, 16},      {"0x10", true, 16},       {"$FFFFFFFF", true, 0xFFFFFFFF},
    };
    for (const TCase& c : cases) {
        const QString sText = QString::fromLatin1(c.pszText);
        uint32_t u = 99;
        EXPECT_EQ(TryStrToUInt32(sText, u), c.fOk) << c.pszText;
        uint64_t q = 99;
        EXPECT_EQ(TryStrToUInt64(sText, q), c.fOk) << c.pszText;
        if (c.fOk) {
            EXPECT_EQ(u, c.nValue) << c.pszText;
            EXPECT_EQ(q, c.nValue) << c.pszText;
        }
    }
    EXPECT_THROW(StrToUInt64(QStringLiteral("-$10")), EConvertError);
    // The signed readers keep taking the sign after hexadecimal digits.
    int64_t l = 0;
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-0x10"), l));
    EXPECT_EQ(l, -16);
}

TEST(IntegerText, RadixReader)
{
    uint64_t n = 0;
    EXPECT_TRUE(TryStrToUIntRadix(QStringLiteral("7FFFFFFFFFFFFFFF"), 16, n));
    EXPECT_EQ(n, 0x7FFFFFFFFFFFFFFFull);
    // Sixteen digits are allowed, but the value may not exceed 2^63 - 1, although the result is
    // unsigned.
    EXPECT_FALSE(TryStrToUIntRadix(QStringLiteral("8000000000000000"), 16, n));
    // Lower-case digits are refused, unlike in TryStrToInt, which takes x1f.
    EXPECT_FALSE(TryStrToUIntRadix(QStringLiteral("ff"), 16, n));
    EXPECT_FALSE(TryStrToUIntRadix(QStringLiteral("102"), 2, n));
    // Too many digits fail even when the leading ones are zeros.
    EXPECT_FALSE(TryStrToUIntRadix(QStringLiteral("00000000000000001"), 16, n));
    EXPECT_TRUE(TryStrToUIntRadix(QStringLiteral("Z"), 36, n));
    EXPECT_EQ(n, 35u);
    // Empty text counts as a valid 0 here, whereas TryStrToInt refuses it.
    EXPECT_TRUE(TryStrToUIntRadix(QString(), 10, n));
    EXPECT_EQ(n, 0u);
    // 2 is no binary digit, so the default 9 comes back; 101 gives 4 + 1 = 5.
    EXPECT_EQ(StrToUIntRadixDef(QStringLiteral("12"), 2, 9), 9u);
    EXPECT_EQ(StrToUIntRadixDef(QStringLiteral("101"), 2, 9), 5u);
}

} // namespace
