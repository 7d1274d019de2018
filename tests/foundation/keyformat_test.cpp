/*
 * Checks key numbers written as text and read back through a format's pattern and parameter pairs,
 * and the sorted list that holds the formats. Small helpers build keys from bytes, lowest byte
 * first, and turn them back for comparison. Tests of the supplied formats share one list that is
 * loaded on first use and must stay unchanged; those that need odd or broken formats build their
 * own or copy one. Error tests follow the message, the position and the flag that tells a pattern
 * fault from a parameter fault. The last test maps a resource bundle for the whole process and has
 * to remove it again.
 */
#include "foundation/uKeyFormat.h"
#include "foundation/uKeyNum.h"
#include "foundation/uRegEx.h"
#include "foundation/uZParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The number of bytes given becomes the key's length, and that decides which pair of a format
// writes it.
TKeyNum Num(std::vector<uint8_t> aBytes)
{
    TKeyNum n;
    n.SetData(aBytes.data(), int(aBytes.size()));
    return n;
}

std::vector<uint8_t> Bytes(const TKeyNum& n)
{
    return std::vector<uint8_t>(n.aDallas, n.aDallas + n.nLen);
}

// Returns a format from a list loaded once and kept until the process ends, so the pointers stay
// valid across tests. An unknown title gives null.
const TKeyFormat* Builtin(const char* sTitle)
{
    static TKeyFormatList* pList = [] {
        auto* p = new TKeyFormatList;
        p->LoadDefaultFormats();
        return p;
    }();
    int nIndex = 0;
    // The result has to be checked, because a failed search also sets the index, to the place
    // where the title would go.
    if (!pList->SearchName(QString::fromUtf8(sTitle), nIndex))
        return nullptr;
    return pList->Items(nIndex);
}

// One number written by a built-in format, and that text read back.
struct RoundTrip
{
    const char* sFormat;
    // Lowest byte first, so 39 30 0C is the number 0x0C3039.
    std::vector<uint8_t> aBytes;
    const char* sText;
};

// The same bytes 39 30 0C serve several formats: as one number they are 12 * 65536 + 12345 =
// 798777, and split into the top byte and the lower two they are "012,12345". Phone prints the
// hexadecimal digits from the highest byte down.
const RoundTrip c_aRoundTrips[] = {
    {"Dallas", {0x91, 0x2A, 0x4F, 0, 0, 0}, "00 00 00 4F 2A 91"},
    {"Dallas", {0x39, 0x30, 0x0C}, "0C 30 39"},
    {"Dallas", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA}, "AA BB CC DD EE FF"},
    {"Em-Marine", {0x39, 0x30, 0x0C, 0, 0, 0}, "012,12345"},
    {"Em-Marine", {0x39, 0x30, 0x0C}, "012,12345"},
    {"Em-Marine + Facility", {0x39, 0x30, 0x0C, 0xCD, 0xAB, 0x00}, "[00ABCD] 012,12345"},
    {"Em-Marine + Facility", {0x39, 0x30, 0x0C}, "012,12345"},
    {"Decimal", {0x39, 0x30, 0x0C, 0, 0, 0}, "798777"},
    {"Decimal", {0x39, 0x30, 0x0C}, "798777"},
    {"Decimal", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "281474976710655"},
    {"Decimal (R)", {0x39, 0x30, 0x0C, 0, 0, 0}, "62878522540032"}, // 0x39300C000000
    {"Decimal (R)", {0x39, 0x30, 0x0C}, "3747852"},                 // 0x39300C
    {"Decimal (R)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, "1108152157446"},
    {"Phone", {0x01, 0x89, 0x67, 0x45, 0x23, 0x01}, "+012345678901"},
    {"Phone", {0x56, 0x34, 0x12}, "+000000123456"},
};

class BuiltinFormats : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(BuiltinFormats, WriteAndReadBack)
{
    const RoundTrip& c = GetParam();
    const TKeyFormat* pFmt = Builtin(c.sFormat);
    ASSERT_NE(pFmt, nullptr) << c.sFormat;
    const TKeyNum n = Num(c.aBytes);
    EXPECT_EQ(n.FormatNum(pFmt), QString::fromUtf8(c.sText)) << c.sFormat;

