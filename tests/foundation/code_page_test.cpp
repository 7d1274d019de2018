/*
 * Checks the conversions between QString and single-byte code pages in both directions, and the
 * choice of the process's ANSI and OEM pages. The conversion tests name their page explicitly and
 * depend on no shared state. The override test changes the pages of the whole process through
 * SetCodePages and must put them back, since other checks expect 1252 and 437 from the C locale.
 */
#include "foundation/uCodePage.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

namespace {

struct TCodePageCase
{
    int nCodePage;
    // Read up to its terminating zero by fromUtf16, so a text with a NUL inside cannot be a case
    // here; NulBytesSurvive covers that.
    const char16_t* sText;
    QByteArray aBytes;
};

class CodePageRoundTrip : public ::testing::TestWithParam<TCodePageCase>
{
};

TEST_P(CodePageRoundTrip, EncodesAndDecodesExactBytes)
{
    const TCodePageCase& c = GetParam();
    QString s = QString::fromUtf16(c.sText);
    // Compared as spaced hex, so a failure shows the byte values rather than unprintable
    // characters.
    EXPECT_EQ(StrToCodePage(s, c.nCodePage).toHex(' '), c.aBytes.toHex(' '));
    EXPECT_EQ(CodePageToStr(c.aBytes, c.nCodePage), s);
}

// The first literal is split after \x80 because a hex escape takes in as many hex digits as
// follow, and the letter b is one. The same Cyrillic letter U+0416 is 0xC6 in page 1251 and 0x86
// in page 866, so a mix-up of the pages shows.
INSTANTIATE_TEST_SUITE_P(Pages, CodePageRoundTrip,
                         ::testing::Values(TCodePageCase{1252, u"A\u20ACb\u00E9\u00FF",
                                                         QByteArray("A\x80"
                                                                    "b\xE9\xFF")},
                                           TCodePageCase{1252, u"\u201Eq\u201C", QByteArray("\x84q\x93")},
                                           TCodePageCase{1251, u"\u0416\u0451\u0401z", QByteArray("\xC6\xB8\xA8z")},
                                           TCodePageCase{866, u"\u0416\u0451 ", QByteArray("\x86\xF1 ")},
                                           TCodePageCase{437, u"\u00E9\u2591", QByteArray("\x82\xB0")},
                                           TCodePageCase{1252, u"tab\tcr\r", QByteArray("tab\tcr\r")}));

// Readers and writers handle ASCII text byte for byte only where the code page allows it.
TEST(CodePage, PagesThatKeepAscii)
{
    for (const int n : {1252, 1251, 866, 437})
        EXPECT_TRUE(TCodePageCodec(n).KeepsAscii()) << n;
    // EBCDIC writes digits and letters as other bytes.
    EXPECT_FALSE(TCodePageCodec(500).KeepsAscii());
    EXPECT_NE(StrToCodePage(u"0;A", 500), QByteArray("0;A"));
}

TEST(CodePage, CharacterMissingFromThePageBecomesQuestionMark)
{
    EXPECT_EQ(StrToCodePage(u"a\u0416b", 1252), QByteArray("a?b"));
    EXPECT_EQ(StrToCodePage(u"\u00E9", 1251), QByteArray("?"));
    // A character outside the basic plane is one "?", not two.
    EXPECT_EQ(StrToCodePage(QString::fromUtf8("x\xF0\x9F\x98\x80y"), 1252), QByteArray("x?y"));
}

TEST(CodePage, UndefinedBytesKeepTheirValue)
{
    // Windows-1252 assigns no character to these five bytes. They decode to the characters of the
    // same number, which lets the encoder give the same bytes back.
    const QByteArray a("\x81\x8D\x8F\x90\x9D", 5);
    QString s = CodePageToStr(a, 1252);
    ASSERT_EQ(s.size(), 5);
    EXPECT_EQ(s[0].unicode(), 0x81);
    EXPECT_EQ(s[4].unicode(), 0x9D);
    EXPECT_EQ(StrToCodePage(s, 1252), a);
    EXPECT_EQ(CodePageToStr(QByteArray("\x98", 1), 1251), QString(QChar(0x98)));
}

TEST(CodePage, NulBytesSurvive)
{
    // The length is given because the array would otherwise end at the NUL, after one byte.
    const QByteArray a("a\0b", 3);
    QString s = CodePageToStr(a, 1252);
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(StrToCodePage(s, 1252), a);
}

TEST(CodePage, EveryByteOfTheWindowsPagesRoundTrips)
{
    for (int nCp : {1252, 1251, 866, 437}) {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        // Equality for the 256 values also shows that no two bytes of a page decode to the same
        // character.
        EXPECT_EQ(StrToCodePage(CodePageToStr(all, nCp), nCp), all) << nCp;
    }
}

// Long texts, ASCII with other bytes at places before, inside and after runs of sixteen, decode to the
// characters their bytes give one at a time.
TEST(CodePage, ALongTextDecodesAsItsBytesOneByOne)
{
    for (const int nCp : {1252, 1251, 500}) {
        for (int nLen = 0; nLen <= 70; ++nLen) {
            // 0xC6 goes to place nOther and 0x80 to the place after it. With -1 just the 0x80
            // appears, at place 0; with nLen - 1 the 0xC6 is last and the 0x80 falls outside; a
            // place beyond the length leaves pure ASCII.
            for (const int nOther : {-1, 0, 7, 15, 16, 17, 31, 32, 47, 48, 64, nLen - 1}) {
                // The filler runs through 0x20 to 0x7E, as 0x5F is the number of printable ASCII
                // characters.
                QByteArray a;
                for (int i = 0; i < nLen; ++i)
                    a.append(static_cast<char>(i == nOther ? 0xC6 : i == nOther + 1 ? 0x80 : 0x20 + (i * 7) % 0x5F));
                QString sOneByOne;
                for (const char b : a)
                    sOneByOne += CodePageToStr(&b, 1, nCp);
                ASSERT_EQ(CodePageToStr(a, nCp), sOneByOne) << nCp << " " << nLen << " " << nOther;
            }
        }
    }
}

TEST(CodePage, LocaleChoosesThePages)
{
    struct
    {
        QLocale locale;
        int nAnsi, nOem;
    } aCases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), 1251, 866},
        {QLocale(QLocale::Ukrainian, QLocale::Ukraine), 1251, 866},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1252, 437},
        {QLocale(QLocale::German, QLocale::Germany), 1252, 437},
        {QLocale::c(), 1252, 437},
    };
    for (const auto& c : aCases) {
        TCodePages cps = CodePagesForLocale(c.locale);
        EXPECT_EQ(cps.nAnsi, c.nAnsi) << c.locale.name().toStdString();
        EXPECT_EQ(cps.nOem, c.nOem) << c.locale.name().toStdString();
    }
}

