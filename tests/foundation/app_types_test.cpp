#include "foundation/uAppTypes.h"
#include "foundation/uBKey.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

namespace {

TEST(CtrId, ShortAddressAndLongForms)
{
    const uint32_t nShort = MakeCtrId(0x25, 12345, 0);
    EXPECT_EQ(nShort, 0x00253039u);
    EXPECT_EQ(CtrIdToSn(nShort), 12345);
    EXPECT_EQ(CtrIdToAddr(nShort), -1);
    EXPECT_EQ(CtrIdToStr(nShort), QStringLiteral("z12345.25"));

    const uint32_t nAddr = MakeCtrId(0x25, -1, 3);
    EXPECT_EQ(nAddr, 0x0025FF03u);
    EXPECT_EQ(CtrIdToSn(nAddr), -1);
    EXPECT_EQ(CtrIdToAddr(nAddr), 3);
    EXPECT_EQ(CtrIdToStr(nAddr), QStringLiteral("g3.25"));

    const uint32_t nLong = MakeCtrId(0x99, 37012345, 0); // the model code argument is not used
    EXPECT_EQ(nLong >> 24, 37u);
    EXPECT_EQ(nLong & 0xFFFFFFu, 12345u);
    EXPECT_EQ(CtrIdToModelCode(nLong), 0x25);
    EXPECT_EQ(CtrIdToSn(nLong), 37012345);
    EXPECT_EQ(CtrIdToAddr(nLong), -1);
    EXPECT_EQ(CtrIdToStr(nLong), QStringLiteral("z37012345.25"));

    EXPECT_EQ(CtrIdToStr(MakeCtrId(0x0A, 5, 0)), QStringLiteral("z5.0a")); // lower-case hex
}

TEST(CtrId, SerialNumbersThatDoNotReadBackAreRefused)
{
    struct TCase
    {
        int32_t nSn;
        bool fOk;
    } cases[] = {
        {0, true},       {65279, true},   {65280, false},    {65534, false},     {65535, false},
        {999999, false}, {1000000, true}, {255999999, true}, {256000000, false}, {INT32_MAX, false},
    };
    for (const TCase& c : cases) {
        uint32_t nId = 0xDEADBEEF;
        EXPECT_EQ(TryMakeCtrId(0x25, c.nSn, 0, nId), c.fOk) << c.nSn;
        if (c.fOk) {
            EXPECT_EQ(CtrIdToSn(nId), c.nSn) << c.nSn;
            EXPECT_EQ(CtrIdToAddr(nId), -1) << c.nSn;
        } else {
            EXPECT_EQ(nId, 0xDEADBEEFu) << c.nSn;
            EXPECT_THROW(MakeCtrId(0x25, c.nSn, 0), EConvertError) << c.nSn;
        }
    }
}

TEST(CtrId, TextRoundTripsAndRejects)
{
    for (uint32_t nId : {MakeCtrId(0x25, 12345, 0), MakeCtrId(0x01, -1, 0), MakeCtrId(0xFF, -1, 255),
                         MakeCtrId(0x2A, 0, 0), MakeCtrId(0, 255999999, 0), MakeCtrId(0x11, 65279, 0)}) {
        uint32_t nRead = 0;
        ASSERT_TRUE(TryStrToCtrId(CtrIdToStr(nId), nRead)) << CtrIdToStr(nId).toStdString();
        EXPECT_EQ(nRead, nId) << CtrIdToStr(nId).toStdString();
    }
    uint32_t nId = 0;
    ASSERT_TRUE(TryStrToCtrId(QStringLiteral("G3.25"), nId));
    EXPECT_EQ(nId, 0x0025FF03u);
    ASSERT_TRUE(TryStrToCtrId(QStringLiteral("Z12345.2F"), nId));
    EXPECT_EQ(nId, 0x002F3039u);

    for (const char* psz :
         {"", "z12345", "a12.25", "z.25", "g256.25", "g-1.25", "z-5.25", "z70000.25", "z12.100", "z300000000.25"}) {
        nId = 0x12345678;
        EXPECT_FALSE(TryStrToCtrId(QString::fromLatin1(psz), nId)) << psz;
        EXPECT_EQ(nId, 0x12345678u) << psz;
    }
}

TEST(CtrId, UpgradeOldIds)
{
    EXPECT_EQ(UpgradeOldCtrId(0x2503), 0x0025FF03u);
    EXPECT_EQ(UpgradeOldCtrId(0x10000), 0x10000u);
    EXPECT_EQ(UpgradeOldCtrId(0x00253039), 0x00253039u);
}

TEST(CtrModels, CodesNamesAndLookups)
{
    EXPECT_EQ(CtrModelCodeToModel(0x25, 0x10000), TCtrModel::ctrmQ7tNet8k);
    EXPECT_EQ(CtrModelCodeToModel(0x25, 0x8000), TCtrModel::ctrmQ7tNet);
    EXPECT_EQ(CtrModelCodeToModel(0x11, 0), TCtrModel::ctrmOstrel6NfcWiFi);
    EXPECT_EQ(CtrModelCodeToModel(0x7A, 0), TCtrModel::ctrModelUndef);
    EXPECT_EQ(CtrModelToCode(TCtrModel::ctrmCpQ5EhK), 0x23);

    EXPECT_EQ(CtrModelToStr(TCtrModel::ctrmOstrel6Nfc), QStringLiteral("Ostrel-VI NFC Net 8k"));
    EXPECT_TRUE(CtrModelToStr(TCtrModel::ctrModelUndef).isEmpty());
    EXPECT_EQ(CtrModelToStrEx(TCtrModel::ctrModelUndef, 0x7a), QStringLiteral("[0x7A]"));

    EXPECT_EQ(CtrIdToDisplayName(MakeCtrId(0x7A, 12345, 0), 0), QStringLiteral("[0x7A] s/n:12345"));
    EXPECT_EQ(CtrIdToDisplayName(MakeCtrId(0x25, -1, 7), 0x10000), QStringLiteral("Q-7T Net 8k #7"));
    EXPECT_EQ(CtrIdModelToDisplayName(MakeCtrId(0x01, 0, 0), TCtrModel::ctrmPortan4000),
              QStringLiteral("Portan 4000 s/n:0"));

    TCtrModel m = TCtrModel::ctrmQ3;
    EXPECT_TRUE(TryStrToCtrModel(QStringLiteral("Q-7T Web"), m));
    EXPECT_EQ(m, TCtrModel::ctrmQ7tWeb);
    EXPECT_FALSE(TryStrToCtrModel(QStringLiteral("q-7t web"), m));
    EXPECT_EQ(m, TCtrModel::ctrModelUndef);
}

TEST(CvtModels, NamesAndLookups)
{
    EXPECT_EQ(CvtModelToStr(TCvtModel::CvtModelOstrel2WiFi), QStringLiteral("Ostrel-II EH K Wi-Fi"));
    EXPECT_TRUE(CvtModelToStr(TCvtModel::CvtModelUndef).isEmpty());
    for (int i = 1; i <= int(TCvtModel::CvtModelKorvo115); ++i) {
        TCvtModel m = TCvtModel::CvtModelUndef;
        ASSERT_TRUE(TryStrToCvtModel(CvtModelToStr(TCvtModel(i)), m)) << i;
        EXPECT_EQ(m, TCvtModel(i));
    }
    TCvtModel m = TCvtModel::CvtModelQ814;
    EXPECT_FALSE(TryStrToCvtModel(QStringLiteral("Q-814 "), m));
    EXPECT_EQ(m, TCvtModel::CvtModelUndef);

    EXPECT_EQ(GetCvtDisplayName(TCvtModel::CvtModelQ814, 1234, QStringLiteral("x")), QStringLiteral("Q-814 s/n:1234"));
    EXPECT_EQ(GetCvtDisplayName(TCvtModel::CvtModelUndef, -1, QStringLiteral("COM3")), QStringLiteral("COM3"));
    EXPECT_EQ(CvtModeToStr(TCvtMode::CvtModeAccept), QStringLiteral("Accept"));
    EXPECT_TRUE(CvtModeToStr(TCvtMode::CvtModeUndef).isEmpty());
}

TEST(AppTypesVocabulary, OtherDisplayNames)
{
    EXPECT_EQ(CtrModeToStr(TCtrMode::cmInactive), QStringLiteral("Inactive"));
    EXPECT_EQ(ConnectionStatusToStr(TConnectionStatus::csConnecting), QStringLiteral("Connecting..."));
    EXPECT_TRUE(ConnectionStatusToStr(TConnectionStatus::csUndef).isEmpty());
    EXPECT_EQ(PassPointTypeToStr(TPassPointType::pptTurnstile2), QStringLiteral("Turnstile"));
    EXPECT_TRUE(PassPointTypeToStr(TPassPointType::pptUndef).isEmpty());
    EXPECT_EQ(CtrFwTypeToStr(TCtrFwType::ctrfwExtended), QStringLiteral("Extended (ext)"));
    EXPECT_EQ(CvtFwTypeToStr(TCvtFwType::cvtfwFire), QStringLiteral("Fire protection (fire)"));
    EXPECT_EQ(KeyTypeToStr(TKeyType::ktMaster), QStringLiteral("Master"));
    EXPECT_EQ(PassageDirectionToStr(TPassageDirection::pdOut), QStringLiteral("Out"));
    EXPECT_EQ(AppEventTypeToStr(TAppEventType::aeCtrConnectRest),
              QStringLiteral("Communication with the controller is restored"));
    EXPECT_EQ(LogLevelToStr(TLogLevel::llVerbose), QStringLiteral("Verbose"));
    EXPECT_EQ(RdModelToStr(TRdModel::rmQ5MfCcid), QStringLiteral("Q-5 MF CCID"));
    EXPECT_EQ(CardTypeToStr(TCardType::cSMXMifare4K), QStringLiteral("Smart MX with MIFARE 4K"));

    TCtrMode mode = TCtrMode::cmNormal;
    EXPECT_TRUE(TryStrToCtrMode(QStringLiteral("Wait"), mode));
    EXPECT_EQ(mode, TCtrMode::cmWait);
    EXPECT_FALSE(TryStrToCtrMode(QString(), mode));
    EXPECT_FALSE(TryStrToCtrMode(QStringLiteral("wait"), mode));
}

TEST(AppTypesVocabulary, EventCodes)
{
    struct TCase
    {
        uint8_t nCode;
        TCtrEventType nType;
        const char* pszName;
    } cases[] = {
        {0, TCtrEventType::ceUnknown, "Unknown event"},
        {10, TCtrEventType::cePassage, "Passage was"},
        {11, TCtrEventType::ceUndef, ""},
        {22, TCtrEventType::ceKeyNumber, "Key number"},
        {25, TCtrEventType::ceModeState, "Switching controller mode"},
        {34, TCtrEventType::ceElectroState, "The state of \"Electrical Control\" has been changed"},
        {35, TCtrEventType::ceUndef, ""},
        {255, TCtrEventType::ceUndef, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(CtrEventCodeToType(c.nCode), c.nType) << int(c.nCode);
        EXPECT_EQ(CtrEventTypeToStr(c.nType), QString::fromLatin1(c.pszName)) << int(c.nCode);
    }
    EXPECT_EQ(int(TCtrEventType::ceKeyNumber), 31);
}

TEST(AppTypesVocabulary, OrdinalsOfStoredEnumerations)
{
    EXPECT_EQ(int(TPortType::ptCCID), 5);
    EXPECT_EQ(int(TCtrModel::ctrmQ7tNet8k), 23);
    EXPECT_EQ(int(TCvtModel::CvtModelKorvo115), 15);
    EXPECT_EQ(int(TCtrMode::cmWait), 4);
    EXPECT_EQ(int(TTaskActionType::tatDelay), 9);
    EXPECT_EQ(int(TEvLogParam::elpKeyDescription), 16);
    EXPECT_EQ(int(TCardType::cMifareProX), 21);
}

TEST(AppTypesVocabulary, SetsAndFlagsText)
{
    const TCtrFlags flags{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfX2, TCtrFlag::ctrfElectro};
    EXPECT_EQ(CtrFlagsToStr(flags), QStringLiteral("X2, Electro"));
    EXPECT_TRUE(CtrFlagsToStr(TCtrFlags{TCtrFlag::ctrfWiegand}).isEmpty());
    EXPECT_EQ(CtrFlagsToStr(IntToCtrFlags(0x3FFF)),
              QStringLiteral("X2, Join, Modes, DualZones, ExtAsk, APB, BigTime, AntiCovid, DualCard, Config, "
                             "EmergOpen, Electro"));
    EXPECT_EQ(CtrFlagsToInt(flags), 0x19u);
    EXPECT_EQ(CtrFlagsToInt(IntToCtrFlags(0xFFFFFFFF)), 0x3FFFu);
    EXPECT_EQ(CtrScanTypesToInt(IntToCtrScanTypes(0xFF)), 3u);
    EXPECT_EQ(HistoryFlagsToInt(IntToHistoryFlags(0xFFFF)), 0x3FFu);
}

TEST(AppTypesPortKinds, GuessFromName)
{
    struct TCase
    {
        const char* pszName;
        TPortType nType;
        TPortType nRdType;
    } cases[] = {
        {"", TPortType::ptPortUndef, TPortType::ptPortUndef},
        {"COM3", TPortType::ptComPort, TPortType::ptComPort},
        {"com12", TPortType::ptComPort, TPortType::ptComPort},
        {"/dev/ttyUSB0", TPortType::ptComPort, TPortType::ptComPort},
        {"\\\\.\\COM7", TPortType::ptComPort, TPortType::ptComPort},
        // The converter guess scans the name: blanks before the number and text before "COM" pass.
        {"com 4", TPortType::ptComPort, TPortType::ptCCID},
        {"Modem COM5", TPortType::ptComPort, TPortType::ptCCID},
        {"COM", TPortType::ptServer, TPortType::ptCCID},
        {"/dev/", TPortType::ptServer, TPortType::ptCCID},
        {"a.company.com:1000", TPortType::ptServer, TPortType::ptCCID},
        {"telecom.example.net:4001", TPortType::ptServer, TPortType::ptCCID},
        {"192.168.0.5:1000", TPortType::ptServer, TPortType::ptPortUndef},
        {"123@4000", TPortType::ptClient, TPortType::ptPortUndef},
        {"123@proxyhost:25001", TPortType::ptProxy, TPortType::ptPortUndef},
        // The scan stops at the first dot of a dotted host, after two numbers: guessed a client.
        {"123@192.168.0.1:25001", TPortType::ptClient, TPortType::ptPortUndef},
        {"123:1F@proxyhost", TPortType::ptProxy, TPortType::ptPortUndef},
        {"12@", TPortType::ptProxy, TPortType::ptPortUndef},
        {"sn@4000", TPortType::ptProxy, TPortType::ptCCID},
        {"ACS ACR122U PICC Interface 00 00", TPortType::ptServer, TPortType::ptCCID},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PortNameToPortType(QString::fromLatin1(c.pszName)), c.nType) << c.pszName;
        EXPECT_EQ(RdPortNameToPortType(QString::fromLatin1(c.pszName)), c.nRdType) << c.pszName;
    }
}

TEST(AppTypesRecords, RdInfoClear)
{
    TRdInfo info;
    info.m_nDbRecId = 5;
    info.m_sPortName = QStringLiteral("COM1");
    info.m_nSn = 77;
    info.m_fMark = true;
    info.Clear();
    EXPECT_EQ(info.m_nDbRecId, 0);
    EXPECT_TRUE(info.m_sPortName.isEmpty());
    EXPECT_EQ(info.m_nSn, -1);
    EXPECT_EQ(info.m_nPortType, TPortType::ptPortUndef);
    EXPECT_FALSE(info.m_fMark);
}

} // namespace