    // The length isn't in the text, so the reader has to be told which pair to use.
    const bool fShort = c.aBytes.size() == 3;
    TKeyNum r;
    r.ParseStr1(QString::fromUtf8(c.sText), pFmt, fShort);
    // Phone has no 3-byte reading pair: a short number reads back as six bytes.
    std::vector<uint8_t> aExpected = c.aBytes;
    if (fShort && pFmt->m_sPParams3.isEmpty())
        aExpected.resize(6, 0);
    EXPECT_EQ(Bytes(r), aExpected) << c.sFormat << " " << c.sText;
    EXPECT_EQ(r.nNumFlags, 0);
}

// The cases above run only through this instantiation; a new row in the table becomes a test of
// its own.
INSTANTIATE_TEST_SUITE_P(Table, BuiltinFormats, ::testing::ValuesIn(c_aRoundTrips));

TEST(KeyFormat, BuiltinListFromResource)
{
    TKeyFormatList oList;
    oList.LoadDefaultFormats();
    QStringList aTitles;
    for (int i = 0; i < oList.Count(); ++i)
        aTitles << oList[i]->m_sName;
    // Titles are in sorted order, with a shorter title before a longer one that begins with it.
    // The indexes 5 and 4 used below depend on this order.
    EXPECT_EQ(aTitles, (QStringList{"Dallas", "Decimal", "Decimal (R)", "Em-Marine", "Em-Marine + Facility", "Phone"}));
    const TKeyFormat* pPhone = oList[5];
    EXPECT_EQ(pPhone->m_sValidChars, QStringLiteral("+0123456789_"));
    EXPECT_TRUE(pPhone->m_sPPattern3.isEmpty());
    // A plus sign followed by twelve groups of one digit each.
    EXPECT_EQ(pPhone->m_sPPattern6, QStringLiteral("\\+") + QStringLiteral("(\\d)").repeated(12));
    EXPECT_EQ(oList[4]->m_sPPattern6, QStringLiteral("\\[([A-Fa-f0-9]{6})\\]\\s(\\d{1,3})\\,(\\d{1,5})"));
    for (int i = 0; i < oList.Count(); ++i) {
        EXPECT_TRUE(oList[i]->IsValidFormater()) << i;
        EXPECT_TRUE(oList[i]->IsValidParser()) << i;
    }
}

TEST(KeyFormat, WritingChoosesThePairByLength)
{
    const TKeyFormat* pDallas = Builtin("Dallas");
    // Four bytes are not three, so the 6-byte pair writes the key and the absent high bytes show
    // as 00.
    EXPECT_EQ(Num({0x39, 0x30, 0x0C, 0x01}).FormatNum(pDallas), QStringLiteral("00 00 01 0C 30 39"));
    EXPECT_EQ(Num({0x39, 0x30}).FormatNum(pDallas), QStringLiteral("00 00 00 00 30 39"));
    // A number without bytes gives an empty text, not zeros.
    EXPECT_EQ(TKeyNum().FormatNum(pDallas), QString());
    // lower-case hexadecimal digits are read too
    TKeyNum r;
    // The pattern finds the number inside other text; "key: " and the full stop are passed over.
    r.ParseStr1(QStringLiteral("key: 0c 30 3a."), pDallas, true);
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{0x3A, 0x30, 0x0C}));
}

TEST(KeyFormat, InvalidCharactersBecomeUnderscores)
{
    const TKeyFormat* pPhone = Builtin("Phone");
    // From the highest byte down the digits are F1 23 45 67 89 1A; F and A are not among the valid
    // characters.
    EXPECT_EQ(Num({0x1A, 0x89, 0x67, 0x45, 0x23, 0xF1}).FormatNum(pPhone), QStringLiteral("+_1234567891_"));
}