TEST(CodePage, OverrideSwitchesAnsiAndOemConversions)
{
    // The tests run under the C locale: Western pages.
    EXPECT_EQ(GetACP(), 1252);
    EXPECT_EQ(GetOEMCP(), 437);
    SetCodePages(1251, 866);
    EXPECT_EQ(StrToAnsi(u"\u0416"), QByteArray("\xC6"));
    EXPECT_EQ(StrToOem(u"\u0416"), QByteArray("\x86"));
    EXPECT_EQ(AnsiToStr(QByteArray("\xC6")), QString(QChar(0x416)));
    EXPECT_EQ(OemToStr(QByteArray("\x86")), QString(QChar(0x416)));
    // Zero for both pages drops the override and returns to the pages of the locale. The "?" below
    // shows that the conversions follow, not just the reported numbers.
    SetCodePages(0, 0);
    EXPECT_EQ(GetACP(), 1252);
    EXPECT_EQ(StrToAnsi(u"\u0416"), QByteArray("?"));
}

TEST(CodePage, UnknownOrMultiByteCodePageIsRefused)
{
    EXPECT_FALSE(IsCodePageSupported(4242));
    EXPECT_FALSE(IsCodePageSupported(932)); // Shift-JIS: more than one byte per character
    EXPECT_TRUE(IsCodePageSupported(1250));
    EXPECT_THROW(StrToCodePage(u"a", 4242), EConvertError);
    EXPECT_THROW(SetCodePages(4242, 0), EConvertError);
    // The refused call must leave the page in force as it was.
    EXPECT_EQ(GetACP(), 1252);
}

} // namespace
