// The settings file as a whole: every area written and read back, the text other JSON readers take,
// the version gates, secrets in the secret store or scrambled in the file, and the file itself
// (owner-only, unreadable files kept aside, errors).

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "platform/uSecretStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A secret store in memory that can be switched off.
class TFakeSecretStore : public ISecretStore
{
public:
    bool m_fAvailable = true;
    std::map<QString, QString> m_oValues;
    int m_nCalls = 0;

    bool IsAvailable() override { return m_fAvailable; }
    TSecretResult Read(const QString& AKey, QString& AValue) override
    {
        ++m_nCalls;
        if (!m_fAvailable)
            return TSecretResult::srUnavailable;
        auto it = m_oValues.find(AKey);
        if (it == m_oValues.end())
            return TSecretResult::srNotFound;
        AValue = it->second;
        return TSecretResult::srOk;
    }
    TSecretResult Write(const QString& AKey, const QString& AValue) override
    {
        ++m_nCalls;
        if (!m_fAvailable)
            return TSecretResult::srUnavailable;
        m_oValues[AKey] = AValue;
        return TSecretResult::srOk;
    }
    TSecretResult Remove(const QString& AKey) override
    {
        ++m_nCalls;
        if (!m_fAvailable)
            return TSecretResult::srUnavailable;
        m_oValues.erase(AKey);
        return TSecretResult::srOk;
    }
};

