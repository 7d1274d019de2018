// Key numbers written and read through the compiled pairs against the steps they replace, spelled
// out here: the parameters compiled afresh and evaluated by their trees, Format over the values, the
// reading pattern's groups as texts. A table of formats (the built-in ones, and ones that reach every
// placeholder form, error and function) with many numbers and texts gives the same texts, numbers
// and errors both ways.
#include "foundation/uFormat.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uKeyNum.h"
#include "foundation/uRegEx.h"
#include "foundation/uZParser.h"

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>
#include <vector>

namespace {

// ReferenceValue raises this text itself, and outcomes are compared by message, so it must match
// word for word what ParseStr1 raises.
const QString c_sNoGroups = QStringLiteral("There are no groups in the template to parse the key number format");

// A text or a number, or the error raised instead: its type and message (and position for the parser's).
struct TOutcome
{
    // A run fills either the text (writing) or the bytes (reading). Both are assigned only after
    // the call inside has returned, so after an error they are still empty.
    QString sText;
    std::vector<uint8_t> aBytes;
    std::string sError;

    // All three members take part, so a result on one side and an error on the other can't compare
    // equal.
    bool operator==(const TOutcome&) const = default;
};

// GoogleTest prints both sides of a failed ASSERT_EQ through this operator.
std::ostream& operator<<(std::ostream& AOut, const TOutcome& o)
{
    AOut << '"' << o.sText.toStdString() << "\" [";
    // Without the cast a uint8_t would be streamed as a character, not as a number.
    for (const uint8_t b : o.aBytes)
        AOut << int(b) << ' ';
    return AOut << "] " << o.sError;
}

// Runs one side of a comparison and turns what it throws into data, so that failures can be
// compared like results. The parser's handler stands first because it alone records the position;
// in the general one that detail would be lost. For a polymorphic class typeid names the type
// actually thrown, so two exception types with the same message still differ. Exceptions that
// match neither handler leave the function.
template <typename Run> TOutcome Outcome(Run ARun)
{
    TOutcome o;
    try {
        ARun(o);
    } catch (const EZParserException& e) {
        o.sError = "parser " + std::to_string(e.m_nPos) + ": " + e.Message().toStdString();
    } catch (const Exception& e) {
        o.sError = std::string(typeid(e).name()) + ": " + e.Message().toStdString();
    }
    return o;
}

// The length counts as well as the content: three zero bytes and six zero bytes are different
// results.
std::vector<uint8_t> BytesOf(const TKeyNum& n)
{
    return std::vector<uint8_t>(n.aDallas, n.aDallas + n.nLen);
}

// Splits a value into bytes with the lowest first and keeps the first ALength of them, dropping
// the rest silently. With length 3, 16777217 (0x01000001) becomes 01 00 00. ALength must not
// exceed the eight bytes of the buffer; the callers here pass 3 or 6.
TKeyNum NumFromValue(int64_t AValue, int ALength)
{
    uint8_t aBytes[8];
    for (int i = 0; i < 8; ++i)
        aBytes[i] = uint8_t(uint64_t(AValue) >> (8 * i));
    TKeyNum n;
    n.SetData(aBytes, ALength);
    return n;
}

// ---- The steps as they ran before -------------------------------------------------------------------

QString ReferenceWrite(const TKeyNum& AKey, const TKeyFormat& AFmt)
{
    // The 3-byte pair needs both a key of exactly three bytes and a 3-byte pattern. A 4-byte key,
    // or a 3-byte key with no such pattern, is written by the 6-byte pair.
    const bool fShort = AKey.nLen == 3 && !AFmt.m_sFPattern3.isEmpty();
    // A new parser for each number means that nothing kept by set() in one call can be seen by
    // get() in the next.
    TZParser p;
    p.Compile(fShort ? AFmt.m_sFParams3 : AFmt.m_sFParams6);
    p.SetX(AKey.aDallas, AKey.nLen);
    std::vector<TFormatArg> aArgs;
    // Values go to Format as signed 64-bit numbers, so a negative one shows as its two's
    // complement under %u and %x.
    for (const int64_t v : p.EvaluateTrees())
        aArgs.emplace_back(v);
    QString s = Format(fShort ? AFmt.m_sFPattern3 : AFmt.m_sFPattern6, aArgs);
    // An empty list switches the filter off. Otherwise it covers the whole text, the pattern's own
    // characters included: "plain text" with the list "abc" becomes "__a_______".
    if (!AFmt.m_sValidChars.isEmpty())
        for (QChar& c : s)
            if (!AFmt.m_sValidChars.contains(c))
                c = QLatin1Char('_');
    return s;
}

// The value of one reading pair; false when the expression yields none.
bool ReferenceValue(const QString& AText, const QString& APattern, const QString& AParams, int64_t& VValue)
{
    // Group 0 is the whole match, so fewer than two entries means that the pattern captured
    // nothing. A text that doesn't match and a pattern without groups end in the same error.
    QStringList aGroups;
    if (!TRegEx(APattern).Match(AText, aGroups) || aGroups.size() < 2)
        throw Exception(c_sNoGroups);
    // Dropping the whole match makes d[0] refer to the first captured group.
    aGroups.removeFirst();
    TZParser p;
    p.Compile(AParams);
    // In this mode the expression takes its operands from the group texts; there are no key bytes
    // to read from, hence the empty SetX below.
    p.m_fStrParMode = true;
    p.SetStrs(aGroups);
    p.SetX(nullptr, 0);
    const std::vector<int64_t>& aValues = p.EvaluateTrees();
    // An empty parameter text compiles to no expressions, which is not an error: the caller
    // decides what a missing value means.
    if (aValues.empty())
        return false;
    // Only the first expression counts, so "d[0] d[1] d[2]" reads as d[0] alone, though an error
    // in a later one still fails the whole reading.
    VValue = aValues.front();
    return true;
}

TKeyNum ReferenceRead(const QString& AText, const TKeyFormat& AFmt, bool AShortNum)
{
    // Reading picks the short pair by its parameters, whereas writing picks it by its pattern.
    // When they are empty, a short number is read by the 6-byte pair and gets six bytes.
    const bool fShort = AShortNum && !AFmt.m_sPParams3.isEmpty();
    const int nLength = fShort ? 3 : 6;
    int64_t nValue = 0;
    TKeyNum n;
    // Sets the length beforehand, so that a pair without a value still gives a number of the
    // chosen length.
    n.SetLength(nLength);
    if (ReferenceValue(AText, fShort ? AFmt.m_sPPattern3 : AFmt.m_sPPattern6,
                       fShort ? AFmt.m_sPParams3 : AFmt.m_sPParams6, nValue))
        n = NumFromValue(nValue, nLength);
    return n;
}

// The lenient reading: the 6-byte pair, then the 3-byte one; false when neither reads the text.
bool ReferenceReadEither(const QString& AText, const TKeyFormat& AFmt, TKeyNum& VNum)
{
    const struct
    {
        // The members refer to the strings of AFmt and are used only within this call.
        const QString& sPattern;
        const QString& sParams;
        int nLength;
    } aPairs[] = {{AFmt.m_sPPattern6, AFmt.m_sPParams6, 6}, {AFmt.m_sPPattern3, AFmt.m_sPParams3, 3}};
    for (const auto& r : aPairs) {
        // An absent pair is passed over rather than tried as an empty pattern.
        if (r.sPattern.isEmpty())
            continue;
        // An error in one pair is swallowed and the next pair gets its turn. VNum is written only
        // once a value exists, so a failed reading leaves the caller's number as it was.
        try {
            int64_t nValue = 0;
            if (ReferenceValue(AText, r.sPattern, r.sParams, nValue)) {
                VNum = NumFromValue(nValue, r.nLength);
                return true;
            }
        } catch (const Exception&) {
        }
    }
    return false;
}

// ---- The table ----------------------------------------------------------------------------------

struct TFormatTexts
{
    // The rows below are positional and all members have the same type, so texts given in the
    // wrong order would still compile. Writing comes first, then reading, each with the 6-byte
    // pair before the 3-byte one.
    const char* sFPattern6;
    const char* sFParams6;
    const char* sFPattern3;
    const char* sFParams3;
    const char* sPPattern6;
    const char* sPParams6;
    const char* sPPattern3;
    const char* sPParams3;
    const char* sValidChars;
};

// The first row must stay first and keep its texts: AChangedTextIsCompiledAgain takes it by index
// and expects exact results from it. Small moduli steer random bytes towards edges, as b0 % 12 - 1
// runs from -1 to 10 and so gives a negative, a one-digit and a two-digit value.
const TFormatTexts c_aFormats[] = {
    // signs, widths, precisions, alignment, indexes, upper-case types, "%%"
    {"%d|%u|%x", "-b0, b1 - 300, -1", "%d|%u|%x", "b0 b1 b2", "(-?\\d+)\\|(\\d+)", "d[0] + d[1]", "", "", ""},
    {"%-8u|%8u|%.5d|%8.3x|%-8.3d|", "w01, w01, b0 - 200, l012, -b1", "%-6d|%6d|%-.3d|%3.5u|%-9x|",
     "-b0, -b1, b2, b0 * 100000, -b1", "(\\d+)?-(\\d+)", "d[0] * 1000 + d[1]", "(\\d+)", "d[0]", ""},
    {"%1:d %0:d %d %0:X", "b0 b1", "%U %X %D", "b0 b1 b2", "([0-9A-Fa-f]+)", "x[0]", "([01]+)\\s([0-7]+)",
     "(b[0] << 8) | o[1]", ""},
    {"%%%d%% %-0d %0d %.0x", "b5 b4 b3 b2", "", "", "(\\S+)", "d[0]", "", "", ""},
    // values on both sides of one digit, and below zero, with no width and precisions up to 1
    {"%d %u %x %.1d %.0u %.1X %-d %-x", "b0 % 12 - 1, b1 % 12 - 1, b2 % 20 - 1, b3 % 12 - 1, b4 % 12, b5 % 20, b0 % 11, "
     "b1 % 17", "%2d|%.2x|%-2u|%.1x", "b0 % 12, b1 % 20, b2 % 12, b0 % 18 - 1", "(\\d+)", "d[0]", "", "", ""},
    // text around the values, valid characters of both kinds
    {"\u00E9 %X \u00FC", "m012345", "", "", "\u00E9(\\d+)", "d[0]", "", "", "0123456789ABCDEF \u00E9"},
    {"plain text", "", "%d", "b0", "(x)?(\\d+)", "d[1] + x[5] + d[-1]", "", "", "abc"},
    // patterns left to Format: a width from the values, wrong types, too few values, bad placeholders
    {"%*d|%-*.*d", "5 b0 4 3 b1", "%s", "b0", "(\\d+)", "", "(\\d+", "d[0]", ""},
    {"%d %d", "b0", "%5", "b0", "\\d+", "d[0]", "(\\d+)", "d[0] +", ""},
    {"%100001d", "b0", "%.3e", "b0", "(\\d+)", "d[0] / (d[0] - 5)", "(\\d)(\\d)", "d[0] % d[1]", ""},
    {"%2:d", "b0 b1", "%p", "b0", "(", "d[0]", "(\\d+)", "d[0]", ""},
    // parameter lists that fail to compile or to evaluate
    {"%d", "b0 )", "%d", "b0 / (b1 - b1)", "(\\d+)", "x[0", "(\\w+)", "log10(d[0] - 50)", ""},
    {"%d", "log10(b0 - 128)", "%d %d", "b0 && b1, b2 || 1 / 0", "(\\d+)", "d[0]", "", "", ""},
    // functions evaluated through their trees, the set/get store
    {"%d %d %d", "set(1, b0) get(1) get(2)", "%u %x %x", "w(26, 3, l012) ds(1, b0, b1) rbit(1, b2)", "(\\d+) (\\d+)",
     "set(d[0], d[1]) + get(d[0]) + cbit(2, d[1])", "(\\d+)", "w2(26, 3, d[0])", ""},
    {"%x", "bx by bz bl hB bh01 wh0123", "%x", "(b0 << 40) | (b1 << 32) ^ ~b2", "([0-9A-F]{2}) ([0-9A-F]{2})",
     "(x[0] << 8) | x[1]", "(.)(.)(.)", "d[0] d[1] d[2]", ""},
};

TKeyFormat MakeFormat(const TFormatTexts& t)
{
    TKeyFormat f;
    f.m_sFPattern6 = QString::fromUtf8(t.sFPattern6);
    f.m_sFParams6 = QString::fromUtf8(t.sFParams6);
    f.m_sFPattern3 = QString::fromUtf8(t.sFPattern3);
    f.m_sFParams3 = QString::fromUtf8(t.sFParams3);
    f.m_sPPattern6 = QString::fromUtf8(t.sPPattern6);
    f.m_sPParams6 = QString::fromUtf8(t.sPParams6);
    f.m_sPPattern3 = QString::fromUtf8(t.sPPattern3);
    f.m_sPParams3 = QString::fromUtf8(t.sPParams3);
    f.m_sValidChars = QString::fromUtf8(t.sValidChars);
    return f;
}

// Built-in formats are copied with Assign because the list that holds them is gone when the
// function returns.
std::vector<TKeyFormat> AllFormats()
{
    std::vector<TKeyFormat> a;
    TKeyFormatList oBuiltin;
    oBuiltin.LoadDefaultFormats();
    for (int i = 0; i < oBuiltin.Count(); ++i) {
        a.emplace_back();
        a.back().Assign(*oBuiltin[i]);
    }
    for (const TFormatTexts& t : c_aFormats)
        a.push_back(MakeFormat(t));
    return a;
}

std::vector<TKeyNum> SomeKeys()
{
    std::vector<TKeyNum> a;
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937_64 oRandom(58);
    for (int i = 0; i < 120; ++i) {
        uint8_t aBytes[6];
        for (uint8_t& b : aBytes)
            b = uint8_t(oRandom());
        TKeyNum n;
        // Every third random key is short, 40 of the 120, so that both pairs of a format are
        // reached.
        n.SetData(aBytes, i % 3 == 0 ? 3 : 6);
        a.push_back(n);
    }
    // Keys that random bytes would hardly give: all zeros in both lengths, all ones, and 0x80 in
    // front, which makes log10(b0 - 128) take the logarithm of zero.
    for (const std::vector<uint8_t>& v : std::vector<std::vector<uint8_t>>{{0, 0, 0, 0, 0, 0},
                                                                           {0, 0, 0},
                                                                           {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                                           {5, 0, 0},
                                                                           {0x80, 0, 0, 0, 0, 0x80}}) {
        TKeyNum n;
        n.SetData(v.data(), int(v.size()));
        a.push_back(n);
    }
    return a;
}

// Texts to read: what the formats wrote, and texts of other shapes.
QStringList TextsToRead(const std::vector<TKeyFormat>& AFormats, const std::vector<TKeyNum>& AKeys)
{
    // Among the fixed texts are an empty one, signs, a "$" prefix, and 24 digits, which are more
    // than 64 bits can hold.
    QStringList a = {QString(),
                     QStringLiteral("nothing"),
                     QStringLiteral("5"),
                     QStringLiteral("-17|4"),
                     QStringLiteral(" +12"),
                     QStringLiteral("$1F"),
                     QStringLiteral("-25"),
                     QStringLiteral("x12345"),
                     QStringLiteral("1011 17"),
                     QStringLiteral("\u00E9123"),
                     QStringLiteral("\u00E9 123 \u00FC 0C 30"),
                     QStringLiteral("12 34"),
                     QStringLiteral("123456789012345678901234"),
                     QStringLiteral("[00ABCD] 012,12345"),
                     QStringLiteral("+012345678901"),
                     QStringLiteral("AA BB CC DD EE FF"),
                     QStringLiteral("aa bb cc dd ee ff")};
    // Steps of 11 don't divide by 3, so the sample holds keys of both lengths.
    for (const TKeyFormat& f : AFormats)
        for (size_t i = 0; i < AKeys.size(); i += 11) {
            // With FormatNumDef a format that can't write the key gives an empty text here instead
            // of ending the test.
            const QString s = AKeys[i].FormatNumDef(&f, QString());
            // Each text is also tried in lower case and with other characters around it, since a
            // pattern may match in the middle of a text.
            a << s << s.toLower() << QLatin1Char(' ') + s + QStringLiteral(" \u00FC");
        }
    return a;
}

TEST(KeyFormatCompiled, WritesAsTheStepsItReplaces)
{
    const std::vector<TKeyFormat> aFormats = AllFormats();
    int nErrors = 0, nTexts = 0;
    // Number by number through all formats, so that the compiled pairs kept are replaced again and again.
    for (const TKeyNum& k : SomeKeys()) {
        for (const TKeyFormat& f : aFormats) {
            // Both sides run under Outcome, so a key that can't be written must fail with the same
            // error, not merely fail.
            const TOutcome oOld = Outcome([&](TOutcome& o) { o.sText = ReferenceWrite(k, f); });
            const TOutcome oNew = Outcome([&](TOutcome& o) { o.sText = k.FormatNum(&f); });
            ASSERT_EQ(oNew, oOld) << f.m_sFPattern6.toStdString() << " / " << f.m_sFPattern3.toStdString();
            ++(oOld.sError.empty() ? nTexts : nErrors);
        }
    }
    // Guards against an empty comparison: the table has to produce texts as well as errors.
    EXPECT_GT(nTexts, 0);
    EXPECT_GT(nErrors, 0);
}

TEST(KeyFormatCompiled, ReadsAsTheStepsItReplaces)
{
    const std::vector<TKeyFormat> aFormats = AllFormats();
    const QStringList aTexts = TextsToRead(aFormats, SomeKeys());
    int nErrors = 0, nNumbers = 0;
    for (const QString& s : aTexts) {
        for (const TKeyFormat& f : aFormats) {
            for (const bool fShort : {false, true}) {
                const TOutcome oOld = Outcome([&](TOutcome& o) { o.aBytes = BytesOf(ReferenceRead(s, f, fShort)); });
                const TOutcome oNew = Outcome([&](TOutcome& o) {
                    TKeyNum n;
                    n.ParseStr1(s, &f, fShort);
                    o.aBytes = BytesOf(n);
                });
                ASSERT_EQ(oNew, oOld) << s.toStdString() << " with " << f.m_sPPattern6.toStdString() << " / "
                                      << f.m_sPPattern3.toStdString() << (fShort ? " (short)" : "");
                ++(oOld.sError.empty() ? nNumbers : nErrors);
            }
            // Both numbers start out equal, so when neither pair reads the text the byte
            // comparison also shows that the failed call left its number alone.
            TKeyNum oOldNum, oNewNum;
            const bool fOld = ReferenceReadEither(s, f, oOldNum);
            ASSERT_EQ(oNewNum.TryParseStr2(s, &f), fOld) << s.toStdString() << " with " << f.m_sPPattern6.toStdString();
            EXPECT_EQ(BytesOf(oNewNum), BytesOf(oOldNum));
        }
    }
    EXPECT_GT(nNumbers, 0);
    EXPECT_GT(nErrors, 0);
}

TEST(KeyFormatCompiled, AChangedTextIsCompiledAgain)
{
    TKeyFormat f = MakeFormat(c_aFormats[0]);
    TKeyNum n;
    const uint8_t aBytes[] = {1, 2, 3, 4, 5, 6};
    n.SetData(aBytes, 6);
    // With b0 = 1 and b1 = 2 the values are -1, 2 - 300 = -298 and -1; as unsigned, -298 is 2^64 -
    // 298.
    EXPECT_EQ(n.FormatNum(&f), QStringLiteral("-1|18446744073709551318|FFFFFFFFFFFFFFFF"));
    // Two placeholders now meet three values, and the surplus one is ignored. FED6 ends the
    // hexadecimal form of -298.
    f.m_sFPattern6 = QStringLiteral("%x-%x");
    EXPECT_EQ(n.FormatNum(&f), QStringLiteral("FFFFFFFFFFFFFFFF-FFFFFFFFFFFFFED6"));
    // The length stays the same, so only the content tells the new text from the old one.
    f.m_sFPattern6.replace(QLatin1Char('-'), QLatin1Char('+')); // changed in place
    EXPECT_EQ(n.FormatNum(&f), QStringLiteral("FFFFFFFFFFFFFFFF+FFFFFFFFFFFFFED6"));
    f.m_sFParams6 = QStringLiteral("b0 b1");
    EXPECT_EQ(n.FormatNum(&f), QStringLiteral("1+2"));
    f.m_sValidChars = QStringLiteral("1");
    EXPECT_EQ(n.FormatNum(&f), QStringLiteral("1__"));
    f.m_sValidChars.clear();
    f.m_sFPattern6 = QStringLiteral("%-4d|%4d|%-.3d");
    f.m_sFParams6 = QStringLiteral("b0, -b1, b2");
    // Left-aligned to four, right-aligned to four, and padded with zeros to three digits.
    EXPECT_EQ(n.FormatNum(&f), QStringLiteral("1   |  -2|003"));

    // The reading pair is still the one from the table: -5 + 7 = 2.
    n.ParseStr1(QStringLiteral("-5|7"), &f, false);
    EXPECT_EQ(n.GetAsUInt64(), 2u);
    // Only the parameters change here, and the result becomes 7 - (-5) = 12.
    f.m_sPParams6 = QStringLiteral("d[1] - d[0]");
    n.ParseStr1(QStringLiteral("-5|7"), &f, false);
    EXPECT_EQ(n.GetAsUInt64(), 12u);
    // Only the pattern changes here. The first two digits side by side are 7 and 9, as the 5 is
    // followed by "|", so the result is 9 - 7 = 2.
    f.m_sPPattern6 = QStringLiteral("(\\d)(\\d)");
    n.ParseStr1(QStringLiteral("-5|79"), &f, false);
    EXPECT_EQ(n.GetAsUInt64(), 2u);
}

} // namespace
