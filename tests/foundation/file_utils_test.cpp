/*
 * Checks packed version numbers, file name and path helpers, and reading with a limit. A version
 * is held in 32 bits with the major part in the lowest byte, so text and number are converted both
 * ways and compared part by part. The path tests are mostly tables of input and expected text;
 * those for existing folders and for reading use a temporary folder.
 */
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Versions, ToStr)
{
    // The bytes of 0x04030C01 read from the lowest up as 1, 12, 3, 4, and zero parts at the end
    // are left out. A lowest byte of FF marks one large number in the other three: 0x00012CFF
    // holds 0x12C, which is 300.
    const struct
    {
        uint32_t v;
        const char* text;
    } cases[] = {
        {0x04030C01, "1.12.3.4"}, {0x0000000A, "10"}, {0x00012CFF, "300"},     {0, ""},
        {0x00000A02, "2.10"},     {0x00000003, "3"},  {0x01000000, "0.0.0.1"}, {0x00010000, "0.0.1"},
        {0xFFFFFFFF, "16777215"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionToStr(c.v).toStdString(), c.text) << std::hex << c.v;
}

TEST(Versions, FromStr)
{
    // 255 needs the large form too, since FF in the lowest byte is the marker, while 254 still
    // fits in a byte. Text without a number gives 0 and still returns true, "$" introduces hex,
    // and a fifth part is ignored.
    const struct
    {
        const char* text;
        uint32_t v;
    } cases[] = {
        {"1.12.3.4", 0x04030C01}, {"300", 0x00012CFF},   {"7", 7},    {"254", 254},
        {"255", 0x0000FFFF},      {"1.300", 0x00012C01}, {"abc", 0},  {"", 0},
        {"2.10", 0x00000A02},     {"1.13", 0x00000D01},  {"$10", 16}, {"1.2.3.4.5", 0x04030201},
    };
    for (const auto& c : cases) {
        // A start value other than 0 proves that the result is written even for "abc" and empty
        // text.
        uint32_t v = 0xDEADBEEF;
        EXPECT_TRUE(TryStrToVersion(c.text, v));
        EXPECT_EQ(v, c.v) << c.text;
    }
    // Round trip of every form VersionToStr writes.
    for (uint32_t v : {0x04030C01u, 0x00000A02u, 0x00012CFFu, 0x01000000u}) {
        uint32_t back = 0;
        TryStrToVersion(VersionToStr(v), back);
        EXPECT_EQ(back, v);
    }
}

TEST(Versions, Compare)
{
    auto V = [](const char* s) {
        uint32_t v = 0;
        TryStrToVersion(s, v);
        return v;
    };
    const struct
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2.10", "2.9", 1},        {"2.10.0.0", "2.10.0.1", -1}, {"1.12.3.4", "1.12.3.4", 0},
        {"3", "2.200.200.200", 1}, {"1.0.200", "1.0.100", 1},    {"300", "301", -1},
        {"300", "300", 0},         {"1.128", "1.127", 1}, // bytes compare unsigned
    };
    for (const auto& c : cases) {
        const int r = CompareVersions(V(c.a), V(c.b));
        // Reduces the result to -1, 0 or 1, because only its sign is relied on.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(GetVersionMajor(V("300")), 300u);
    EXPECT_EQ(GetVersionMajor(V("4.5")), 4u);
}

TEST(Versions, OwnExecutableOnly)
{
    // On Linux this link leads to the running program; other programs and missing files give 0.
    EXPECT_EQ(GetFileVersionPacked("/proc/self/exe"), GetAppVersion());
    EXPECT_NE(GetAppVersion(), 0u);
    EXPECT_EQ(GetFileVersionPacked("/bin/sh"), 0u);
    EXPECT_EQ(GetFileVersionPacked("/no/such/file"), 0u);
}

TEST(FileNames, MakeSafeFileName)
{
    const QString s70(70, QLatin1Char('a'));
    // A limit of 0 means no limit. A run of forbidden characters becomes one "_", and underscores
    // at the ends go. The stem is shortened to save the extension: 59 letters and ".json" make 64.
    // A stem with nothing left becomes "_", and an extension longer than the limit still stays
    // whole.
    const struct
    {
        QString name;
        int nMax;
        QString expected;
    } cases[] = {
        {"a<>b", 0, "a_b"},
        {"__x__", 0, "x"},
        {"Office.json", 64, "Office.json"},
        {s70 + ".json", 64, QString(59, QLatin1Char('a')) + ".json"},
        {"<>?.json", 64, "_.json"},
        {"  \t a/b\\c:d|e*f?g\"h \r", 0, "a_b_c_d_e_f_g_h"},
        {"name", 3, "nam"},
        {"dir.x\\name", 6, "dir.x_"}, // the last "." comes before a backslash: no extension
        {"abc.toolongext", 5, "_.toolongext"},
        {QString("x") + QChar(1) + "y", 0, "x_y"},
        {"Склад №1.json", 64, "Склад №1.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSafeFileName(c.name, c.nMax), c.expected) << c.name.toStdString() << " / " << c.nMax;
}

TEST(FileNames, CombineAndRelative)
{
    EXPECT_EQ(CombinePath("Photos", "/data"), "/data/Photos");
    EXPECT_EQ(CombinePath("Photos", "/data/"), "/data/Photos");
    EXPECT_EQ(CombinePath("/abs/x", "/data"), "/abs/x");
    EXPECT_EQ(CombinePath("", "/data"), "/data");
    EXPECT_EQ(CombinePath("rel", ""), "rel");
    EXPECT_THROW(CombinePath(QString("a") + QChar(0), "/data"), EArgumentException);

    EXPECT_EQ(ExtractRelativePathTo("/Data/Photos/p.jpg", "/Data"), "Photos/p.jpg");
    // The base has to end at a folder border: "/Dat" is a prefix of the text but not a parent
    // folder, so the path comes back unchanged.
    EXPECT_EQ(ExtractRelativePathTo("/Data/Photos/p.jpg", "/Dat"), "/Data/Photos/p.jpg");
    EXPECT_EQ(ExtractRelativePathTo("/Data", "/Data"), "");
    EXPECT_EQ(ExtractRelativePathTo("/data/x", "/Data"), "/data/x"); // names differing in case differ
    EXPECT_EQ(ExtractRelativePathTo("/etc/x", "/"), "etc/x");
    EXPECT_EQ(ExtractRelativePathTo("/etc/x", ""), "/etc/x");
}

TEST(FileNames, GetExistingDir)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath("a/b"));
    const QString root = tmp.path();
    EXPECT_EQ(GetExistingDir(root + "/a/b"), root + "/a/b");
    EXPECT_EQ(GetExistingDir(root + "/a/b/c/d"), root + "/a/b");
    EXPECT_EQ(GetExistingDir(root + "/x/y"), root);
    // Climbing from an absolute path ends at the root, while a relative path with no existing part
    // gives empty text.
    EXPECT_EQ(GetExistingDir("/NoSuch/Deeper"), "/");
    EXPECT_EQ(GetExistingDir("nosuch-rel/deeper"), "");
    EXPECT_EQ(GetExistingDir(""), "");
}

} // namespace

