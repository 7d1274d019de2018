#pragma once

// Every field of the settings store with its default. TAppSettings (uAppSettings.h) derives from
// TAppSettingsFields, so the fields are read directly (settings.m_sDocDir) and changed through the
// setters of TAppSettings; the settings file reads and writes them here. Assigning one
// TAppSettingsFields to another copies every setting, lists and themes as independent copies.
// Times are milliseconds unless a name ends in Sec.

#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

using TReaderTypes = TSet<TReaderType, 8>;
using TCtrParamKinds = TSet<TCtrParamKind, 32>;
using TEvLogParams = TSet<TEvLogParam, 32>;

// An array indexed by the members First..Last of an enumeration (tool bars, tables).
template <class E, class T, int First, int Last> struct TIdArray
{
    std::array<T, Last - First + 1> a{};

    static constexpr bool InRange(E AId) { return Ord(AId) >= First && Ord(AId) <= Last; }
    // Raises std::out_of_range for an id outside First..Last.
    T& operator[](E AId) { return a.at(static_cast<size_t>(Ord(AId) - First)); }
    const T& operator[](E AId) const { return a.at(static_cast<size_t>(Ord(AId) - First)); }
    auto begin() { return a.begin(); }
    auto end() { return a.end(); }
    auto begin() const { return a.begin(); }
    auto end() const { return a.end(); }
};
using TMyToolbarsSettings = TIdArray<TMyToolbarId, TMyToolbarSettings, 1, MyToolbarCount>;
using TMyTablesSettings = TIdArray<TMyTableId, TMyTableSettings, 1, MyTableCount>;

// The owning theme list, copied deeply.
class TAppThemeList : public TAppThemes
{
public:
    TAppThemeList() = default;
    TAppThemeList(const TAppThemeList& o) : TAppThemes() { CopyThemes(o, *this); }
    TAppThemeList& operator=(const TAppThemeList& o)
    {
        if (this != &o)
            CopyThemes(o, *this);
        return *this;
    }
    TAppThemeList(TAppThemeList&&) = default;
    TAppThemeList& operator=(TAppThemeList&&) = default;
};

// The administrator password of the database family of the external Korvo key database, as it comes.
inline constexpr const char* KorvoDbDefaultPassword = "masterkey";

struct TAppSettingsFields
{
    // Every field at its default; the list-like ones from uAppSettingsDefaults.
    explicit TAppSettingsFields(bool APortable = false);

    // history
    THistoryFlags m_nLoadParams = THistoryFlags::FromBits(127);
    THistoryFlags m_nSaveParams = THistoryFlags::FromBits(127);
    bool m_fDlgRelativePos = false;
    bool m_fCommonCtrCP = false;
    bool m_fCommonFacCP = false;
    bool m_fSaveConnectDate = false;
    bool m_fTablesCollapse = true;

    // main
    QString m_sDocDir; // "Documents" in portable mode
    bool m_fSingleInstance = true;
    bool m_fCmdInBkgnd = false;
    bool m_fPrettyJson = false;
    uint32_t m_nAutoExitSec = 5;

    // debugLog
    bool m_fDebugLog = false;
    TLogLevel m_nDLogLevel = TLogLevel::llDebug;
    TLogComponents m_nDLogComponents = {TLogComponent::lcDevSearch, TLogComponent::lcCvt, TLogComponent::lcCtrSearch,
                                        TLogComponent::lcCtr, TLogComponent::lcDeskRd};
    uint32_t m_nDLogMaxSize = 0xFFFFFFFFu; // MiB; all bits: no limit
    bool m_fDLogClear = true;

    // Backup
    QString m_sBackupDir = QStringLiteral("Backups");
    TBackupStorageMode m_nBakStorMode = TBackupStorageMode::bsmDuration;
    int32_t m_nBakStorDuration = 180;
    int32_t m_nBakStorMax = 10;

    // checkForUpdates
    bool m_fUpdAutoCheck = true;
    bool m_fUpdBeta = false;
    bool m_fUpdShowDetails = false;
    uint32_t m_nUpdNewVersion = 0;
    uint32_t m_nUpdIgnoreVersion = 0;
    TDateTime m_dtUpdRemindDate = 0;
    TDateTime m_dtUpdCheckDate = 0;
    uint32_t m_nUpdAutoPeriod = 75; // days

