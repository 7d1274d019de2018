#include "foundation/Zyb.Application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

class TRecordingCmdLine : public TCommandLineInfo
{
public:
    struct TCall
    {
        QString sParam;
        bool fFlag;
        bool fLast;
        bool operator==(const TCall&) const = default;
    };
    std::vector<TCall> calls;

protected:
    void HandleParam(const QString& AParam, bool AFlag, bool ALast) override
    {
        calls.push_back({AParam, AFlag, ALast});
    }
};

TEST(AppUtilsCommandLine, SplitsByWindowsRules)
{
    struct TCase
    {
        const char16_t* pszLine;
        QStringList tokens;
    } cases[] = {
        {u"/ctr z12345.25 -open", {"/ctr", "z12345.25", "-open"}},
        {u"a \"b c\" d", {"a", "b c", "d"}},
        {u"a \"\" b", {"a", "", "b"}},
        {u"x a\\\\\"b c\" d", {"x", "a\\b c", "d"}}, // 2n backslashes: n, the quote groups
        {u"x a\\\\\\\"b", {"x", "a\\\"b"}},          // 2n+1: n and a literal quote
        {u"x a\\b\\\\c", {"x", "a\\b\\\\c"}},        // no quote: backslashes stay
        {u"x \"a\"\"b\"", {"x", "a\"b"}},            // "" inside quotes: a literal quote
        {u"\"C:\\Program Files\\x.exe\" /a", {"C:\\Program Files\\x.exe", "/a"}},
        {u"  \ta\t b  ", {"a", "b"}},
    };
    for (const TCase& c : cases) {
        QStringList tokens;
        EXPECT_TRUE(SplitCommandLine(QString::fromUtf16(c.pszLine), tokens))
            << QString::fromUtf16(c.pszLine).toStdString();
        EXPECT_EQ(tokens, c.tokens) << QString::fromUtf16(c.pszLine).toStdString();
    }
    QStringList tokens{"left"};
    EXPECT_FALSE(SplitCommandLine(QStringLiteral("   "), tokens));
    EXPECT_TRUE(tokens.isEmpty());
}

TEST(AppUtilsCommandLine, ParseCommandLineMarksFlagsAndLast)
{
    TRecordingCmdLine cmd;
    cmd.ParseCommandLine(QStringLiteral("-autorun /ctr \"z1.25 x\" file"));
    const std::vector<TRecordingCmdLine::TCall> expected = {
        {"autorun", true, false}, {"ctr", true, false}, {"z1.25 x", false, false}, {"file", false, true}};
    EXPECT_EQ(cmd.calls, expected);

    TRecordingCmdLine empty;
    empty.ParseCommandLine(QString());
    EXPECT_TRUE(empty.calls.empty());
}

// The start-up form reads the process's own arguments: the executable is not passed, and empty
// arguments (an empty pair of quotes on the command line) are skipped.
TEST(AppUtilsCommandLine, ParseCommandLineReadsTheProcessArguments)
{
    TRecordingCmdLine none;
    none.ParseCommandLine(); // no application object: nothing to read
    EXPECT_TRUE(none.calls.empty());

    char sExe[] = "/opt/brelvapp/brelvapp";
    char sAuto[] = "/autorun";
    char sEmpty[] = "";
    char sCtr[] = "-ctr";
    char sId[] = "z12345.25";
    char* argv[] = {sExe, sAuto, sEmpty, sCtr, sId, sEmpty, nullptr};
    int argc = 6;
    QCoreApplication app(argc, argv);
    TRecordingCmdLine cmd;
    cmd.ParseCommandLine();
    const std::vector<TRecordingCmdLine::TCall> expected = {
        {"autorun", true, false}, {"ctr", true, false}, {"z12345.25", false, true}};
    EXPECT_EQ(cmd.calls, expected);
}

TEST(AppUtilsCommandLine, SkipFirstCmdToken)
{
    struct TCase
    {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"prog /a /b", "/a /b"},
        {"\"my prog\" /a", "/a"},
        {"  \"\"prog  /a", " /a"}, // only one blank after the token is skipped
        {"prog", ""},
        {"\"a b\"\t/x", "\t/x"}, // a tab ends the token but is not skipped
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SkipFirstCmdToken(QString::fromLatin1(c.pszIn)), QString::fromLatin1(c.pszOut)) << c.pszIn;
}