// Every saved field away from its default.
void FillNonDefaults(TAppSettingsFields& s)
{
    s.m_nLoadParams = THistoryFlags::FromBits(0x3FF);
    s.m_nSaveParams = THistoryFlags::FromBits(0x3FF);
    s.m_fDlgRelativePos = true;
    s.m_fCommonCtrCP = true;
    s.m_fCommonFacCP = true;
    s.m_fSaveConnectDate = true;
    s.m_fTablesCollapse = false;
    s.m_sDocDir = QStringLiteral("D:\\Docs\tTab \"quoted\"\nline");
    s.m_fSingleInstance = false;
    s.m_fCmdInBkgnd = true;
    s.m_fPrettyJson = true;
    s.m_nAutoExitSec = 9;
    s.m_fDebugLog = true;
    s.m_nDLogLevel = TLogLevel::llVerbose;
    s.m_nDLogComponents = {TLogComponent::lcCvt, TLogComponent::lcDeskRd};
    s.m_nDLogMaxSize = 12;
    s.m_fDLogClear = false;
    s.m_sBackupDir = QStringLiteral("Bak");
    s.m_nBakStorMode = TBackupStorageMode::bsmMax;
    s.m_nBakStorDuration = 30;
    s.m_nBakStorMax = 3;
    s.m_fUpdAutoCheck = false;
    s.m_fUpdBeta = true;
    s.m_fUpdShowDetails = true;
    s.m_nUpdNewVersion = 0x01020304;
    s.m_nUpdIgnoreVersion = 0x0501;
    s.m_dtUpdRemindDate = 45000.5;
    s.m_dtUpdCheckDate = 20000.25; // before 1970: a negative number of seconds
    s.m_nUpdAutoPeriod = 7;
    s.m_sEMailFrom = QStringLiteral("a@b.c");
    s.m_sEMailTo = QStringLiteral("d@e.f");
    s.m_sEMailSmtpServer = QStringLiteral("mail.local");
    s.m_nEMailSmtpPort = 587;
    s.m_nEMailSslMode = TEMailSSLMode::emsStartTLS;
    s.m_fEMailAuth = true;
    s.m_sEMailLogin = QStringLiteral("login");
    s.m_sEMailPassword = QStringLiteral("pa\u00e9ss");
    s.m_sTgToken = QStringLiteral("123:ABC");
    s.m_sTgTo = QStringLiteral("42,43");
    s.m_nPopupScreen = 1;
    s.m_nPopupPlace = TPopupPlacement::ppTopLeft;
    s.m_nPopupTimeout = 11;
    s.m_nPopupWidth = 400;
    s.m_nPopupHeight = 90;
    s.m_nPopupMax = 2;
    s.m_fPopupNoFullscr = false;

    s.m_nLanguage = 1049;
    s.m_nShowBars = {TShowBarFlag::sbfMainMenu};
    s.m_fShowCommentHint = false;
    s.m_fBetterComments = false;
    s.m_fShowPhotoHint = false;
    s.m_fClockTwoCircles = true;
    s.m_nConfirms = {TConfirmFlag::cfAppExit, TConfirmFlag::cfReplaceItem};
    s.m_sKeyViewFmt = QStringLiteral("Em-Marine");
    s.m_sKeyEditFmt = QStringLiteral("Decimal");
    s.m_nKeyNumFlags = {TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode2};
    s.m_fTrayMinimize = true;
    s.m_fTrayIconAlways = true;
    for (int i = 0; i < SavePosWinCount; ++i) {
        s.m_aWinPos[i] = QPoint(10 + i, -20 - i);
        s.m_aWinSize[i] = QSize(300 + i, 200 + i);
    }
    s.m_aWinState[0] = {TWinStateFlag::wsfMinimazed, TWinStateFlag::wsfMaximized};
    s.m_fSnapToEdges = true;
    for (int id = 1; id <= MyToolbarCount; ++id) {
        TMyToolbarSettings& tb = s.m_aToolBars[static_cast<TMyToolbarId>(id)];
        tb.SetVisible(!tb.GetVisible());
        tb.SetBigIcons(!tb.GetBigIcons());
        tb.SetShowCaptions(!tb.GetShowCaptions());
        tb.SetBottom(!tb.GetBottom());
        for (TMyTool& t : tb.m_aItems) {
            t.m_nType = static_cast<TMyToolType>((Ord(t.m_nType) + 5) % MyToolTypeCount);
            t.SetTextButton(!t.GetTextButton());
            t.SetDropDown(!t.GetDropDown());
        }
        tb.m_nSearchPanMin = static_cast<int16_t>(tb.m_nSearchPanMin + 7);
        tb.m_nSearchPanMax = static_cast<int16_t>(-5 - id);
    }
    s.m_fShowToolbarHint = false;
    s.m_fHintShortCuts = false;
    for (int id = 1; id <= MyTableCount; ++id) {
        std::vector<TLvColState>& cols = s.m_aTables[static_cast<TMyTableId>(id)].m_aColumns;
        for (size_t i = 0; i < cols.size(); ++i) {
            TLvColState& c = cols[i];
            c.m_nWidth += 13;
            c.m_nIndex = static_cast<int32_t>(cols.size() - 1 - i) + 100;
            c.m_nAlign = c.m_nAlign == TAlignment::taCenter ? TAlignment::taLeftJustify : TAlignment::taCenter;
            c.SetVisible(!c.GetVisible());
            c.SetAutoSize(!c.GetAutoSize());
            c.m_nMinWidth = static_cast<int16_t>(c.m_nMinWidth + 3);
            c.m_nMaxWidth = static_cast<int16_t>(c.m_nMaxWidth + 5);
        }
    }
    s.m_fNoSortHeader = true;
    s.m_fEditableCells = false;
    s.m_nWebCamFileFilter = 2;
    s.m_nWebCamScaling = TPhotoScaling::psWindowToFitImage;
    s.m_nAppMsgsMax = 64;
    s.m_nAmpHeight = 150;
    s.m_fAmpCollapsed = false;
    s.m_fAmpAutoHide = true;
    s.m_fAmpPopupMode = true;
    s.m_nTabMinWidth = 50;
    s.m_nTabMaxWidth = 250;
    s.m_fStretchTabs = false;
    s.m_nTabShowClose = TSmartTabShowClose::stscShowMouseOver;
    s.m_fTabRecentUse = false;
    s.m_nDevSort = -3;
    s.m_dConnPanRatio = 37.25;
    s.m_nCtrTableState = TCtrTableState::ctsMaximized;
    s.m_nDevFilterFlags = TDevFilterFlags::FromBits(0x1A6);
    s.m_nCtrSort = 4;
    s.m_nCtrFilterFlags = TCtrFilterFlags::FromBits(0x1B);
    s.m_nNewTriggerType = TTaskTriggerType::tttDateTime;
    s.m_nNewActionType = TTaskActionType::tatDelay;
    s.m_nNewNotifType = TNotificationType::ntBalloonTip;
    s.m_nTgFormat = TTgTextFormat::ttfHTML;
    s.m_fTgSilent = true;
    s.m_fTgNoPreview = true;
    s.m_nTaskSort = -2;
    s.m_nTaskPLWidth = 170;
    s.m_nTaskFiltFlags = {TTaskFilterFlag::tffEnabled, TTaskFilterFlag::tffShowDisabled};
    s.m_nPortType = TPortType::ptProxy;
    s.m_sPortName = QStringLiteral("123@host:25001");
    s.m_nCvtAuthKey = static_cast<int64_t>(0x89ABCDEF12345678ull);
    s.m_nCvtModel = TCvtModel::CvtModelKorvo115;
    s.m_nPortSpeed = 19200;
    s.m_fCvtAlwaysPresent = false;
    s.m_fCvtNormal = true;
    s.m_fAddCvtConnectNow = false;
    s.m_fShowAuthKey = true;
    s.m_fQSCaseSensitive = true;
    s.m_fQSRegEx = true;
    s.m_fCtrPLCollapsed = true;
    s.m_fCtrPLBigIcons = false;
    s.m_nCtrCurrPage = 8;
    s.m_nCtrKeyExportKind = TCtrKeyExportKind::ckeJsonFile;
    s.m_sCtrKeyExportPath = QStringLiteral("/x/keys.csv");
    s.m_nCtrKeyImportKind = TCtrKeyImportKind::ckiBV28;
    s.m_sCtrKeyImportPath = QStringLiteral("/x/in.csv");
    s.m_fFacPLCollapsed = true;
    s.m_fFacPLBigIcons = false;
    s.m_nFacCurrPage = 5;
    s.m_nLastFacId = 0x123456789AB;
    s.m_nFacKeyExportKind = TFacKeyExportKind::fkeJsonFile;
    s.m_sFacKeyExportPath = QStringLiteral("/y/out.ods");
    s.m_nFacKeyImportKind = TFacKeyImportKind::fkiJsonFile;
    s.m_sFacKeyImportPath = QStringLiteral("/y/in.json");
    s.m_nSAdvColWidth = 222;
    s.m_nSAdvArrange = TPropertyArrangement::paByName;
    s.m_aSAdvColls = {3, 65535};
    s.m_fIEVDlgShowList = true;
    s.m_fIEVDlgColWidth = 99;
    s.m_aIEVDlgColls = {7};
    s.m_fIMVDlgShowList = true;
    s.m_fIMVDlgColWidth = 88;
    s.m_aIMVDlgColls = {1, 2, 3};
    TAppTheme& theme = *s.m_oThemes.at(0);
    const TFontStyles allStyles = {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline,
                                   TFontStyle::fsStrikeOut};
    theme.m_aBCTags = {TBetterCommentTag{QStringLiteral("TODO"), 0x0000FF, 0x00FFFF, allStyles},
                       TBetterCommentTag{QStringLiteral("\\"), 0x10, 0x123456, allStyles}};
    theme.m_oFonts = {{TAppFontElementId::afeDialogs, TAppThemeFont{QStringLiteral("DejaVu Sans"), 11}},
                      {TAppFontElementId::afeTableFacARs, TAppThemeFont{QString(), 14}}};

    s.m_aExtTools = {TExternalTool{QStringLiteral("Tool A"), QStringLiteral("/bin/a"), QStringLiteral("-x"),
                                   QStringLiteral("/tmp"), true},
                     TExternalTool{QStringLiteral("Tool B"), QStringLiteral("b"), QString(), QString(), false}};
    for (TMyShortcut& sc : s.m_rShortcuts.a)
        sc = TMyShortcut{static_cast<uint16_t>(sc.m_nHK ^ 0x8001), !sc.m_fGlobal};
    s.m_chCsvSep = QLatin1Char(';');
    s.m_fCsvUtf8 = true;
    s.m_sDeskReader = QStringLiteral("/dev/ttyUSB3");
    s.m_nRdPortType = TPortType::ptPortUndef;
    s.m_fZI100Mod = false;
    s.m_nScanReaders = {TReaderType::rCcidReader};
    s.m_nReaderMode = TReaderMode::rmUpdate;
    s.m_nKeySource = TKeySourceType::ksCtrReader;
    s.m_sPhotoDir = QStringLiteral("Pics");
    s.m_fPVAutoShow = true;
    s.m_fPvAutoHide = true;
    s.m_nPvHideTO = 3000;
    s.m_fPvShowPhoto = false;
    s.m_fPVTblHeader = true;
    // Reversed order; every display position shows the opposite of what it shows by default.
    s.m_nPVTblHidePars = {TPVTblParam::pvtpTime,   TPVTblParam::pvtpEvent,  TPVTblParam::pvtpPhoto,
                          TPVTblParam::pvtpDirect, TPVTblParam::pvtpAccess, TPVTblParam::pvtpController};
    s.m_aPVTblParsOrder = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    s.m_aPVPanels[0] = TPVPanelSettings{0x8000000000000001ull, 2};
    s.m_sWebCam = QStringLiteral("/dev/video1");
    s.m_nWebcamMode = 3;
    s.m_nMaxEvMonRows = 99;
    s.m_fCvtSearchOn = false;
    s.m_nCvtSearchTypes = {};
    s.m_aListenItems = {TListenItem{false, 1}, TListenItem{true, 65534}};
    s.m_fForwardPorts = true;
    s.m_nUdpScanPeriod = 7000;
    s.m_nUdpRequestTO = 900;
    s.m_nUdpTries = 4;
    s.m_aExcludeCom = {QStringLiteral("/dev/ttyS0"), QStringLiteral("COM7")};
    s.m_fCvtRestoreConnect = false;
    s.m_nCvtStopBits = 1;
    s.m_fCvtUpdateFW = true;
    s.m_nCvtConnectTO = 1000;
    s.m_nCvtRequestTO = 800;
    s.m_nCvtRequestTries = 5;
    s.m_nCvtCheckPeriod = 250;
    s.m_nCtrScanPeriod = 4000;
    s.m_fReassignAddrs = false;
    s.m_fReassignAddr1 = true;
    s.m_fNoCtrScanWhileOpen = true;
    s.m_nCtrScanTO = 600;
    s.m_nCtrScanTries = 2;
    s.m_nCtrScanTries2 = 6;
    s.m_fExCtrScan = true;
    s.m_nScanRangeTO = 70;
    s.m_fCtrRestoreConnect = true;
    s.m_fCtrUpdateFW = true;
    s.m_fAutoExit = true;
    s.m_fAdvCheckAtWrite = true;
    s.m_fFixEventPtrs = true;
    s.m_nRtcAskPeriod = 1500;
    s.m_nExtAskPeriod = -1;
    s.m_nCtrRACParams = {TCtrParamKind::ctrpInfoLines, TCtrParamKind::ctrpCvd19Maxs};
    s.m_nAutoWriteCtr = {TCtrParamKind::ctrpEC, TCtrParamKind::ctrpFire};
    s.m_nSyncClockSec = 5;
    s.m_aNotCvtPorts = {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyS1")};
    s.m_fCtrEventFilter = true;
    s.m_nCtrEventMask = 0x00FF00FF00FF00FFull;
    s.m_fEvLogFullShare = true;
    s.m_sEvLogDir = QStringLiteral("/var/log/ev");
    s.m_nEvLogSplit = TEvLogSplitMode::elsByMonth;
    s.m_nEvLogMin = 100;
    s.m_sEvLogKeyFmt = QStringLiteral("Em-Marine");
    s.m_nEvLogSValues = TEvLogParams::FromBits(0xFFC); // with the order reversed: the opposite of every position
    std::reverse(s.m_aEvLogOrder.begin(), s.m_aEvLogOrder.end());
}

// Every leaf of a document as path -> value.
void Leaves(const TJSONValue& v, const std::string& path, std::map<std::string, TJSONValue>& out)
{
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            Leaves(it.value(), path + "." + it.key(), out);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i)
            Leaves(v[i], path + "[" + std::to_string(i) + "]", out);
    } else {
        out[path] = v;
    }
}

class AppSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        SetSecretStore(&m_oStore);
    }
    void TearDown() override { SetSecretStore(nullptr); }

    QString Path(const QString& AName) const { return m_oDir.filePath(AName); }
    static QByteArray ReadAll(const QString& AFile)
    {
        QFile f(AFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteAll(const QString& AFile, const QByteArray& AData)
    {
        QFile f(AFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AData);
    }
    // The saved fields as one document (secrets in the clear key-less form, for comparison).
    static TJSONValue Doc(const TAppSettingsFields& s)
    {
        return AppSettingsToJson(s, TSettingsSecretsOut{true, QString()});
    }

    QTemporaryDir m_oDir;
    TFakeSecretStore m_oStore;
};

TEST_F(AppSettingsFile, EveryFieldOfEveryAreaComesBackAsWritten)
{
    TAppSettings defaults(false);
    TAppSettings written(false);
    FillNonDefaults(written);

    // The filled settings differ from the defaults in every value the file holds, so a key that is
    // written but not read would show below.
    std::map<std::string, TJSONValue> leavesDef, leavesNew;
    Leaves(Doc(defaults), "", leavesDef);
    Leaves(Doc(written), "", leavesNew);
    for (const auto& [path, value] : leavesNew) {
        // The frame, the ids of list elements, the theme's name (themes are found by it) and the key
        // of the scrambled secrets (random for every file).
        if (path.starts_with(".info.") || path.ends_with(".id") || path == ".ui.themes[0].name" ||
            path == ".main.secretKey")
            continue;
        auto it = leavesDef.find(path);
        if (it != leavesDef.end()) {
            EXPECT_NE(it->second, value) << path << " keeps its default in the test settings";
        }
    }

    for (bool fStore : {true, false}) {
        SCOPED_TRACE(fStore ? "secret store answers" : "no secret store");
        m_oStore.m_fAvailable = fStore;
        written.SetFileName(Path(QStringLiteral("sub/dir/Brelvapp.json")));
        SaveAppSettings(written);
        TAppSettings read(false);
        read.SetFileName(written.FileName());
        LoadAppSettings(read);
        EXPECT_EQ(Doc(read), Doc(written));
        EXPECT_EQ(read.m_sEMailPassword, written.m_sEMailPassword);
        EXPECT_EQ(read.m_sTgToken, written.m_sTgToken);
        EXPECT_EQ(static_cast<uint64_t>(read.m_nCvtAuthKey), 0x89ABCDEF12345678ull);
        EXPECT_FALSE(read.Modified());
    }
}

TEST_F(AppSettingsFile, WrittenTextIsValidJsonForOtherReadersPrettyOrCompact)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    TAppSettings s(false);
    FillNonDefaults(s);
    s.m_sEMailLogin = QStringLiteral("ctl\x01\x1f end");
    for (bool fPretty : {false, true}) {
        s.m_fPrettyJson = fPretty;
        s.SetFileName(Path(fPretty ? QStringLiteral("pretty.json") : QStringLiteral("compact.json")));
        SaveAppSettings(s);
        QProcess p;
        p.start(python, {QStringLiteral("-m"), QStringLiteral("json.tool"), s.FileName()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        TAppSettings back(false);
        back.SetFileName(s.FileName());
        LoadAppSettings(back);
        EXPECT_EQ(back.m_sEMailLogin, s.m_sEMailLogin);
        EXPECT_EQ(back.m_sDocDir, s.m_sDocDir);
    }
    const QByteArray pretty = ReadAll(Path(QStringLiteral("pretty.json")));
    EXPECT_TRUE(
        pretty.startsWith("{\r\n  \"info\": {\r\n    \"name\": \"Brelvapp\",\r\n    \"version\": \"1.13\"\r\n  }"));
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("compact.json")))
                    .startsWith(R"({"info":{"name":"Brelvapp","version":"1.13"},"history":{)"));
}

