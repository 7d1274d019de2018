// The program's command line: switch names and values, every value rule, and the quoting that hands
// a second start's arguments over as one text.

#include "app/uAppCmdLineInfo.h"

#include <gtest/gtest.h>

namespace {

// Starts from a fresh object, so switches add up or replace each other only within one argument
// list.
TAppCmdLineInfo Parse(const QStringList& AArgs)
{
    TAppCmdLineInfo info;
    info.ParseArguments(AArgs);
    return info;
}

uint32_t CtrId(uint8_t AModelCode, int32_t ASn, uint8_t AAddr)
{
    uint32_t n = 0;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(TryMakeCtrId(AModelCode, ASn, AAddr, n));
    return n;
}

TEST(AppCmdLineInfo, DefaultsWhenNothingIsGiven)
{
    const TAppCmdLineInfo info = Parse({});
    EXPECT_FALSE(info.m_fAutorun || info.m_fOpenAlways || info.m_fNewAlways || info.m_fNoElevated ||
                 info.m_fSilentMode);
    // -1 stands for "not given" and must stay distinct from 0, which "-speed=abc" and "-aexit=0"
    // produce in the number tests.
    EXPECT_EQ(info.m_nSpeed, -1);
    EXPECT_EQ(info.m_nAutoExit, -1);
    EXPECT_EQ(info.m_nModel, TCvtModel::CvtModelUndef);
    EXPECT_EQ(info.m_sRdPort, QStringLiteral("?"));
    EXPECT_TRUE(info.m_aPorts.isEmpty());
    EXPECT_TRUE(info.m_aAutoCtrIds.empty());
}

TEST(AppCmdLineInfo, BooleanSwitches)
{
    struct TCase
    {
        QString sArg;
        bool fAutorun, fOpen, fNew, fSilent, fNoElev;
    };
    // A switch counts as on when it has no value, an empty one or a word such as "no"; of the
    // values here, 0 alone turns it off. Names ignore case, and either "-" or "/" is accepted as
    // the prefix.
    const TCase aCases[] = {
        {"-autorun", true, false, false, false, false},    {"-autorun=0", false, false, false, false, false},
        {"-autorun=no", true, false, false, false, false}, {"-AUTORUN=1", true, false, false, false, false},
        {"/O", false, true, false, false, false},          {"-n", false, false, true, false, false},
        {"--n", false, false, false, false, false}, // one prefix only: the name is "-n"
        {"-silent", false, false, false, true, false},     {"-noelevated=", false, false, false, false, true},
        {"n", false, false, false, false, false}, // a plain parameter
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sArg.toStdString());
        const TAppCmdLineInfo info = Parse({c.sArg});
        EXPECT_EQ(info.m_fAutorun, c.fAutorun);
        EXPECT_EQ(info.m_fOpenAlways, c.fOpen);
        EXPECT_EQ(info.m_fNewAlways, c.fNew);
        EXPECT_EQ(info.m_fSilentMode, c.fSilent);
        EXPECT_EQ(info.m_fNoElevated, c.fNoElev);
    }
}

TEST(AppCmdLineInfo, TextValues)
{
    // The value starts after the first "=", so "-i=a=b.json" yields "a=b.json". In a quoted value
    // the outer quotes go and a doubled quote becomes one. The nameless "-=x" must leave the other
    // switches intact.
    const TAppCmdLineInfo info =
        Parse({"-P=COM3", "-rd=/dev/ttyACM0", "-i=a=b.json", "-ccd=\"My \"\"Docs\"\"\"", "-=x"});
    EXPECT_EQ(info.m_sPort, QStringLiteral("COM3"));
    EXPECT_EQ(info.m_sRdPort, QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(info.m_sAppCfgFile, QStringLiteral("a=b.json"));
    EXPECT_EQ(info.m_sDocDir, QStringLiteral("My \"Docs\""));

    EXPECT_EQ(Parse({"-docdir=/srv/docs"}).m_sDocDir, QStringLiteral("/srv/docs"));
    EXPECT_EQ(Parse({"-i=\"/tmp/x y.json\""}).m_sAppCfgFile, QStringLiteral("/tmp/x y.json"));
    // Without a closing quote the value is not treated as quoted, and the opening quote stays in
    // the text.
    EXPECT_EQ(Parse({"-i=\"open"}).m_sAppCfgFile, QStringLiteral("\"open"));
    EXPECT_EQ(Parse({"-p=\"q\""}).m_sPort, QStringLiteral("\"q\"")); // not dequoted
}

TEST(AppCmdLineInfo, NumberValues)
{
    struct TCase
    {
        QString sArg;
        int32_t nSpeed;
        int nModel;
        int32_t nAutoExit;
    };
    // "$" and "0x" both introduce hexadecimal, so "$100" is 256. Text without leading digits reads
    // as 0, while "96xy" keeps its leading 96. The -aexit switch follows the boolean rule but
    // stores 1 or 0 in a number, with -1 for an absent switch.
    const TCase aCases[] = {
        {"-speed=19200", 19200, 0, -1}, {"-speed=$100", 256, 0, -1}, {"-speed=0x10", 16, 0, -1},
        {"-speed=abc", 0, 0, -1},       {"-speed=96xy", 96, 0, -1},  {"-model=5", -1, 5, -1},
        {"-model=15", -1, 15, -1},      {"-model=abc", -1, 0, -1},   {"-aexit", -1, 0, 1},
        {"-aexit=0", -1, 0, 0},         {"-aexit=no", -1, 0, 1},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sArg.toStdString());
        const TAppCmdLineInfo info = Parse({c.sArg});
        EXPECT_EQ(info.m_nSpeed, c.nSpeed);
        EXPECT_EQ(static_cast<int>(info.m_nModel), c.nModel);
        EXPECT_EQ(info.m_nAutoExit, c.nAutoExit);
    }
    // Out of range: the model keeps its value.
    EXPECT_EQ(static_cast<int>(Parse({"-model=7", "-model=16", "-model=-1"}).m_nModel), 7);
}