    // email
    QString m_sEMailFrom = QString::fromLatin1(EMailDefaults::From);
    QString m_sEMailTo = QString::fromLatin1(EMailDefaults::To);
    QString m_sEMailSmtpServer = QString::fromLatin1(EMailDefaults::SmtpServer);
    uint16_t m_nEMailSmtpPort = EMailDefaults::SmtpPort;
    TEMailSSLMode m_nEMailSslMode = EMailDefaults::SslMode;
    bool m_fEMailAuth = false;
    QString m_sEMailLogin;
    QString m_sEMailPassword; // plain text in memory only

    // telegram
    QString m_sTgToken; // plain text in memory only
    QString m_sTgTo;

    // the external Korvo key database: the SYSDBA password the key export attaches with (the
    // database family's default unless set); plain text in memory only
    QString m_sKorvoDbPassword = QLatin1String(KorvoDbDefaultPassword);

    // popupMsg
    int32_t m_nPopupScreen = -1;
    TPopupPlacement m_nPopupPlace = TPopupPlacement::ppBottomRight;
    uint32_t m_nPopupTimeout = 7; // seconds
    int32_t m_nPopupWidth = 320;
    int32_t m_nPopupHeight = 80;
    int32_t m_nPopupMax = 5;
    bool m_fPopupNoFullscr = true;