TEST_F(AppSettingsFile, RootMembersInTheFileOrder)
{
    TAppSettings s(false);
    const TJSONValue doc = Doc(s);
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = {"info",          "history",
                                               "main",          "debugLog",
                                               "Backup",        "checkForUpdates",
                                               "email",         "telegram",
                                               "popupMsg",      "ui",
                                               "externalTools", "hotkeys",
                                               "csv",           "deskReader",
                                               "readerMode",    "photoVerification",
                                               "webCam",        "eventMonitor",
                                               "converter",     "controller",
                                               "notCvtPorts",   "events",
                                               "eventLog"};
    EXPECT_EQ(keys, expected);
}

// Version gates: which documents are read at all, and what the old ones lose.
TEST_F(AppSettingsFile, DocumentsReadByNameAndVersion)
{
    struct TCase
    {
        const char* m_pInfo;
        bool m_fRead;
        bool m_fButtonsAndHotkeys;
    };
    const TCase cases[] = {
        {R"({"name":"Brelvapp","version":"1.13"})", true, true},
        {R"({"name":"Brelvapp","version":"1.13.9"})", true, true},
        {R"({"name":"Brelvapp","version":"1.12"})", true, true},
        {R"({"name":"Brelvapp","version":"1.11"})", true, false},
        {R"({"name":"Brelvapp","version":"not a version"})", true, false},
        {R"({"name":"Brelvapp"})", true, false},
        {R"({"name":"Brelvapp","version":"1.14"})", false, false},
        {R"({"name":"Brelvapp","version":"2.0"})", false, false},
        {R"({"name":"brelvapp","version":"1.13"})", false, false},
        {R"({"version":"1.13"})", false, false},
        {R"("Brelvapp")", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_pInfo);
        const QByteArray text = QByteArray(R"({"info":)") + c.m_pInfo +
                                R"(,"main":{"autoExitSec":77},
            "ui":{"toolbars":[{"id":1,"buttons":[{"id":3}]}]},
            "hotkeys":{"hotkeys":[{"id":1,"hotkey":65,"global":true}]}})";
        WriteAll(Path(QStringLiteral("v.json")), text);
        TAppSettings s(false);
        s.SetModifiedFlag(true);
        s.SetFileName(Path(QStringLiteral("v.json")));
        LoadAppSettings(s);
        EXPECT_FALSE(s.Modified());
        EXPECT_EQ(s.m_nAutoExitSec, c.m_fRead ? 77u : 5u);
        const TMyTools& items = s.m_aToolBars[TMyToolbarId::mtbiMain].m_aItems;
        EXPECT_EQ(items.size() == 1 && items[0].m_nType == TMyToolType::mtBreak, c.m_fButtonsAndHotkeys);
        EXPECT_EQ(s.m_rShortcuts[TMyActionKind::maOpenItems] == (TMyShortcut{65, true}), c.m_fButtonsAndHotkeys);
    }
}

