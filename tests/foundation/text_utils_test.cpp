/*
 * Exercises the text helpers (number reading, zero-run packing, e-mail checks, line breaks) and
 * the clipboard stream helpers. The text tests are mostly tables: a loop feeds each row to the
 * helper and prints the row's text on a mismatch, and since the EXPECT checks don't stop the loop,
 * one bad row doesn't hide the next. The clipboard tests need a running QGuiApplication, which
 * their fixture builds once. They also share the one clipboard, so each test first writes the
 * content it depends on.
 */
#include "foundation/uException.h"
#include "foundation/uTextUtils.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <random>

namespace {

TEST(TextUtils, AnsiTryStrToInt)
{
    // The end index is checked on failure too: it is where reading stopped. In "   123 " three
    // spaces are skipped and digits 3 to 5 read, giving 6. 2147483648 is one above the int32_t
    // maximum, so it fails, yet all ten digits are consumed and end is 10. The rows with a NUL
    // pass an explicit length, because QByteArray would otherwise stop at that byte.
    const struct
    {
        QByteArray text;
        bool ok;
        int32_t value; // expected when ok
        int end;
    } cases[] = {
        {"   123 ", true, 123, 6},
        {"-12", false, 0, 0},
        {"   ", false, 0, 3},
        {"", false, 0, 0},
        {QByteArray("\0 12", 4), false, 0, 0},
        {QByteArray("  \0 12", 6), false, 0, 2},
        {"12abc", true, 12, 2},
        {"  007x", true, 7, 5},
        {"2147483647", true, 2147483647, 10},
        {"2147483648", false, 0, 10},
        {"\t5", false, 0, 0}, // only code 32 is skipped
    };
    for (const auto& c : cases) {
        // Values no row expects, so the checks below show that a failed call leaves value
        // untouched and that end is set even then.
        int32_t value = -99;
        int end = -1;
        EXPECT_EQ(AnsiTryStrToInt(c.text.constData(), int(c.text.size()), value, end), c.ok) << c.text.toStdString();
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text.toStdString();
        EXPECT_EQ(end, c.end) << c.text.toStdString();
    }
    // Only the given size is read.
    int32_t value = 0;
    int end = 0;
    EXPECT_TRUE(AnsiTryStrToInt("12345", 3, value, end));
    EXPECT_EQ(value, 123);
    EXPECT_EQ(end, 3);
}

TEST(TextUtils, PackZeroRuns)
{
    // A single zero stays "0"; runs of 2 to 21 become one letter from G to Z, so 8 zeros give M.
    // Longer runs take Z for each 21 and then code the rest: 43 is 21 + 21 + 1, hence "ZZ0".
    // Upper-case hex digits end at F, so the run letters can't be confused with data.
    const struct
    {
        QString plain, packed;
    } cases[] = {
        {QString(8, '0'), "M"},    {"0", "0"},
        {QString(23, '0'), "ZG"},  {QString(22, '0'), "Z0"},
        {QString(21, '0'), "Z"},   {QString(43, '0'), "ZZ0"},
        {"A00B000C0", "AGBHC0"},   {"", ""},
        {"FF0010000000", "FFG1L"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackZeroRuns(c.plain), c.packed) << c.plain.toStdString();
        EXPECT_EQ(UnpackZeroRuns(c.packed), c.plain) << c.packed.toStdString();
    }

    // Any upper-case hexadecimal text survives the round trip.
    std::mt19937 rng(12345);
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 200; ++i) {
        QString s;
        const int len = int(rng() % 120);
        // Two draws in three force a '0', which makes runs long enough to pack; evenly drawn
        // digits would seldom give any. A length of 0 is possible, so the empty string can come up
        // too.
        for (int k = 0; k < len; ++k)
            s += rng() % 3 == 0 ? QChar(hex[rng() % 16]) : QChar('0');
        EXPECT_EQ(UnpackZeroRuns(PackZeroRuns(s)), s) << s.toStdString();
    }
}