TEST(KeyFormat, WithoutFormat)
{
    // Without a format the key is written as one decimal number.
    EXPECT_EQ(Num({0x39, 0x30, 0x0C}).FormatNum(nullptr), QStringLiteral("798777"));
    EXPECT_EQ(Num({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).FormatNum(nullptr), QStringLiteral("281474976710655"));
    // A 1 in the sixth byte stands for 2^40.
    EXPECT_EQ(Num({0x00, 0x00, 0x00, 0x00, 0x00, 0x01}).FormatNum(nullptr), QStringLiteral("1099511627776"));
    TKeyNum r;
    // 16777217 is 2^24 + 1. A short reading keeps the lowest three bytes and drops the upper 1
    // without an error; the full reading below keeps it in the fourth byte.
    r.ParseStr1(QStringLiteral("16777217"), nullptr, true);
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{1, 0, 0}));
    r.ParseStr1(QStringLiteral("16777217"), nullptr, false);
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{1, 0, 0, 1, 0, 0}));
    try {
        r.ParseStr1(QStringLiteral("abc"), nullptr, false);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    // 258 is 0x0102, so the bytes are 02 01. Lenient reading without a format gives six bytes, and
    // text that is no number gives false instead of an exception.
    EXPECT_TRUE(r.TryParseStr2(QStringLiteral("258"), nullptr));
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{2, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(r.TryParseStr2(QStringLiteral("x"), nullptr));
}

TEST(KeyFormat, DualNumbers)
{
    // The first three bytes are one part and the last three the other.
    TKeyNum n = Num({0x34, 0x12, 0x00, 0x39, 0x30, 0x0C});
    n.nNumFlags = 3; // dual, first part a keypad code
    // The keypad code appears in angle brackets as hexadecimal digits and bypasses the format;
    // only the second part is written by it.
    EXPECT_EQ(n.FormatNum(Builtin("Em-Marine")), QStringLiteral("<1234>+(012,12345)"));
    n.nNumFlags = 1;
    // Without the keypad flag both parts go through the format's 3-byte pair, each in round
    // brackets.
    EXPECT_EQ(n.FormatNum(Builtin("Dallas")), QStringLiteral("(00 12 34)+(0C 30 39)"));
}

TEST(KeyFormat, ParseErrors)
{
    const TKeyFormat* pEm = Builtin("Em-Marine");
    // Starts with known bytes so that a failed reading can be seen to leave them alone.
    TKeyNum r = Num({1, 2, 3});
    try {
        r.ParseStr1(QStringLiteral("no number"), pEm, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There are no groups in the template to parse the key number format"));
    }
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{1, 2, 3})); // unchanged on failure

    TKeyFormat f;
    f.m_sPPattern6 = QStringLiteral("\\d+"); // matches, but has no group
    f.m_sPParams6 = QStringLiteral("d[0]");
    QString sError;
    int nPos = 0;
    bool fPattern = false;
    EXPECT_FALSE(r.TryParseStr1(QStringLiteral("123"), &f, false, &sError, &nPos, &fPattern));
    EXPECT_EQ(sError, QStringLiteral("There are no groups in the template to parse the key number format"));
    // -1 means that the error has no position in the text.
    EXPECT_EQ(nPos, -1);
    EXPECT_TRUE(fPattern);

    f.m_sPPattern6 = QStringLiteral("x(\\d");
    EXPECT_FALSE(r.TryParseStr1(QStringLiteral("123"), &f, false, &sError, &nPos, &fPattern));
    // Only the beginning is compared, since the rest of the message is the regular expression
    // library's wording.
    EXPECT_TRUE(sError.startsWith(QStringLiteral("Error in regular expression at offset 4: "))) << sError.toStdString();
    // The missing bracket is noticed at the end of the four-character pattern.
    EXPECT_EQ(nPos, 4);
    EXPECT_TRUE(fPattern);

    f.m_sPPattern6 = QStringLiteral("\u00E9+(\\d)(");
    EXPECT_FALSE(r.TryParseStr1(QStringLiteral("123"), &f, false, &sError, &nPos, &fPattern));
    EXPECT_EQ(nPos, 7); // counted in characters, not UTF-8 bytes

    f.m_sPPattern6 = QStringLiteral("(\\d+)");
    f.m_sPParams6 = QStringLiteral("d[0] +");
    EXPECT_FALSE(r.TryParseStr1(QStringLiteral("123"), &f, false, &sError, &nPos, &fPattern));
    EXPECT_EQ(sError, QStringLiteral("Unexpected end of expression"));
    // The operand after "+" is missing, so the position is the end of the six-character text.
    EXPECT_EQ(nPos, 6);
    EXPECT_FALSE(fPattern);

    // Compiles well and fails only on evaluation, as 123 - 123 is zero; the position reported is
    // that of the division sign.
    f.m_sPParams6 = QStringLiteral("d[0] / (d[0] - 123)");
    EXPECT_FALSE(r.TryParseStr1(QStringLiteral("123"), &f, false, &sError, &nPos, &fPattern));
    EXPECT_EQ(nPos, 5);
    EXPECT_FALSE(fPattern);

    f.m_sPParams6 = QString(); // no value: the number is zero with the chosen length
    // The error outputs may be left out of the call.
    EXPECT_TRUE(r.TryParseStr1(QStringLiteral("123"), &f, false));
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>(6, 0)));
}