TEST_F(AppSettingsFile, FilesThatAreNotSettingsChangeNothing)
{
    const QByteArray texts[] = {"", "not json", "[1,2]", "{\"main\":{\"autoExitSec\":77}}", "{\"info\":[]}"};
    for (const QByteArray& text : texts) {
        WriteAll(Path(QStringLiteral("bad.json")), text);
        TAppSettings s(false);
        s.SetFileName(Path(QStringLiteral("bad.json")));
        LoadAppSettings(s);
        EXPECT_EQ(Doc(s), Doc(TAppSettings(false))) << text.toStdString();
    }
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("missing.json")));
    LoadAppSettings(s);
    EXPECT_FALSE(s.Modified());
}

TEST_F(AppSettingsFile, LoadNotifiesOnceWithTheFlagsOfTheAreasRead)
{
    WriteAll(Path(QStringLiteral("f.json")),
             R"({"info":{"name":"Brelvapp","version":"1.13"},"main":{"docDir":"x"},"debugLog":{},
                 "ui":{"tables":[{"id":4}]},"eventLog":{}})");
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("f.json")));
    std::vector<TAppSettings::TUpdateInfo> seen;
    struct TObs
    {
        TAppSettings* m_p;
        std::vector<TAppSettings::TUpdateInfo>* m_pSeen;
        void On(TSimpleNotifier*) { m_pSeen->push_back(m_p->U()); }
    } obs{&s, &seen};
    s.AddNotifyHandler<&TObs::On>(&obs);
    LoadAppSettings(s);
    s.RemoveNotifyHandler(&obs);
    ASSERT_EQ(seen.size(), 1u);
    using enum TAppSetUFlag;
    const TAppSettings::TAppSetUFlags expected = {asufDocDir,    asufDebugLog, asufGui,   asufTableHint,
                                                  asufKeyFormat, asufTbHint,   asufOther, asufEventLog};
    EXPECT_EQ(seen[0].m_nFlags, expected);
    EXPECT_EQ(seen[0].m_nTables, TMyTableIds({TMyTableId::mtiTasks}));
    EXPECT_TRUE(seen[0].m_nTBs.IsEmpty());
}