    // ui
    uint32_t m_nLanguage = 0;
    TShowBarFlags m_nShowBars = {TShowBarFlag::sbfStatusBar};
    bool m_fShowCommentHint = true;
    bool m_fBetterComments = true;
    bool m_fShowPhotoHint = true;
    bool m_fClockTwoCircles = false;
    TConfirmFlags m_nConfirms = IntToConfirmFlags(508);
    QString m_sKeyViewFmt = QStringLiteral("Dallas");
    QString m_sKeyEditFmt = QStringLiteral("Dallas");
    TKeyNumFlags m_nKeyNumFlags = {TKeyNumFlag::knfKeybCode1};
    bool m_fTrayMinimize = false;
    bool m_fTrayIconAlways = false;
    TWinPosArray m_aWinPos;     // left and top of the normal rectangle; WinPosUnknown when not known
    TWinSizeArray m_aWinSize;   // width and height of the normal rectangle
    TWinStateArray m_aWinState; // spwMain only
    bool m_fSnapToEdges = false;
    TMyToolbarsSettings m_aToolBars;
    bool m_fShowToolbarHint = true;
    bool m_fHintShortCuts = true;
    TMyTablesSettings m_aTables;
    bool m_fNoSortHeader = false;
    bool m_fEditableCells = true;
    int32_t m_nWebCamFileFilter = 0;
    TPhotoScaling m_nWebCamScaling = TPhotoScaling::psReduceLargeImage;
    int32_t m_nAppMsgsMax = 128;
    int32_t m_nAmpHeight = 200;
    bool m_fAmpCollapsed = true;
    bool m_fAmpAutoHide = false;
    bool m_fAmpPopupMode = false;
    int32_t m_nTabMinWidth = 76;
    int32_t m_nTabMaxWidth = 200;
    bool m_fStretchTabs = true;
    TSmartTabShowClose m_nTabShowClose = TSmartTabShowClose::stscShowActiveAndMouseOver;
    bool m_fTabRecentUse = true;
    int32_t m_nDevSort = 0;
    double m_dConnPanRatio = 50.0;
    TCtrTableState m_nCtrTableState = TCtrTableState::ctsMinimized;
    TDevFilterFlags m_nDevFilterFlags = TDevFilterFlags::FromBits(0x59);
    int32_t m_nCtrSort = 0;
    TCtrFilterFlags m_nCtrFilterFlags = {TCtrFilterFlag::cffNotPresentCtrs};
    TTaskTriggerType m_nNewTriggerType = TTaskTriggerType::tttCtrEvent;
    TTaskActionType m_nNewActionType = TTaskActionType::tatRunProg;
    TNotificationType m_nNewNotifType = TNotificationType::ntPopupWindow;
    TTgTextFormat m_nTgFormat = TTgTextFormat::ttfPlainText;
    bool m_fTgSilent = false;
    bool m_fTgNoPreview = false;
    int32_t m_nTaskSort = 0;
    int32_t m_nTaskPLWidth = 150;
    TTaskFilterFlags m_nTaskFiltFlags;
    TPortType m_nPortType = TPortType::ptServer;
    QString m_sPortName;
    int64_t m_nCvtAuthKey = 0; // a proxy port's authorisation key has 64 bits
    TCvtModel m_nCvtModel = static_cast<TCvtModel>(0);
    int32_t m_nPortSpeed = 57600;
    bool m_fCvtAlwaysPresent = true;
    bool m_fCvtNormal = false;
    bool m_fAddCvtConnectNow = true;
    bool m_fShowAuthKey = false;
    bool m_fQSCaseSensitive = false;
    bool m_fQSRegEx = false;
    bool m_fCtrPLCollapsed = false;
    bool m_fCtrPLBigIcons = true;
    int32_t m_nCtrCurrPage = 0;
    TCtrKeyExportKind m_nCtrKeyExportKind = TCtrKeyExportKind::ckeCsvFile;
    QString m_sCtrKeyExportPath;
    TCtrKeyImportKind m_nCtrKeyImportKind = TCtrKeyImportKind::ckiOtherCtr;
    QString m_sCtrKeyImportPath;
    bool m_fFacPLCollapsed = false;
    bool m_fFacPLBigIcons = true;
    int32_t m_nFacCurrPage = 2;
    int64_t m_nLastFacId = 0;
    TFacKeyExportKind m_nFacKeyExportKind = TFacKeyExportKind::fkeCsvFile;
    QString m_sFacKeyExportPath;
    TFacKeyImportKind m_nFacKeyImportKind = TFacKeyImportKind::fkiCsvFile;
    QString m_sFacKeyImportPath;
    int32_t m_nSAdvColWidth = 300;
    TPropertyArrangement m_nSAdvArrange = TPropertyArrangement::paByCategory;
    std::vector<uint16_t> m_aSAdvColls;
    bool m_fIEVDlgShowList = false;
    int32_t m_fIEVDlgColWidth = -1;
    std::vector<uint16_t> m_aIEVDlgColls;
    bool m_fIMVDlgShowList = false;
    int32_t m_fIMVDlgColWidth = -1;
    std::vector<uint16_t> m_aIMVDlgColls;
    TAppThemeList m_oThemes; // one theme after the defaults
    int32_t m_nCurrTheme = 0;

    // externalTools, hotkeys
    TExternalTools m_aExtTools;
    TMyShortcuts m_rShortcuts;

    // csv
    QChar m_chCsvSep; // 0: the locale's list separator
    bool m_fCsvUtf8 = false;

    // deskReader, readerMode
    QString m_sDeskReader = QStringLiteral("<auto>");
    TPortType m_nRdPortType = TPortType::ptComPort;
    bool m_fZI100Mod = true;
    TReaderTypes m_nScanReaders = {TReaderType::rUsbReader};
    TReaderMode m_nReaderMode = TReaderMode::rmAdd;
    TKeySourceType m_nKeySource = TKeySourceType::ksAuto;
    int32_t m_nDeskRdInput = 0;   // open requests for key input from the desktop reader (not saved)
    bool m_fReaderModeOn = false; // not saved

    // photoVerification
    QString m_sPhotoDir = QStringLiteral("Photo");
    bool m_fPVAutoShow = false;
    bool m_fPvAutoHide = false;
    uint32_t m_nPvHideTO = 15000;
    bool m_fPvShowPhoto = true;
    bool m_fPVTblHeader = false;
    TPVTblParams m_nPVTblHidePars = {TPVTblParam::pvtpDescription, TPVTblParam::pvtpPhoto, TPVTblParam::pvtpDirect};
    TPVTblParsOrder m_aPVTblParsOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<TPVPanelSettings, 1> m_aPVPanels = {TPVPanelSettings{0xF0418458u, 3}};

