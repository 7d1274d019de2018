/*
 * Supplies the two things a settings round trip needs: a place for secrets that a test can inspect
 * or make fail, and a settings object whose values differ from the defaults, so that a field lost
 * on the way shows up as a difference. The store keeps its values in a map and reports failure
 * through result codes while it is switched off. FillNonDefaults changes the object it is given,
 * partly by assigning fixed values and partly by inverting, shifting or reversing what is there.
 * It therefore expects a freshly made object: a second run would turn the inverted flags back to
 * their defaults.
 */
#pragma once

// For the settings file tests: a secret store in memory, and settings with every saved field away
// from its default.

#include "foundation/uAppSettings.h"
#include "platform/uSecretStore.h"

#include <algorithm>
#include <map>

// A secret store in memory that can be switched off.
class TFakeSecretStore : public ISecretStore
{
public:
    // While false, Read, Write and Remove answer srUnavailable and leave the stored values as they
    // are, so they are there again once it is switched back on.
    bool m_fAvailable = true;
    // Open to tests, which can seed or inspect it directly without raising m_nCalls.
    std::map<QString, QString> m_oValues;
    // Counts reads, writes and removals, refused ones included; asking IsAvailable() does not
    // count.
    int m_nCalls = 0;

    bool IsAvailable() override { return m_fAvailable; }
    // AValue is assigned only with srOk, so the caller's text survives both failures. A stored
    // empty text still gives srOk, which keeps it apart from a missing key.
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
        // Adds the key or replaces its earlier value; both give the same result.
        m_oValues[AKey] = AValue;
        return TSecretResult::srOk;
    }
    TSecretResult Remove(const QString& AKey) override
    {
        ++m_nCalls;
        if (!m_fAvailable)
            return TSecretResult::srUnavailable;
        // Erasing a key that is not there does nothing, so removing twice gives srOk both times.
        m_oValues.erase(AKey);
        return TSecretResult::srOk;
    }
};