// ---- secrets ----

TEST(AppSettingsSecrets, ScramblingRoundTripsAndFollowsTheFormat)
{
    const QString key = QStringLiteral("Ab3dEf6hIj9kLm2oPq5s");
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("p\u00e4ssw\u00f6rd 123 !\"\\"),
                                QStringLiteral("a text longer than the twenty characters of the key")}) {
        const QString enc = EncodePassword(text, key);
        EXPECT_EQ(enc.size(), 2 * text.size());
        EXPECT_EQ(enc, enc.toUpper());
        EXPECT_EQ(DecodePassword(enc, key), text);
        EXPECT_EQ(DecodePassword(enc.toLower(), key), text);
    }
    // Byte minus one, XOR the key, two upper-case digits: "b" (0x62) - 1 = 0x61, XOR "A" (0x41) = 0x20.
    EXPECT_EQ(EncodePassword(QStringLiteral("b"), QStringLiteral("A")), QStringLiteral("20"));
    EXPECT_EQ(EncodePassword(QStringLiteral("b"), QString()), QStringLiteral("61"));
    EXPECT_TRUE(DecodePassword(QString(), key).isEmpty());
    // An odd digit at the end is ignored; decoding stops at a pair that is not hexadecimal.
    const QString enc = EncodePassword(QStringLiteral("abc"), key);
    EXPECT_EQ(DecodePassword(enc + QLatin1Char('F'), key), QStringLiteral("abc"));
    EXPECT_EQ(DecodePassword(enc.left(2) + QStringLiteral("zz") + enc.mid(4), key).left(1), QStringLiteral("a"));

    const QString k1 = NewSecretKey();
    const QString k2 = NewSecretKey();
    EXPECT_EQ(k1.size(), 20);
    EXPECT_NE(k1, k2);
    for (QChar c : k1)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
}

