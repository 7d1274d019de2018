/*
 * Checks Format against exact expected text: integers, floats, strings, argument indexes and
 * widths taken from the arguments. A pattern that does not fit its arguments has to raise
 * EConvertError rather than give partial text.
 */
#include "foundation/uFormat.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

namespace {

struct TFormatCase
{
    const char* sPattern;
    QString sExpected;
};

QString F1(const char* p, const TFormatArg& a)
{
    return Format(QString::fromUtf8(p), {a});
}

} // namespace

TEST(Format, IntegerConversionsFollowDelphi)
{
    EXPECT_EQ(F1("%d", 42), QStringLiteral("42"));
    EXPECT_EQ(F1("%d", -42), QStringLiteral("-42"));
    EXPECT_EQ(F1("%.2d", 5), QStringLiteral("05"));
    // Precision counts digits without the sign, so -5 becomes "-05".
    EXPECT_EQ(F1("%.2d", -5), QStringLiteral("-05"));
    EXPECT_EQ(F1("%.10u", 4000000000u), QStringLiteral("4000000000"));
    EXPECT_EQ(F1("%.10u", 12345u), QStringLiteral("0000012345"));
    EXPECT_EQ(F1("%u", -1), QStringLiteral("4294967295"));
    // The argument's type sets the width of a negative number in hex: 8 digits for int, 16 for
    // int64_t.
    EXPECT_EQ(F1("%x", -1), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(F1("%x", int64_t(-1)), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(F1("%.2x", 10), QStringLiteral("0A"));
    EXPECT_EQ(F1("%.8x", 0x80040201u), QStringLiteral("80040201"));
    // An unsigned argument stays unsigned even under %d.
    EXPECT_EQ(F1("%d", uint64_t(18446744073709551615ull)), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(F1("%5d", 42), QStringLiteral("   42"));
    EXPECT_EQ(F1("%-5d|", 42), QStringLiteral("42   |"));
}

TEST(Format, TextFloatIndexAndStar)
{
    EXPECT_EQ(Format(QStringLiteral("z%u.%.2x"), {7u, 0x1f}), QStringLiteral("z7.1F"));
    EXPECT_EQ(Format(QStringLiteral("%s:%d"), {QStringLiteral("host"), 1000}), QStringLiteral("host:1000"));
    EXPECT_EQ(Format(QStringLiteral("%1:s %0:s"), {"a", "b"}), QStringLiteral("b a"));
    // The star takes its width from the argument list: 4 is the width, 7 the value.
    EXPECT_EQ(Format(QStringLiteral("%*d"), {4, 7}), QStringLiteral("   7"));
    EXPECT_EQ(Format(QStringLiteral("%.3s"), {"abcdef"}), QStringLiteral("abc"));
    EXPECT_EQ(Format(QStringLiteral("100%%"), {}), QStringLiteral("100%"));
    EXPECT_EQ(F1("%f", 1.5), QStringLiteral("1.50"));
    // A tie rounds away from zero: 2.25 gives 2.3.
    EXPECT_EQ(F1("%.1f", 2.25), QStringLiteral("2.3"));
    EXPECT_EQ(F1("%n", 1234567.891), QStringLiteral("1,234,567.89"));
    // Without a precision %e writes 15 significant digits and an exponent of at least three.
    EXPECT_EQ(F1("%e", 1234.5), QStringLiteral("1.23450000000000E+003"));
    EXPECT_EQ(F1("%g", 0.5), QStringLiteral("0.5"));
    EXPECT_EQ(F1("%g", 1e20), QStringLiteral("1E+20"));
}

TEST(Format, MismatchedPatternsThrow)
{
    // In order: text for a number, a number for text, a lone percent sign, an unknown letter.
    const char* bad[] = {"%d", "%s", "%", "%q"};
    EXPECT_THROW(F1(bad[0], "text"), EConvertError);
    EXPECT_THROW(F1(bad[1], 5), EConvertError);
    EXPECT_THROW(F1(bad[2], 5), EConvertError);
    EXPECT_THROW(F1(bad[3], 5), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%d %d"), {1}), EConvertError);
}