    // webCam, eventMonitor
    QString m_sWebCam = QStringLiteral("<auto>");
    int32_t m_nWebcamMode = -1;
    int32_t m_nMaxEvMonRows = 1024;

    // converter search
    bool m_fCvtSearchOn = true;
    TCvtTypes m_nCvtSearchTypes = {TCvtType::cvtUSB, TCvtType::cvtIP};
    std::vector<TListenItem> m_aListenItems; // one active entry on port 25000 after the defaults
    bool m_fForwardPorts = false;
    int32_t m_nUdpScanPeriod = 5000;
    int32_t m_nUdpRequestTO = 2000;
    int32_t m_nUdpTries = 2;
    QStringList m_aExcludeCom = {QStringLiteral("COM1")}; // kept sorted (binary search)
    uint32_t m_nOpenListenerPeriod = 5000;                // not saved
    uint32_t m_nAllClientTimeout = 2000;                  // not saved
    uint32_t m_nOpenPortPeriod = 1000;                    // not saved
    uint32_t m_nInsertComDelay = 3000;                    // not saved

    // converter connect
    bool m_fCvtRestoreConnect = true;
    uint8_t m_nCvtStopBits = 2;
    bool m_fCvtUpdateFW = false;
    int32_t m_nCvtConnectTO = 30000;
    int32_t m_nCvtRequestTO = 5000;
    int32_t m_nCvtRequestTries = 1;
    uint32_t m_nCvtCheckPeriod = 0xFFFFFFFFu; // all bits: never
    uint32_t m_nCvtConnectPeriod = 10000;     // not saved
    bool m_fAutoOpenCvtPage = false;          // not saved
    bool m_fAutoCloseCvtPage = true;          // not saved
    bool m_fCvtCloseCtrDocs = true;           // not saved

    // controller search
    int32_t m_nCtrScanPeriod = 3000;
    bool m_fReassignAddrs = true;
    bool m_fReassignAddr1 = false;
    bool m_fNoCtrScanWhileOpen = false;
    int32_t m_nCtrScanTO = 500;
    int32_t m_nCtrScanTries = 1;
    int32_t m_nCtrScanTries2 = 3;
    bool m_fExCtrScan = false;
    int32_t m_nScanRangeTO = 60;

    // controller connect
    bool m_fCtrRestoreConnect = false;
    bool m_fCtrUpdateFW = false;
    bool m_fAutoExit = false;
    bool m_fAdvCheckAtWrite = false;
    bool m_fFixEventPtrs = false;
    int32_t m_nRtcAskPeriod = 3000;
    int32_t m_nExtAskPeriod = 3000;
    TCtrParamKinds m_nCtrRACParams = {TCtrParamKind::ctrpLockTimes, TCtrParamKind::ctrpTimeZones,
                                      TCtrParamKind::ctrpKeys};
    TCtrParamKinds m_nAutoWriteCtr = {TCtrParamKind::ctrpCvd19Maxs};
    int32_t m_nSyncClockSec = 60;
    uint32_t m_nCvd19CntPeriod = 3000;     // not saved
    uint32_t m_nCtrReconnectPeriod = 5000; // not saved

    // notCvtPorts
    QStringList m_aNotCvtPorts; // kept sorted (binary search)

    // events
    bool m_fCtrEventFilter = false;
    uint64_t m_nCtrEventMask = ~uint64_t(0);

    // eventLog
    bool m_fEvLogFullShare = false;
    QString m_sEvLogDir;
    TEvLogSplitMode m_nEvLogSplit = TEvLogSplitMode::elsByDay;
    int32_t m_nEvLogMin = 0;
    QString m_sEvLogKeyFmt = QStringLiteral("Dallas");
    TEvLogParams m_nEvLogSValues = TEvLogParams::FromBits(126);
    TEvLogParsOrder m_aEvLogOrder = DefaultEvLogOrder();

    static TEvLogParsOrder DefaultEvLogOrder()
    {
        TEvLogParsOrder order{};
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<TEvLogParam>(i + 2);
        return order;
    }
};