TEST(AppUtilsBits, SetAndTest)
{
    uint8_t b = 0;
    SetByteBit(b, 3, true);
    EXPECT_EQ(b, 0x08);
    SetByteBit(b, 9, true); // beyond 8 bits: no change
    EXPECT_EQ(b, 0x08);
    SetByteBit(b, 33, true); // taken modulo 32
    EXPECT_EQ(b, 0x0A);
    SetByteBit(b, 3, false);
    EXPECT_EQ(b, 0x02);

    uint16_t w = 0;
    SetWordBit(w, 15, true);
    EXPECT_EQ(w, 0x8000);
    uint32_t d = 0;
    SetDWordBit(d, 31, true);
    EXPECT_EQ(d, 0x80000000u);
    EXPECT_TRUE(TestDWordBit(d, 31));
    EXPECT_TRUE(TestDWordBit(d, 63));
    uint64_t q = 0;
    SetQWordBit(q, 63, true);
    SetQWordBit(q, 64, true);
    EXPECT_EQ(q, 0x8000000000000001ull);
    EXPECT_TRUE(TestQWordBit(q, 0));
    EXPECT_FALSE(TestQWordBit(q, 1));

    SetByteMask(b, 0xF0, true);
    EXPECT_EQ(b, 0xF2);
    SetDWordMask(d, 0x80000001u, false);
    EXPECT_EQ(d, 0u);
}

TEST(AppUtilsBits, TBitsStoresBytes)
{
    TBits bits;
    bits.SetSize(10);
    EXPECT_EQ(TBitsHlpr::GetByteSize(bits), 2);
    const uint8_t buf[] = {0x81, 0xFF, 0x55};
    TBitsHlpr::LoadFromBuf(bits, buf, 3);
    EXPECT_TRUE(bits.Bit(0));
    EXPECT_FALSE(bits.Bit(1));
    EXPECT_TRUE(bits.Bit(7));
    EXPECT_TRUE(bits.Bit(9));
    EXPECT_FALSE(bits.Bit(10));                      // beyond the size
    EXPECT_EQ(TBitsHlpr::GetBitsPtr(bits)[1], 0x03); // bits past the size dropped
    EXPECT_EQ(bits.OpenBit(), 1);
    TBitsHlpr::ClearAll(bits);
    EXPECT_EQ(TBitsHlpr::GetBitsPtr(bits)[0], 0);
    bits.SetBit(20, true);
    EXPECT_EQ(bits.Size(), 21);
    EXPECT_TRUE(bits.Bit(20));
}

TEST(AppUtilsTime, TickDiffAcrossTheWrap)
{
    EXPECT_EQ(TickDiff(5, 10), 5u);
    EXPECT_EQ(TickDiff(10, 5), 4294967290u);
    EXPECT_EQ(TickDiff(0xFFFFFFFFu, 0), 0u);
    EXPECT_EQ(TickDiff(7, 7), 0u);
}