TEST(KeyFormat, RunawayPatternFailsCleanly)
{
    TKeyFormat f;
    f.m_sPPattern6 = QStringLiteral("^(\\w+\\s?)*$");
    f.m_sPParams6 = QStringLiteral("d[0]");
    TKeyNum r;
    QString sError;
    int nPos = 0;
    bool fPattern = false;
    // Forty letters can be split into \w+ runs in 2^39 ways, and the "!" at the end makes each of
    // them fail. Trying them all would take far too long, so the match has to give up with an
    // error, and that must come back as an ordinary failure.
    const QString sText = QStringLiteral("a").repeated(40) + QLatin1Char('!');
    EXPECT_FALSE(r.TryParseStr1(sText, &f, false, &sError, &nPos, &fPattern));
    EXPECT_FALSE(sError.isEmpty());
    EXPECT_EQ(nPos, -1);
    EXPECT_TRUE(fPattern);
    // Lenient reading treats the abandoned match like any other pair that can't read the text.
    EXPECT_FALSE(r.TryParseStr2(sText, &f));
}

TEST(KeyFormat, FormatErrors)
{
    TKeyFormat f;
    f.m_sFPattern6 = QStringLiteral("%.2X-%.2X");
    f.m_sFParams6 = QStringLiteral("b0 )");
    const TKeyNum n = Num({1, 2, 3, 4, 5, 6});
    // Starts with a text so that the clearing on failure can be seen.
    QString sStr = QStringLiteral("old"), sError;
    int nPos = 0;
    // Starts as true, so the false expected below must have been set by the call.
    bool fPattern = true;
    EXPECT_FALSE(n.TryFormatNum1(&f, sStr, &sError, &nPos, &fPattern));
    EXPECT_TRUE(sStr.isEmpty());
    EXPECT_EQ(sError, QStringLiteral("Unexpected operator \")\""));
    // The bracket is the fourth character of "b0 )", counted from zero.
    EXPECT_EQ(nPos, 3);
    EXPECT_FALSE(fPattern);
    EXPECT_THROW(n.FormatNum(&f), EZParserException);

    f.m_sFParams6 = QStringLiteral("b0"); // a placeholder without a value
    EXPECT_FALSE(n.TryFormatNum1(&f, sStr, &sError, &nPos, &fPattern));
    EXPECT_EQ(nPos, -1);
    EXPECT_TRUE(fPattern);
    // Errors from the pattern arrive as EConvertError, those from the parameters as
    // EZParserException.
    EXPECT_THROW(n.FormatNum(&f), EConvertError);

    f.m_sFPattern6 = QStringLiteral("%s"); // a value of the wrong kind
    EXPECT_FALSE(n.TryFormatNum1(&f, sStr));
    f.m_sFPattern6 = QStringLiteral("%*d"); // a width taken from the values is bounded
    f.m_sFParams6 = QStringLiteral("2000000000 1");
    EXPECT_FALSE(n.TryFormatNum1(&f, sStr));
    // FormatNumDef answers a failure with the given default.
    EXPECT_EQ(n.FormatNumDef(&f, QStringLiteral("?")), QStringLiteral("?"));

    // An index before the colon picks the value: %1: the second, %0: the first again. With bytes 1
    // and 2 holding 2 and 3...
    f.m_sFPattern6 = QStringLiteral("%d|%1:x|%0:u %%");
    f.m_sFParams6 = QStringLiteral("-1, w01");
    EXPECT_TRUE(n.TryFormatNum1(&f, sStr));
    EXPECT_EQ(sStr, QStringLiteral("-1|201|18446744073709551615 %"));
}