TEST(TextUtils, IsValidEMail)
{
    // The refused rows are mostly one small step from an accepted one: a last domain label of one
    // letter, a dot at the edge of the name or doubled, a hyphen at the edge of a label, an
    // unpaired angle bracket, an octet of 256. The line break rows matter because a valid address
    // followed by more text must not pass.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"user@example.com", true},
        {"John Doe <john.doe@example.org>", true},
        {"Name<x@example.com>", true},
        {"\"odd name\"@example.com", true},
        {"a.b-c+d_e@sub.example.co.uk", true},
        {"x@[192.168.1.1]", true},
        {"x@[IPv6:2001:db8::1]", true},
        {"user@example", false},
        {".user@example.com", false},
        {"user.@example.com", false},
        {"us..er@example.com", false},
        {"user@example.c", false},
        {"user@-example.com", false},
        {"user@example-.com", false},
        {"John <x@example.com", false},
        {"x@example.com>", false},
        {"x@[256.1.1.1]", false},
        {"@example.com", false},
        {"", false},
        {"user@example.com\n", false},
        {"user@example.com\r\nBcc: y@example.com", false},
        {"üser@example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEMail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(TextUtils, IsValidEMailList)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"a@example.com, b@example.org", true},
        {" a@example.com ", true},
        {"Ann <a@example.com>,b@example.org,c@example.net", true},
        {"a@example.com,", false},
        {"a@example.com, ", false},
        {",a@example.com", false},
        {"a@example.com,,b@example.org", false},
        {"a@example.com, bad", false},
        {"", false},
        {"  ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEMailList(c.text), c.valid) << c.text;
}

TEST(TextUtils, MemoTextAndTheStoredLineBreaks)
{
    const struct
    {
        const char* stored;
        const char* memo;   // what the memo is given
        const char* stored2; // its text stored again
    } cases[] = {
        {"one", "one", "one"},
        {"first\r\nsecond\r\n", "first\nsecond\n", "first\r\nsecond\r\n"},
        // A lone CR is a line break to the memo too, which gives it back as LF.
        {"first\rsecond", "first\rsecond", "first\r\nsecond"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoTextFromStored(QString::fromLatin1(c.stored)), QString::fromLatin1(c.memo)) << c.stored;
        // Stands in for the memo, which hands a lone CR back as LF. This is why "first\rsecond" is
        // stored again as "first\r\nsecond" and not as it was.
        const QString sBack = QString::fromLatin1(c.memo).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(MemoTextToStored(sBack), QString::fromLatin1(c.stored2)) << c.stored;
    }
}

TEST(TextUtils, EveryLineBreakIsStoredAsCrLfAndMakesATextMultiLine)
{
    // Mixes all three kinds of break: an existing CR LF must count as one break and not be
    // doubled, while the lone LF and the lone CR are each widened.
    EXPECT_EQ(MemoTextToStored("a\r\nb\nc\rd"), "a\r\nb\r\nc\r\nd");
    const struct
    {
        const char* text;
        const char* first;
        bool multi;
    } cases[] = {
        {"one line", "one line", false},
        {"", "", false},
        {"Visitor card\r\nsecond line", "Visitor card", true},
        {"Visitor card\nsecond line", "Visitor card", true},
        {"Visitor card\rsecond line", "Visitor card", true},
        {"\nstarts broken", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstLineOf(QString::fromLatin1(c.text)), QString::fromLatin1(c.first)) << c.text;
        EXPECT_EQ(IsMultiLineText(QString::fromLatin1(c.text)), c.multi) << c.text;
    }
}

class Clipboard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must come before the application is built, since the platform plugin is chosen then. A
        // value set by the caller is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication holds on to argc by reference and to argv, so both must outlive it;
        // static storage ensures that and also keeps the application alive for all tests of the
        // suite.
        static int argc = 1;
        static char arg0[] = "text_utils_test";
        static char* argv[] = {arg0, nullptr};
        static QGuiApplication app(argc, argv);
    }
};

TEST_F(Clipboard, StreamsRoundTripUnderTheirFormats)
{
    const QString info = "application/x-brelvapp-info", data = "application/x-brelvapp-data";
    QBuffer src;
    // The size is given because the data holds a NUL: 4 bytes of "skip", 19 of JSON, then the NUL
    // and 0xFF make 25, of which 21 remain after the seek.
    src.setData(QByteArray("skip{\"name\":\"Brelvapp\"}\0\xFF", 25));
    src.open(QIODevice::ReadOnly);
    src.seek(4); // only the bytes from the position on are put
    SaveStreamToClipboard(info, src);

    QBuffer dst;
    dst.open(QIODevice::ReadWrite);
    EXPECT_TRUE(LoadStreamFromClipboard(info, dst));
    // Loading leaves the target rewound, so a caller can read from it straight away.
    EXPECT_EQ(dst.pos(), 0);
    EXPECT_EQ(dst.data(), QByteArray("{\"name\":\"Brelvapp\"}\0\xFF", 21));

    // Without a bracket each write replaces what was there.
    QBuffer second;
    second.setData("payload");
    second.open(QIODevice::ReadOnly);
    SaveStreamToClipboard(data, second);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_FALSE(LoadStreamFromClipboard(info, out));
    EXPECT_TRUE(out.data().isEmpty());
    EXPECT_TRUE(LoadStreamFromClipboard(data, out));
    EXPECT_EQ(out.data(), "payload");
}

TEST_F(Clipboard, BracketKeepsEveryFormatWritten)
{
    // Old content of another format, so that the hasText check below can tell whether the first
    // write cleared it.
    QGuiApplication::clipboard()->setText("old text");
    {
        TClipboardBracket bracket;
        // QBuffer accepts setData only while closed, so the contents are set before open.
        QBuffer a, b;
        a.setData("header");
        b.setData("body");
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        SaveStreamToClipboard("application/x-a", a);
        SaveStreamToClipboard("application/x-b", b);
    }
    const QMimeData* pMime = QGuiApplication::clipboard()->mimeData();
    // Fatal, unlike the other checks, because the lines below dereference the pointer.
    ASSERT_NE(pMime, nullptr);
    EXPECT_EQ(pMime->data("application/x-a"), "header");
    EXPECT_EQ(pMime->data("application/x-b"), "body");
    EXPECT_FALSE(pMime->hasText()); // the first write emptied the clipboard

    // A bracket without writes leaves the clipboard alone.
    {
        TClipboardBracket bracket;
    }
    // Asks the clipboard for its data again, as a pointer from mimeData may become invalid once
    // the clipboard changes.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("application/x-a"), "header");
}

} // namespace