TEST_F(AppSettingsFile, SecretsGoToTheSecretStoreAndStayOutOfTheFile)
{
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    s.m_sTgToken = QStringLiteral("bot-secret");
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    SaveAppSettings(s);
    const QByteArray text = ReadAll(s.FileName());
    EXPECT_FALSE(text.contains("\"password\""));
    EXPECT_FALSE(text.contains("\"token\""));
    EXPECT_FALSE(text.contains("secretKey"));
    EXPECT_FALSE(text.contains("secret\""));
    const QString abs = QFileInfo(s.FileName()).absoluteFilePath();
    EXPECT_EQ(m_oStore.m_oValues[EMailPasswordSecretKey(abs)], QStringLiteral("mail-secret"));
    EXPECT_EQ(m_oStore.m_oValues[TgTokenSecretKey(abs)], QStringLiteral("bot-secret"));

    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("mail-secret"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("bot-secret"));

    // An emptied secret leaves the store.
    s.m_sTgToken.clear();
    SaveAppSettings(s);
    EXPECT_EQ(m_oStore.m_oValues.count(TgTokenSecretKey(abs)), 0u);
}

TEST_F(AppSettingsFile, WithoutASecretStoreSecretsAreScrambledInTheFile)
{
    m_oStore.m_fAvailable = false;
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    s.m_sTgToken = QStringLiteral("bot-secret");
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    SaveAppSettings(s);
    const QByteArray text = ReadAll(s.FileName());
    EXPECT_FALSE(text.contains("mail-secret"));
    EXPECT_FALSE(text.contains("bot-secret"));
    const TJSONValue doc = *JsonParse(text);
    const QString key = QString::fromStdString(doc["main"]["secretKey"].get<std::string>());
    EXPECT_EQ(key.size(), 20);
    EXPECT_EQ(DecodePassword(QString::fromStdString(doc["email"]["password"].get<std::string>()), key),
              QStringLiteral("mail-secret"));
    EXPECT_EQ(DecodePassword(QString::fromStdString(doc["telegram"]["token"].get<std::string>()), key),
              QStringLiteral("bot-secret"));

    // A file holding scrambled secrets is read also when a store answers, and its values win.
    m_oStore.m_fAvailable = true;
    const QString abs = QFileInfo(s.FileName()).absoluteFilePath();
    m_oStore.m_oValues[EMailPasswordSecretKey(abs)] = QStringLiteral("older");
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("mail-secret"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("bot-secret"));
}

TEST_F(AppSettingsFile, ARunWithoutTheSecretStoreDoesNotLoseTheSecretsItKeeps)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    s.m_sEMailPassword = QStringLiteral("kept");
    s.m_sTgToken = QStringLiteral("token");
    SaveAppSettings(s);

    // A session without the Secret Service: the secrets cannot be read, and saving must not write
    // them as empty into the file.
    m_oStore.m_fAvailable = false;
    TAppSettings offline(false);
    offline.SetFileName(s.FileName());
    LoadAppSettings(offline);
    EXPECT_TRUE(offline.m_sEMailPassword.isEmpty());
    offline.m_sTgToken = QStringLiteral("changed offline");
    SaveAppSettings(offline);
    const TJSONValue doc = *JsonParse(ReadAll(s.FileName()));
    EXPECT_FALSE(doc["email"].contains("password"));
    EXPECT_TRUE(doc["telegram"].contains("token"));

    m_oStore.m_fAvailable = true;
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("kept"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("changed offline"));
    SaveAppSettings(back);
    const QString abs = QFileInfo(s.FileName()).absoluteFilePath();
    EXPECT_EQ(m_oStore.m_oValues[TgTokenSecretKey(abs)], QStringLiteral("changed offline"));
    EXPECT_FALSE(ReadAll(s.FileName()).contains("\"token\""));
}