TEST(KeyFormat, EveryCallStartsAfresh)
{
    TKeyFormat f;
    f.m_sFPattern6 = QStringLiteral("%d %d");
    // The parameters are evaluated from left to right, so get(1) runs before set(1, b0) and finds
    // 0 unless something was left from an earlier call.
    f.m_sFParams6 = QStringLiteral("get(1) set(1, b0)");
    EXPECT_EQ(Num({5}).FormatNum(&f), QStringLiteral("0 5"));
    EXPECT_EQ(Num({6}).FormatNum(&f), QStringLiteral("0 6")); // the set/get store does not carry over
    f.m_sPPattern6 = QStringLiteral("(\\d+");
    f.m_sPParams6 = QStringLiteral("d[0]");
    TKeyNum r;
    // The second round shows that a pattern which failed to compile fails again when it is used
    // again.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(r.ParseStr1(QStringLiteral("1"), &f, false), ERegularExpressionError);
}

TEST(KeyFormat, LenientReading)
{
    const TKeyFormat* pFa = Builtin("Em-Marine + Facility");
    TKeyNum r;
    // The 6-byte pattern wants the part in square brackets, so the 3-byte pair reads this text and
    // the number gets three bytes.
    EXPECT_TRUE(r.TryParseStr2(QStringLiteral("012,12345"), pFa));
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{0x39, 0x30, 0x0C}));
    EXPECT_TRUE(r.TryParseStr2(QStringLiteral("[00ABCD] 012,12345"), pFa));
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{0x39, 0x30, 0x0C, 0xCD, 0xAB, 0x00}));
    EXPECT_FALSE(r.TryParseStr2(QStringLiteral("nothing"), pFa));
    // A failed reading keeps the number from the call before.
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{0x39, 0x30, 0x0C, 0xCD, 0xAB, 0x00}));

    // A broken 6-byte pair does not stop the 3-byte pair.
    TKeyFormat f;
    // Works on a copy, because the built-in format is shared with the other tests.
    f.Assign(*pFa);
    f.m_sPPattern6 = QStringLiteral("(");
    EXPECT_TRUE(r.TryParseStr2(QStringLiteral("[00ABCD] 012,12345"), &f));
    // The 3-byte pattern finds "012,12345" behind the brackets, so the facility part is lost.
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{0x39, 0x30, 0x0C}));
    f.m_sPPattern6 = QStringLiteral("(\\d+)");
    // This pair matches the text and fails only on evaluation, which also passes the turn to the
    // 3-byte pair.
    f.m_sPParams6 = QStringLiteral("1 / 0");
    EXPECT_TRUE(r.TryParseStr2(QStringLiteral("012,12345"), &f));
    EXPECT_EQ(Bytes(r), (std::vector<uint8_t>{0x39, 0x30, 0x0C}));
}

TEST(KeyFormat, RegExErrorPosFromMessage)
{
    EXPECT_EQ(TKeyNum::GetRegExErrorPosFromExceptMsg(QStringLiteral("Error in regular expression at offset 12: x")),
              12);
    // Messages without an offset give -1.
    EXPECT_EQ(TKeyNum::GetRegExErrorPosFromExceptMsg(QStringLiteral("Division by zero")), -1);
    try {
        // Takes the message from a real failure, so a change in its wording would show here. The
        // class is still open at the end of the four characters.
        TRegEx oRe(QStringLiteral("ab[c"));
        FAIL();
    } catch (const ERegularExpressionError& e) {
        EXPECT_EQ(TKeyNum::GetRegExErrorPosFromExceptMsg(e.Message()), 4);
    }
}

TEST(KeyFormat, CompareWithAFormatOrdersByText)
{
    const TKeyFormat* pDec = Builtin("Decimal");
    const TKeyNum n9 = Num({9, 0, 0, 0, 0, 0});
    const TKeyNum n10 = Num({10, 0, 0, 0, 0, 0});
    // With a format the texts are compared, not the values.
    EXPECT_GT(n9.Compare(n10, pDec), 0); // "9" after "10"
    // Without a format the numbers themselves are compared, and 9 is less than 10.
    EXPECT_LT(n9.Compare(n10, nullptr), 0);
    EXPECT_EQ(n9.Compare(Num({9, 0, 0, 0, 0, 0}), pDec), 0);
    EXPECT_LT(n9.Compare(n10, Builtin("Dallas")), 0); // "... 09" before "... 0A"
    // The comparer carries the format with it and gives the same order as Compare.
    const TKeyNumComparer cmp = TKeyNum::GetComparer(pDec);
    EXPECT_GT(cmp(n9, n10), 0);
}