TEST(AppCmdLineInfo, PortLists)
{
    // Comma, semicolon and blank all separate ports. An empty item between two separators is kept,
    // while the one after a trailing separator is dropped, as "a," shows below.
    EXPECT_EQ(Parse({"-ports=COM3,,COM4"}).m_aPorts, (QStringList{"COM3", "", "COM4"}));
    EXPECT_EQ(Parse({"-ports=/dev/ttyUSB0;10.0.0.5:1000 x"}).m_aPorts,
              (QStringList{"/dev/ttyUSB0", "10.0.0.5:1000", "x"}));
    EXPECT_EQ(Parse({"-ports=a,"}).m_aPorts, (QStringList{"a"}));
    EXPECT_TRUE(Parse({"-ports=a", "-ports="}).m_aPorts.isEmpty()); // each occurrence replaces
}

TEST(AppCmdLineInfo, ControllerIds)
{
    const uint32_t nSn = CtrId(0x0A, 1234, 0);
    const uint32_t nAddr = CtrId(0x12, -1, 5);
    const QString sSn = CtrIdToStr(nSn);
    const QString sAddr = CtrIdToStr(nAddr);
    // The upper-case row below depends on this lower-case prefix: it expects the changed text to
    // be rejected as an id.
    ASSERT_TRUE(sSn.startsWith('z'));
    ASSERT_TRUE(sAddr.startsWith('g'));

    struct TCase
    {
        QStringList aArgs;
        std::vector<uint32_t> aIds;
    };
    // Both ends of the 32-bit range are refused: 0 and 4294967295 are dropped, while 4294967294 is
    // accepted. A bad item is skipped without ending the list, so the first row yields three ids
    // from four items.
    const TCase aCases[] = {
        {{"-ctrs=12;" + sSn + "," + sAddr + " 0"}, {12, nSn, nAddr}},
        {{"-ctrs=4294967295"}, {}},
        {{"-ctrs=4294967294"}, {4294967294u}},
        {{"-ctrs=" + sSn.toUpper()}, {}}, // upper case: not compact text, not a number
        {{"-ctrs=zzz,abc,,-3"}, {}},
        {{"-ctrs=7,7", "-ctrs=8"}, {7, 7, 8}}, // duplicates kept, switches add up
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.aArgs.join(' ').toStdString());
        EXPECT_EQ(Parse(c.aArgs).m_aAutoCtrIds, c.aIds);
    }
}

TEST(AppCmdLineInfo, JoinedArgumentsSplitBackUnchanged)
{
    // Chosen for the hard cases of quoting: a blank, an empty argument, a quote inside a word, a
    // backslash that would end up before the closing quote, and two backslashes followed by a
    // quote.
    const QStringList aArgs{
        "-ctrs=12", "-p=/dev/ttyUSB0", "-i=/tmp/my settings.json", "", "a\"b", "-ccd=C:\\dir with blank\\", "x\\\\\"y",
        "plain"};
    QStringList aBack;
    ASSERT_TRUE(SplitCommandLine(JoinCmdLineArgs(aArgs), aBack));
    EXPECT_EQ(aBack, aArgs);

    TAppCmdLineInfo info;
    // The joined text has no program name in front, and its first item must still be read as a
    // switch.
    info.ParseCommandLine(JoinCmdLineArgs({"-ctrs=12", "-p=/dev/ttyUSB0"}));
    EXPECT_EQ(info.m_aAutoCtrIds, std::vector<uint32_t>{12});
    EXPECT_EQ(info.m_sPort, QStringLiteral("/dev/ttyUSB0"));
}

} // namespace