// Every saved field away from its default.
inline void FillNonDefaults(TAppSettingsFields& s)
{
    s.m_nLoadParams = THistoryFlags::FromBits(0x3FF);
    s.m_nSaveParams = THistoryFlags::FromBits(0x3FF);
    s.m_fDlgRelativePos = true;
    s.m_fCommonCtrCP = true;
    s.m_fCommonFacCP = true;
    s.m_fSaveConnectDate = true;
    s.m_fTablesCollapse = false;
    // Backslashes, a tab, quotes and a line break in one value: the characters a text format has
    // to escape.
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
    // Four different bytes, so a swapped or dropped byte would change the number.
    s.m_nUpdNewVersion = 0x01020304;
    s.m_nUpdIgnoreVersion = 0x0501;
    s.m_dtUpdRemindDate = 45000.5;
    // The fraction is the time of day, here 6:00. With 1970 beginning at day 25569, this lies
    // 5568.75 days earlier, which makes -481140000 seconds.
    s.m_dtUpdCheckDate = 20000.25; // before 1970: a negative number of seconds
    s.m_nUpdAutoPeriod = 7;
    s.m_sEMailFrom = QStringLiteral("a@b.c");
    s.m_sEMailTo = QStringLiteral("d@e.f");
    s.m_sEMailSmtpServer = QStringLiteral("mail.local");
    s.m_nEMailSmtpPort = 587;
    s.m_nEMailSslMode = TEMailSSLMode::emsStartTLS;
    s.m_fEMailAuth = true;
    s.m_sEMailLogin = QStringLiteral("login");
    // The accented letter is one UTF-16 unit but two bytes in UTF-8, so a wrong encoding or a
    // length counted in the wrong unit spoils the text.
    s.m_sEMailPassword = QStringLiteral("pa\u00e9ss");
    s.m_sTgToken = QStringLiteral("123:ABC");
    s.m_sKorvoDbPassword = QStringLiteral("fb-p\u00e4ss");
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
    // Each window gets values of its own, so mixed-up entries show: window 0 has (10, -20) and 300
    // x 200, window 1 has (11, -21) and 301 x 201. The negative coordinate checks that the sign is
    // kept.
    for (int i = 0; i < SavePosWinCount; ++i) {
        s.m_aWinPos[i] = QPoint(10 + i, -20 - i);
        s.m_aWinSize[i] = QSize(300 + i, 200 + i);
    }
    s.m_aWinState[0] = {TWinStateFlag::wsfMinimazed, TWinStateFlag::wsfMaximized};
    s.m_fSnapToEdges = true;
    // Toolbar ids count from 1, so the loop includes the last number and leaves out 0.
    for (int id = 1; id <= MyToolbarCount; ++id) {
        TMyToolbarSettings& tb = s.m_aToolBars[static_cast<TMyToolbarId>(id)];
        // Inverting gives a value other than the default whichever way that default is set, so no
        // list of defaults is needed here.
        tb.SetVisible(!tb.GetVisible());
        tb.SetBigIcons(!tb.GetBigIcons());
        tb.SetShowCaptions(!tb.GetShowCaptions());
        tb.SetBottom(!tb.GetBottom());
        for (TMyTool& t : tb.m_aItems) {
            // The remainder keeps the shifted type within the valid range: with 20 types, 17 would
            // become 2. The result differs from the old type unless the number of types divides 5.
            t.m_nType = static_cast<TMyToolType>((Ord(t.m_nType) + 5) % MyToolTypeCount);
            t.SetTextButton(!t.GetTextButton());
            t.SetDropDown(!t.GetDropDown());
        }
        tb.m_nSearchPanMin = static_cast<int16_t>(tb.m_nSearchPanMin + 7);
        // Negative and different for each bar: id 1 gets -6, id 2 gets -7.
        tb.m_nSearchPanMax = static_cast<int16_t>(-5 - id);
    }
    s.m_fShowToolbarHint = false;
    s.m_fHintShortCuts = false;
    for (int id = 1; id <= MyTableCount; ++id) {
        std::vector<TLvColState>& cols = s.m_aTables[static_cast<TMyTableId>(id)].m_aColumns;
        // Changes the columns that are there and adds none, so a table without columns stays as it
        // was.
        for (size_t i = 0; i < cols.size(); ++i) {
            TLvColState& c = cols[i];
            c.m_nWidth += 13;
            // Reversing alone would leave the middle one of an odd number of columns in place, so
            // 100 is added: three columns get 102, 101 and 100, none of them its own position.
            c.m_nIndex = static_cast<int32_t>(cols.size() - 1 - i) + 100;
            // A centred column becomes left-aligned and any other becomes centred, so the result
            // differs from the start in each case.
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
    // A quarter is exact in binary, so the number can be compared for equality after being written
    // as text and read back.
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
    // The top bit is set, so the signed value is negative. It also has more significant digits
    // than a double can hold, which exposes a detour through floating point.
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
    // Needs more than 32 bits; cut down to 32 it would come back as 0x456789AB.
    s.m_nLastFacId = 0x123456789AB;
    s.m_nFacKeyExportKind = TFacKeyExportKind::fkeJsonFile;
    s.m_sFacKeyExportPath = QStringLiteral("/y/out.ods");
    s.m_nFacKeyImportKind = TFacKeyImportKind::fkiJsonFile;
    s.m_sFacKeyImportPath = QStringLiteral("/y/in.json");
    s.m_nSAdvColWidth = 222;
    s.m_nSAdvArrange = TPropertyArrangement::paByName;
    // 65535 is the largest unsigned 16-bit number and would turn into -1 in a signed 16-bit one.
    s.m_aSAdvColls = {3, 65535};
    s.m_fIEVDlgShowList = true;
    s.m_fIEVDlgColWidth = 99;
    s.m_aIEVDlgColls = {7};
    s.m_fIMVDlgShowList = true;
    s.m_fIMVDlgColWidth = 88;
    s.m_aIMVDlgColls = {1, 2, 3};
    // The list must already hold its first theme, which is changed in place and not replaced.
    TAppTheme& theme = *s.m_oThemes.at(0);
    const TFontStyles allStyles = {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline,
                                   TFontStyle::fsStrikeOut};
    // The second tag is a single backslash, which needs escaping, and its colour 0x10 is small
    // enough to lose its leading zeros when written as hexadecimal.
    theme.m_aBCTags = {TBetterCommentTag{QStringLiteral("TODO"), 0x0000FF, 0x00FFFF, allStyles},
                       TBetterCommentTag{QStringLiteral("\\"), 0x10, 0x123456, allStyles}};
    // The second entry has a size but no font name, so both a full and a partial font are covered.
    theme.m_oFonts = {{TAppFontElementId::afeDialogs, TAppThemeFont{QStringLiteral("DejaVu Sans"), 11}},
                      {TAppFontElementId::afeTableFacARs, TAppThemeFont{QString(), 14}}};

    // One tool with all its texts and the flag set, one with empty texts and the flag clear.
    s.m_aExtTools = {TExternalTool{QStringLiteral("Tool A"), QStringLiteral("/bin/a"), QStringLiteral("-x"),
                                   QStringLiteral("/tmp"), true},
                     TExternalTool{QStringLiteral("Tool B"), QStringLiteral("b"), QString(), QString(), false}};
    // The XOR flips the highest and the lowest bit, so the key changes whatever it was: an
    // unassigned 0 becomes 0x8001. The new value is built from the old one before it replaces it.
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
    // With nine entries the middle one is 4 in either direction, so at that position only the
    // hidden set above can make a difference.
    s.m_aPVTblParsOrder = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    // Sets the highest and the lowest bit: too large for a signed 64-bit number and too precise
    // for a double.
    s.m_aPVPanels[0] = TPVPanelSettings{0x8000000000000001ull, 2};
    s.m_sWebCam = QStringLiteral("/dev/video1");
    s.m_nWebcamMode = 3;
    s.m_nMaxEvMonRows = 99;
    s.m_fCvtSearchOn = false;
    // Here the empty set is the changed value, so it has to be stored as such and not passed over
    // as if nothing were set.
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
    // Reverses the order the object already has, while the mask above is a fixed number, so the
    // two match only when the order was still the default.
    std::reverse(s.m_aEvLogOrder.begin(), s.m_aEvLogOrder.end());
}