TEST_F(AppSettingsFile, ExportAlwaysHoldsTheSecretsScrambledAndImportReadsThem)
{
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    s.m_sTgToken = QStringLiteral("bot-secret");
    ExportAppSettings(s, Path(QStringLiteral("export.json")));
    EXPECT_EQ(m_oStore.m_nCalls, 0);
    const TJSONValue doc = *JsonParse(ReadAll(Path(QStringLiteral("export.json"))));
    EXPECT_TRUE(doc["email"].contains("password"));
    EXPECT_TRUE(doc["telegram"].contains("token"));

    TAppSettings copy(false);
    ImportAppSettings(copy, Path(QStringLiteral("export.json")));
    EXPECT_EQ(copy.FileName(), Path(QStringLiteral("export.json")));
    EXPECT_EQ(copy.m_sEMailPassword, QStringLiteral("mail-secret"));
    EXPECT_EQ(copy.m_sTgToken, QStringLiteral("bot-secret"));
    EXPECT_EQ(m_oStore.m_nCalls, 0);
}

TEST_F(AppSettingsFile, ScrambledSecretsOfTheFileFormat)
{
    // An empty password reads as empty; an odd scrambled text loses its last digit.
    const QString key = QStringLiteral("K1");
    const QString enc = EncodePassword(QStringLiteral("xy"), key);
    WriteAll(Path(QStringLiteral("s.json")),
             QStringLiteral(R"({"info":{"name":"Brelvapp","version":"1.13"},"main":{"secretKey":"K1"},
                 "email":{"password":""},"telegram":{"token":"%1"}})")
                 .arg(enc + QLatin1Char('7'))
                 .toUtf8());
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("before");
    s.SetFileName(Path(QStringLiteral("s.json")));
    LoadAppSettings(s);
    EXPECT_EQ(s.m_sEMailPassword, QString());
    EXPECT_EQ(s.m_sTgToken, QStringLiteral("xy"));
}

// ---- the file ----

TEST_F(AppSettingsFile, FileIsReadableByItsOwnerOnlyAndReplacedWhole)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    WriteAll(s.FileName(), R"({"info":{"name":"Brelvapp","version":"1.13"}})");
    QFile::setPermissions(s.FileName(), QFileDevice::Permissions(0x6644));
    s.m_nAutoExitSec = 31;
    s.Save();
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(s.FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(m_oDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Brelvapp.json")});
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    back.Load();
    EXPECT_EQ(back.m_nAutoExitSec, 31u);
}

TEST_F(AppSettingsFile, UnreadableFileIsKeptAsideInsteadOfOverwritten)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    const QByteArray broken = "{\"info\":{\"name\":\"Brelvapp\",\"version\":\"1.13\"},\"main\":{\"autoExitSec\":";
    const QByteArray newer = R"({"info":{"name":"Brelvapp","version":"1.20"},"main":{"autoExitSec":9}})";
    WriteAll(s.FileName(), broken);
    LoadAppSettings(s);
    EXPECT_EQ(s.m_nAutoExitSec, 5u);
    const QString log = Path(QStringLiteral("debug.log"));
    DebugLog().Setup(log, TLogLevel::llInfo, TLogComponents(), TDebugLog::NoSizeLimit, true);
    SaveAppSettings(s);
    DebugLog().Setup(QString(), TLogLevel::llDisabled, TLogComponents(), TDebugLog::NoSizeLimit, false);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable"))), broken);
    EXPECT_TRUE(ReadAll(log).contains("it is kept as")) << ReadAll(log).toStdString();

    WriteAll(s.FileName(), newer);
    SaveAppSettings(s);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable"))), broken);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable.2"))), newer);

    // A file this program wrote is simply replaced.
    SaveAppSettings(s);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Brelvapp.json.unreadable.3"))));
    uint32_t nVersion = 0;
    EXPECT_EQ(CheckAppSettingsDoc(*JsonParse(ReadAll(s.FileName())), nVersion), TSettingsDocCheck::sdcOk);
    EXPECT_EQ(nVersion, AppSettingsFileVersion);

    // An export over a file of the user's is what the user asked for: nothing is kept.
    WriteAll(Path(QStringLiteral("mine.json")), "[]");
    ExportAppSettings(s, Path(QStringLiteral("mine.json")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("mine.json.unreadable"))));
}

TEST_F(AppSettingsFile, WriteErrorReachesTheCallerAndKeepsModified)
{
    WriteAll(Path(QStringLiteral("plainfile")), "x");
    TAppSettings s(false);
    s.SetModifiedFlag(true);
    s.SetFileName(Path(QStringLiteral("plainfile/Brelvapp.json")));
    EXPECT_THROW(SaveAppSettings(s), EFCreateError);
    EXPECT_TRUE(s.Modified());
    s.SetFileName(QString());
    EXPECT_THROW(SaveAppSettings(s), EFCreateError);
    EXPECT_TRUE(s.Modified());
}

} // namespace