// ---- the list ----

TEST(KeyFormatList, SortedByTitleInCodeUnitOrder)
{
    TKeyFormatList oList;
    // AddFormat returns the place where the title was put. The list ends as "B", "a", "b", by the
    // codes 0x42, 0x61 and 0x62.
    EXPECT_EQ(oList.AddFormat(QStringLiteral("b")), 0);
    EXPECT_EQ(oList.AddFormat(QStringLiteral("B")), 0); // upper case sorts first
    EXPECT_EQ(oList.AddFormat(QStringLiteral("a")), 1);
    int nIndex = -1;
    EXPECT_TRUE(oList.SearchName(QStringLiteral("b"), nIndex));
    EXPECT_EQ(nIndex, 2);
    EXPECT_FALSE(oList.SearchName(QStringLiteral("c"), nIndex));
    // For an unknown title the index is where it would be inserted: "c" after all three, "A"
    // before them.
    EXPECT_EQ(nIndex, 3);
    EXPECT_FALSE(oList.SearchName(QStringLiteral("A"), nIndex));
    EXPECT_EQ(nIndex, 0);
    oList[1]->m_nDbRecId = 42;
    EXPECT_EQ(oList.FindById(42), 1);
    EXPECT_EQ(oList.FindById(7), -1);
    EXPECT_EQ(GetFormatName(oList[1]), QStringLiteral("a"));
    EXPECT_EQ(GetFormatName(nullptr), QString());
}

TEST(KeyFormatList, Rename)
{
    TKeyFormatList oList;
    for (const char* s : {"A", "B", "C", "E"})
        oList.AddFormat(QString::fromUtf8(s));
    // Renaming moves the entry to its sorted place and returns the new index: A B C E becomes A C
    // D E. The old index then belongs to another format.
    EXPECT_EQ(oList.RenameFormat(1, QStringLiteral("D")), 2);
    EXPECT_EQ(oList[2]->m_sName, QStringLiteral("D"));
    EXPECT_EQ(oList[1]->m_sName, QStringLiteral("C"));
    // The same title again leaves the entry where it is.
    EXPECT_EQ(oList.RenameFormat(2, QStringLiteral("D")), 2);
    EXPECT_EQ(oList.RenameFormat(3, QStringLiteral("0")), 0);
}

TEST(KeyFormatList, GeneratedNames)
{
    TKeyFormatList oList;
    EXPECT_EQ(oList.GenerateKeyFormatName(), QStringLiteral("Format 1"));
    oList.AddFormat(QStringLiteral("Format 1"));
    oList.AddFormat(QStringLiteral("Format 3"));
    // The lowest free number is taken, so the gap between 1 and 3 is filled.
    EXPECT_EQ(oList.GenerateKeyFormatName(), QStringLiteral("Format 2"));
}

TEST(KeyFormatList, MergingBuiltinFormats)
{
    TKeyFormatList oList;
    int nDallas = oList.AddFormat(QStringLiteral("Dallas"));
    oList[nDallas]->m_nDbRecId = 7;
    oList[nDallas]->m_fMark = true;
    oList[nDallas]->m_sFPattern6 = QStringLiteral("changed");
    oList.AddFormat(QStringLiteral("Mine"));
    oList.LoadDefaultFormats();
    // Six built-in formats and "Mine"; "Dallas" was already there and is updated, not added twice.
    EXPECT_EQ(oList.Count(), 7);
    ASSERT_TRUE(oList.SearchName(QStringLiteral("Dallas"), nDallas));
    // Merging by title keeps the record id, while the mark is cleared and the pattern replaced.
    EXPECT_EQ(oList[nDallas]->m_nDbRecId, 7);
    EXPECT_FALSE(oList[nDallas]->m_fMark);
    EXPECT_EQ(oList[nDallas]->m_sFPattern6, QStringLiteral("%.2X %.2X %.2X %.2X %.2X %.2X"));

    // A key that is missing leaves the field as it was; entries without a title are skipped.
    oList.LoadDefaultFormatsFromJson(R"({"formats":[{"title":"Mine","f_pattern6":"%u"},{"f_pattern6":"x"},
                                         {"title":"Dallas","f_params6":"b0"}]})");
    int nMine = 0;
    ASSERT_TRUE(oList.SearchName(QStringLiteral("Mine"), nMine));
    EXPECT_EQ(oList[nMine]->m_sFPattern6, QStringLiteral("%u"));
    // The index is still good because the JSON above added no entry.
    EXPECT_EQ(oList[nDallas]->m_sFParams6, QStringLiteral("b0"));
    EXPECT_EQ(oList[nDallas]->m_sFPattern6, QStringLiteral("%.2X %.2X %.2X %.2X %.2X %.2X"));
    EXPECT_EQ(oList.Count(), 7);
    // Text that isn't JSON, or whose root is not an object, changes nothing and raises nothing.
    oList.LoadDefaultFormatsFromJson("not json");
    oList.LoadDefaultFormatsFromJson("[1]");
    EXPECT_EQ(oList.Count(), 7);
}

