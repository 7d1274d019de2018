/*
 * Checks the functions that tell apart, split and format port names: COM ports, servers as
 * host:port, clients as serial@port and proxies as serial[:key]@host[:port]. Most tests run a
 * table of names through one parser, which returns a bool and fills reference arguments. Those
 * arguments start at values the rows do not expect wherever a write, or its absence, has to show.
 * The formatting functions are checked for the same layouts, and the last test covers small
 * helpers for converter ids, titles, file extensions and list comparison.
 */
#include "model/uDbTypesPortNames.h"

#include <gtest/gtest.h>

namespace {

// The kind comes from the form of the name alone. A bare "COM" has no number and counts as a
// server. "123@" is a proxy here although TryParseClientPortName accepts it and
// TryParseProxyPortName does not, so the kind does not tell which parser will succeed.
TEST(PortNames, KindOfName)
{
    struct TCase
    {
        const char* pszName;
        TPortType nType;
    } cases[] = {
        {"", TPortType::ptPortUndef},
        {"COM3", TPortType::ptComPort},
        {"com3", TPortType::ptComPort},
        {"\\\\.\\COM10", TPortType::ptComPort},
        {"/dev/ttyUSB0", TPortType::ptComPort},
        {"/dev/ttyS1", TPortType::ptComPort},
        // Host names that merely contain "com" are servers.
        {"a.company.com:1000", TPortType::ptServer},
        {"telecom", TPortType::ptServer},
        {"COM", TPortType::ptServer},
        {"192.168.1.10:1000", TPortType::ptServer},
        {"123@4000", TPortType::ptClient},
        {"123@", TPortType::ptProxy},
        {"123@proxyhost:25002", TPortType::ptProxy},
        {"123:ABCD@proxyhost", TPortType::ptProxy},
        {"123@10.0.0.1:25001", TPortType::ptProxy},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetPortTypeByName(QString::fromLatin1(c.pszName)), c.nType) << c.pszName;
}

// The name must be COM plus digits, with only the device prefix allowed before it: trailing
// letters, a sign or a leading letter fail. A /dev name is a COM port by kind but has no number
// here.
TEST(PortNames, ComPortNumbers)
{
    struct TCase
    {
        const char* pszName;
        bool fOk;
        int32_t nNumber;
    } cases[] = {
        {"COM3", true, 3},   {"com3", true, 3},     {"\\\\.\\COM10", true, 10},   {"COM", false, 0},
        {"COM3x", false, 0}, {"COM-1", false, 0},   {"XCOM3", false, 0},          {"/dev/ttyUSB0", false, 0},
        {"", false, 0},      {"\\\\.\\", false, 0}, {"COM99999999999", false, 0},
    };
    for (const TCase& c : cases) {
        // -5 is no row's number, so it shows that a failing call leaves the output alone. That
        // includes "COM99999999999", whose number does not fit int32_t.
        int32_t n = -5;
        EXPECT_EQ(TryGetComPortNumber(QString::fromLatin1(c.pszName), n), c.fOk) << c.pszName;
        EXPECT_EQ(n, c.fOk ? c.nNumber : -5) << c.pszName;
    }
}

// A missing port means 1000, but a colon with nothing after it is an error. The split is at the
// last colon, so "a:b:7" gives host "a:b" and port 7. 65535 is the highest port taken; 65536 fails
// rather than wrapping to 0.
TEST(PortNames, ServerNames)
{
    struct TCase
    {
        const char* pszName;
        bool fOk;
        const char* pszHost;
        uint16_t nPort;
    } cases[] = {
        {"host:1001", true, "host", 1001}, {"host", true, "host", 1000},
        {"host:", false, "", 0},           {"host:65535", true, "host", 65535},
        {"host:65536", false, "", 0},      {"host:-1", false, "", 0},
        {"host:12a", false, "", 0},        {"a:b:7", true, "a:b", 7},
        {":1000", false, "", 0},           {"", false, "", 0},
    };
    for (const TCase& c : cases) {
        QString sHost = QStringLiteral("keep");
        // 9 is in no row, so the 1000 for plain "host" must come from the parser. Host and port
        // are compared only on success.
        uint16_t nPort = 9;
        EXPECT_EQ(TryParseServerPortName(QString::fromLatin1(c.pszName), sHost, nPort), c.fOk) << c.pszName;
        if (c.fOk) {
            EXPECT_EQ(sHost, QString::fromLatin1(c.pszHost)) << c.pszName;
            EXPECT_EQ(nPort, c.nPort) << c.pszName;
        }
    }
    EXPECT_EQ(FormatServerPortName(QStringLiteral("10.0.0.2"), 1000), QStringLiteral("10.0.0.2:1000"));
}

TEST(PortNames, ClientNames)
{
    int32_t nSn = 0;
    uint16_t nPort = 7;
    ASSERT_TRUE(TryParseClientPortName(QStringLiteral("123@4000"), nSn, nPort));
    EXPECT_EQ(nSn, 123);
    EXPECT_EQ(nPort, 4000);
    // The first call wrote 4000, so the port is set back to 7 to show whether the next call
    // touches it.
    nPort = 7;
    ASSERT_TRUE(TryParseClientPortName(QStringLiteral("123@"), nSn, nPort));
    EXPECT_EQ(nSn, 123);
    EXPECT_EQ(nPort, 7); // left as the caller set it
    EXPECT_FALSE(TryParseClientPortName(QStringLiteral("@4000"), nSn, nPort));
    EXPECT_FALSE(TryParseClientPortName(QStringLiteral("123@70000"), nSn, nPort));
    EXPECT_EQ(FormatClientPortName(123, 4000), QStringLiteral("123@4000"));
}

// A missing or empty port gives 25001, unlike a server name, where "host:" fails. A key after the
// serial number is skipped, and the host must not be empty.
TEST(PortNames, ProxyNames)
{
    struct TCase
    {
        const char* pszName;
        bool fOk;
        int32_t nSn;
        const char* pszHost;
        uint16_t nPort;
    } cases[] = {
        {"123@proxyhost:25002", true, 123, "proxyhost", 25002},
        {"123:ABCD@proxyhost", true, 123, "proxyhost", 25001},
        {"123@proxy", true, 123, "proxy", 25001},
        {"123@proxy:", true, 123, "proxy", 25001},
        {"@proxy:1", true, -9, "proxy", 1},        // no serial number: left as set
        {"proxyhost:5", true, -9, "proxyhost", 5}, // no "@": serial number not touched
        {"12x@proxy", false, 0, "", 0},
        {"123@", false, 0, "", 0},
        {"123@:25001", false, 0, "", 0},
        {"123@proxy:99999", false, 0, "", 0},
    };
    for (const TCase& c : cases) {
        // -9 shows when the serial number is not written: a name without one still parses, so a
        // caller has to set its own default first.
        int32_t nSn = -9;
        QString sHost;
        uint16_t nPort = 0;
        EXPECT_EQ(TryParseProxyPortName(QString::fromLatin1(c.pszName), nSn, sHost, nPort), c.fOk) << c.pszName;
        if (c.fOk) {
            EXPECT_EQ(nSn, c.nSn) << c.pszName;
            EXPECT_EQ(sHost, QString::fromLatin1(c.pszHost)) << c.pszName;
            EXPECT_EQ(nPort, c.nPort) << c.pszName;
        }
    }
    EXPECT_EQ(FormatProxyPortName(123, QStringLiteral("proxyhost"), 25001), QStringLiteral("123@proxyhost:25001"));
}

// The key is hexadecimal and stands between ":" and "@": 1F is 31, and 16 digits are the most that
// is taken. A name with a valid serial number but a bad key fails, yet still returns the name
// without the key.
TEST(PortNames, AuthorisationKey)
{
    struct TCase
    {
        const char* pszName;
        bool fOk;
        int64_t nKey;
        const char* pszNameOut; // nullptr: not set
    } cases[] = {
        {"123:1F@proxyhost:25001", true, 31, "123@proxyhost:25001"},
        {"123@proxyhost", true, -1, "123@proxyhost"},
        {"123:@proxyhost", false, -1, "123@proxyhost"},
        {"123:xyz@proxyhost", false, -1, "123@proxyhost"},
        {"123:00000000000000001@h", false, -1, "123@h"}, // 17 digits
        {"123:FFFFFFFFFFFFFFFF@h", false, -1, "123@h"},  // would read as "no key"
        {"123:7FFFFFFFFFFFFFFF@h", true, INT64_MAX, "123@h"},
        {"123:abcdef@h:1", true, 0xABCDEF, "123@h:1"},
        {"@proxyhost", false, -1, nullptr},
        {"abc@proxyhost", false, -1, "abc@proxyhost"},
        {":1F@proxyhost", false, -1, nullptr},
        {"x1:1F@proxyhost", false, -1, nullptr},
        {"proxyhost", false, -1, nullptr},
    };
    for (const TCase& c : cases) {
        QString sOut = QStringLiteral("unset");
        // No row expects 77, so the key is shown to be written by every call, with -1 on each
        // failure. The name, by contrast, stays "unset" where pszNameOut is null.
        int64_t nKey = 77;
        EXPECT_EQ(ExtractPortAuthKey(QString::fromLatin1(c.pszName), sOut, nKey), c.fOk) << c.pszName;
        EXPECT_EQ(nKey, c.nKey) << c.pszName;
        EXPECT_EQ(sOut, c.pszNameOut ? QString::fromLatin1(c.pszNameOut) : QStringLiteral("unset")) << c.pszName;
    }
}

TEST(PortNames, ConverterIdsTitlesAndExtensions)
{
    // The model number goes into the upper 32 bits and the serial number into the lower 32.
    EXPECT_EQ(MakeCvtId(TCvtModel::CvtModelQ814IP, 12345), (uint64_t(4) << 32) | 12345u);
    // A negative serial number must not spread its sign into the model half: -1 fills only the
    // lower 32 bits and leaves 15 above them.
    EXPECT_EQ(MakeCvtId(TCvtModel::CvtModelKorvo115, -1), 0x0000000FFFFFFFFFull);
    EXPECT_EQ(MakeCvtId(TCvtModel::CvtModelUndef, 0), 0u);

    // The port index passed in counts from 0, the title from 1.
    EXPECT_EQ(FormatPortNumTitle(0, QStringLiteral("COM3")), QStringLiteral("Port #1 (COM3)"));

    EXPECT_EQ(GetCtrCfgFileExt(TCtrModel::ctrmQ7tNet), QStringLiteral(".q7n"));
    EXPECT_EQ(GetCtrCfgFileExt(TCtrModel::ctrmQ7tWeb), QStringLiteral(".q7w"));
    EXPECT_EQ(GetCtrCfgFileExt(TCtrModel::ctrmOstrel2WiFi), QStringLiteral(".o2w"));
    EXPECT_EQ(GetCtrCfgFileExt(TCtrModel::ctrmQ7tNet8k), QStringLiteral(".ini"));

    EXPECT_TRUE(SameIntArrays(QList<int32_t>{}, QList<int32_t>{}));
    EXPECT_FALSE(SameIntArrays(QList<int32_t>{}, QList<int32_t>{1}));
    EXPECT_TRUE(SameIntArrays(QList<int32_t>{1, 2}, QList<int32_t>{1, 2}));
    // Order counts: the same numbers in another order are a different array.
    EXPECT_FALSE(SameIntArrays(QList<int32_t>{1, 2}, QList<int32_t>{2, 1}));
}

} // namespace