TEST(AppUtilsTime, ParseCompileDate)
{
    TDateTime dt = 0;
    ASSERT_TRUE(ParseCompileDate(QStringLiteral("Mar  5 2021 14:07:09"), dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDateTime(2021, 3, 5, 14, 7, 9, 0));
    ASSERT_TRUE(ParseCompileDate(QStringLiteral("  Dec 31 1999 23:59:59 extra"), dt));
    EXPECT_DOUBLE_EQ(dt, EncodeDateTime(1999, 12, 31, 23, 59, 59, 0));

    const TDateTime dtKeep = 123.5;
    for (const char* psz : {"Mar 5 2021 14:07", "mar 5 2021 14:07:09", "Mar 32 2021 14:07:09", "Ma 5 2021 14:07:09",
                            "Mar", "Mar  2021", "Mar 5 2021 25:00:00", ""}) {
        dt = dtKeep;
        EXPECT_FALSE(ParseCompileDate(QString::fromLatin1(psz), dt)) << psz;
        EXPECT_EQ(dt, dtKeep) << psz;
    }
}

TEST(AppUtilsTime, CombineDateTime)
{
    const TDateTime dtDate = EncodeDateTime(2024, 2, 29, 23, 0, 0, 0);
    const TDateTime dtTime = EncodeDateTime(2000, 1, 1, 6, 30, 0, 0);
    EXPECT_NEAR(CombineDateTime(dtDate, dtTime), EncodeDateTime(2024, 2, 29, 6, 30, 0, 0), 1e-9);
}

TEST(AppUtilsTime, ModuleBuildTimeIsTheExecutablesTime)
{
    const TDateTime dt = GetModuleBuildTime();
    const QFileInfo fi(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    ASSERT_TRUE(fi.exists());
    EXPECT_NEAR(dt, QDateTimeToDateTime(fi.lastModified()), 1.0 / 86400);
    EXPECT_LE(dt, Now() + 1.0 / 86400);
}

TEST(AppUtilsStrings, ExtractFileTitleAndEscapes)
{
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("C:\\dir.x\\name")), QStringLiteral("name"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("C:\\dir\\name.tar.gz")), QStringLiteral("name.tar"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/home/u/log.csv")), QStringLiteral("log"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("plain")), QStringLiteral("plain"));

    const QString sIn = QString(QChar(1)) + QStringLiteral("a\"b\\\t\r\n") + QChar(7) + QChar(27);
    EXPECT_EQ(EscapeCStr(sIn), QStringLiteral("\\x01a\\\"b\\\\\\t\\r\\n\\a\\x1b"));
}

TEST(AppUtilsStrings, StringArrays)
{
    QStringList a;
    StrArrayFromOpenArray({QStringLiteral("x"), QStringLiteral("y")}, a);
    EXPECT_EQ(a, (QStringList{"x", "y"}));
    EXPECT_TRUE(SameStrArray({QStringLiteral("x"), QStringLiteral("y")}, a));
    EXPECT_FALSE(SameStrArray({QStringLiteral("x"), QStringLiteral("Y")}, a));
    EXPECT_FALSE(SameStrArray({QStringLiteral("x")}, a));
}

TEST(AppUtilsEnvironment, ExpandAndRead)
{
    ::setenv("BRELV_TEST_VAR", "/opt/v", 1);
    ::unsetenv("BRELV_TEST_UNSET");
    EXPECT_EQ(GetEnvVar(QStringLiteral("BRELV_TEST_VAR")), QStringLiteral("/opt/v"));
    EXPECT_TRUE(GetEnvVar(QStringLiteral("BRELV_TEST_UNSET")).isEmpty());
    struct TCase
    {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"%BRELV_TEST_VAR%\\bin", "/opt/v\\bin"},
        {"%BRELV_TEST_UNSET%x", "%BRELV_TEST_UNSET%x"},
        {"%BRELV_TEST_UNSET%BRELV_TEST_VAR%", "%BRELV_TEST_UNSET/opt/v"},
        {"50%", "50%"},
        {"$BRELV_TEST_VAR/a ${BRELV_TEST_VAR}b", "/opt/v/a /opt/vb"},
        {"$BRELV_TEST_UNSET", "$BRELV_TEST_UNSET"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandEnvStr(QString::fromLatin1(c.pszIn)), QString::fromLatin1(c.pszOut)) << c.pszIn;

    QStringList env;
    LoadEnvironment(env);
    EXPECT_TRUE(env.contains(QStringLiteral("BRELV_TEST_VAR=/opt/v")));
}

TEST(AppUtilsSystem, ComputerNameAndProgIds)
{
    EXPECT_FALSE(GetComputerNameStr().isEmpty());
    EXPECT_FALSE(ProgIdExists(QStringLiteral("No.Such.ProgId")));
}

// Sets environment variables for one test and restores them afterwards.
class TEnvGuard
{
public:
    void Set(const char* pszName, const QByteArray& aValue)
    {
        m_aSaved.push_back({pszName, qgetenv(pszName), qEnvironmentVariableIsSet(pszName)});
        qputenv(pszName, aValue);
    }
    ~TEnvGuard()
    {
        for (auto it = m_aSaved.rbegin(); it != m_aSaved.rend(); ++it)
            if (it->fWasSet)
                qputenv(it->pszName, it->aValue);
            else
                qunsetenv(it->pszName);
    }

private:
    struct TSaved
    {
        const char* pszName;
        QByteArray aValue;
        bool fWasSet;
    };
    std::vector<TSaved> m_aSaved;
};

// A spreadsheet program counts as present when the desktop names a default application for its
// document type; here a private desktop database offers one for workbooks and none for Calc files.
TEST(AppUtilsSystem, ProgIdOfASpreadsheetProgramWithADefaultApplication)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("config")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("data/applications")));
    const auto write = [&](const QString& sName, const QByteArray& aText) {
        QFile f(dir.filePath(sName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(aText), aText.size());
    };
    const QByteArray aXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    write(QStringLiteral("data/applications/sheets.desktop"),
          "[Desktop Entry]\nType=Application\nName=Sheets\nExec=true %f\nMimeType=" + aXlsx + ";\n");
    write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\n" + aXlsx + "=sheets.desktop\n");

    TEnvGuard env;
    env.Set("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    env.Set("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    env.Set("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    env.Set("XDG_CURRENT_DESKTOP", QByteArray());
    env.Set("DESKTOP_SESSION", QByteArray());
    EXPECT_TRUE(ProgIdExists(QStringLiteral("Excel.Application")));
    EXPECT_TRUE(ProgIdExists(QStringLiteral("excel.application")));
    EXPECT_FALSE(ProgIdExists(QStringLiteral("com.sun.star.ServiceManager")));
}

TEST(AppUtilsSystem, IdleTimeWithoutDisplayIsNotIdle)
{
    const char* pszOld = std::getenv("DISPLAY");
    const std::string sOld = pszOld ? pszOld : "";
    ::unsetenv("DISPLAY");
    EXPECT_EQ(GetIdleMs(), 0u);
    if (pszOld)
        ::setenv("DISPLAY", sOld.c_str(), 1);
}

} // namespace