TEST(KeyFormatList, AssignCopiesEverything)
{
    TKeyFormat a;
    a.m_nDbRecId = 5;
    a.m_sName = QStringLiteral("n");
    a.m_sPParams3 = QStringLiteral("p3");
    a.m_sValidChars = QStringLiteral("v");
    a.m_fMark = true;
    TKeyFormat b;
    b.Assign(a);
    EXPECT_EQ(b.m_nDbRecId, 5);
    EXPECT_EQ(b.m_sName, QStringLiteral("n"));
    EXPECT_EQ(b.m_sPParams3, QStringLiteral("p3"));
    EXPECT_EQ(b.m_sValidChars, QStringLiteral("v"));
    EXPECT_TRUE(b.m_fMark);
    // There is no writing pattern, and only the parameters of one reading pair, so neither check
    // passes.
    EXPECT_FALSE(b.IsValidFormater());
    EXPECT_FALSE(b.IsValidParser());
}

// The interface language's resource bundle, mapped under "/lang", replaces the built-in formats.
TEST(KeyFormatList, LanguageResourceTakesPrecedence)
{
    // The bundle is built with Qt's own resource compiler; where it isn't installed the test is
    // skipped rather than failed.
    const QString sRcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    if (!QFile::exists(sRcc))
        GTEST_SKIP() << "rcc not installed";
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    QFile fJson(oDir.filePath(QStringLiteral("kf.json")));
    ASSERT_TRUE(fJson.open(QIODevice::WriteOnly));
    fJson.write(R"({"formats":[{"title":"Hex","f_pattern6":"%X","f_params6":"m012345"}]})");
    // Closing writes the buffered data out before rcc, a separate process, reads the file.
    fJson.close();
    QFile fQrc(oDir.filePath(QStringLiteral("lang.qrc")));
    ASSERT_TRUE(fQrc.open(QIODevice::WriteOnly));
    // The alias gives the resource its path, /handbooks/RKEYFORMATS, and the registration below
    // puts "/lang" in front of it.
    fQrc.write(R"(<RCC><qresource prefix="/handbooks"><file alias="RKEYFORMATS">kf.json</file></qresource></RCC>)");
    fQrc.close();
    const QString sBundle = oDir.filePath(QStringLiteral("lang.rcc"));
    ASSERT_EQ(QProcess::execute(sRcc, {QStringLiteral("--binary"), fQrc.fileName(), QStringLiteral("-o"), sBundle}), 0);
    ASSERT_TRUE(QResource::registerResource(sBundle, QStringLiteral("/lang")));
    TKeyFormatList oList;
    oList.LoadDefaultFormats();
    // Registration holds for the whole process. Removing it before the checks matters because a
    // failed ASSERT returns at once and would leave the bundle mapped for later tests.
    QResource::unregisterResource(sBundle, QStringLiteral("/lang"));
    // A single entry shows that the bundle takes the place of the built-in formats instead of
    // being merged with them.
    ASSERT_EQ(oList.Count(), 1);
    EXPECT_EQ(oList[0]->m_sName, QStringLiteral("Hex"));
    // The bytes AB 01 make 0x01AB, and %X writes no leading zero.
    EXPECT_EQ(Num({0xAB, 1}).FormatNum(oList[0]), QStringLiteral("1AB"));
}

} // namespace