// Reading stops one byte past the limit, from a file that tells its size and from a pipe alike.
TEST(Reading, ReadAtMostStopsOnePastTheLimit)
{
    QTemporaryDir dir;
    const QByteArray aData(3 * 1024 * 1024 + 5, 'x');
    QFile f(dir.filePath("f"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(aData), aData.size());
    f.close();
    // The limits are the exact size, more than the size, one byte less, and nothing.
    for (qint64 nMax : {qint64(aData.size()), qint64(aData.size() + 100), qint64(aData.size() - 1), qint64(0)}) {
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray a;
        const bool fWhole = ReadAtMost(f, nMax, a);
        f.close();
        EXPECT_EQ(fWhole, nMax >= aData.size()) << nMax;
        // The one extra byte tells a full read from a cut one. With a limit one below the size the
        // whole file arrives, yet the result is false.
        EXPECT_EQ(a, aData.left(std::min<qint64>(nMax + 1, aData.size()))) << nMax;
    }
    QBuffer pipeLike;
    pipeLike.setData(aData);
    ASSERT_TRUE(pipeLike.open(QIODevice::ReadOnly));
    QByteArray a;
    EXPECT_FALSE(ReadAtMost(pipeLike, 1024 * 1024, a));
    // 1048577 of the 3145733 bytes are taken.
    EXPECT_EQ(a.size(), 1024 * 1024 + 1);
}
