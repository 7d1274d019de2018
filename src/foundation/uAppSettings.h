#pragma once

// The one settings object of the program: every user preference and remembered piece of interface
// state. Fields are read directly (see TAppSettingsFields); they are changed through the setters,
// which store a value only when it differs, mark the settings modified and raise a change flag
// inside an update bracket, so observers are called once when the outermost bracket closes.
// Observers register with the TSimpleNotifier base and read U() while they are called.
// Main thread only.

#include "foundation/uAppSettingsFields.h"
#include "foundation/uNotifier.h"

#include <QString>

class IWinStateForm;
class IScreenAreas;
class IDialogFontForm;

class TAppSettings : public TSimpleNotifier, public TAppSettingsFields
{
public:
    enum class TAppSetUFlag : uint8_t
    {
        asufDocDir,
        asufDebugLog,
        asufDeskReader,
        asufRdSearch,
        asufTrayIcon,
        asufGui,
        asufPLPanel,
        asufFonts,
        asufAMPanel,
        asufMainTabs,
        asufExtTools,
        asufWebcam,
        asufEventMon,
        asufPV,
        asufDevFilter,
        asufCtrFilter,
        asufTaskFilter,
        asufKeyFormat,
        asufReaderMode,
        asufTbHint,
        asufTableHint,
        asufCvtSearch,
        asufCvtConnect,
        asufEventFilter,
        asufCtrSearch,
        asufCtrConnect,
        asufEventLog,
        asufQSPanel,
        asufOther
    };
    static constexpr int AppSetUFlagCount = 29;
    using TAppSetUFlags = TSet<TAppSetUFlag, 32>;

    struct TUpdateInfo
    {
        TAppSetUFlags m_nFlags;
        TMyToolbarIds m_nTBs;  // tool bars whose settings changed
        TMyTableIds m_nTables; // tables whose column settings changed
    };

    // Applies the defaults; APortable selects the portable documents folder and is kept for Reset.
    explicit TAppSettings(bool APortable);
    ~TAppSettings() override;

    // The full path of the settings file (read and written by the settings file unit).
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    bool Modified() const { return m_fModified; }
    void SetModifiedFlag(bool Value) { m_fModified = Value; }
    bool Portable() const { return m_fPortable; }
    // Run-time switch of the application core; never saved, not copied by GetParams.
    bool m_fSilentMode = false;

    // Restores every default and notifies observers of everything (all flags, tool bars and tables).
    // Leaves Modified as it is.
    void Reset();
    // Copies every setting field (the unsaved ones included, themes deeply) into VDest, which raises
    // no flag. FileName, Modified, the update state, portable and silent mode are not copied.
    void GetParams(TAppSettings& VDest) const;

    // The settings file named by FileName (uAppSettingsFile.h): Load reads it inside an update bracket
    // (a missing or unreadable file changes nothing) and clears Modified; Save writes every saved field,
    // raises EFCreateError when it cannot, and clears Modified when it could.
    void Load();
    void Save();

    // Update brackets.
    void BeginUpdate() { ++m_nUpdate; }
    void EndUpdate();
    // Flags of 32 and above are ignored.
    void AddUpdateFlag(int AFlag);
    void AddUpdateFlag(TAppSetUFlag AFlag) { AddUpdateFlag(static_cast<int>(AFlag)); }
    void AddUpdateFlags2(TAppSetUFlags AFlags) { m_rUpdateInfo.m_nFlags += AFlags; }
    // Adds asufOther with one tool bar or table (the settings file marks what it read this way).
    void AddToolbarUpdate(TMyToolbarId ATbId);
    void AddTableUpdate(TMyTableId ATableId);
    // The change record of the notification being delivered; valid only while observers run.
    const TUpdateInfo& U() const;
    bool IsUpdating() const { return m_nUpdate > 0; }
    // Publishes the collected record, clears it and calls the observers.
    void DoNotifyAll() override;

    // Lookups.
    TAppTheme* GetCurrentTheme() const;
    // The configured font of an element: its own entry in the current theme, else the nearest
    // parent's; with AAllowDefault what is still missing comes from the element's default font.
    void GetElementFont(TAppFontElementId AId, TAppThemeFont& VFont, bool AAllowDefault) const;
    // Gives a dialog the configured dialogs' font; a new size first scales the dialog by the ratio
    // of the new font's pixel height to the current one.
    void UpdateDialogFont(IDialogFontForm& AForm) const;
    bool GetToolbarVisible(TMyToolbarId ATbId) const;
    bool GetDLogCompoment(TLogComponent AComp) const;
    // Binary searches (ordinal, case-sensitive) of the sorted port lists.
    bool CheckExcludeComPort(const QString& APortName) const;
    bool IsNotCvtPort(const QString& APortName) const;

    // Conversions used by the settings file.
    static uint32_t LogComponentsToUInt(TLogComponents AComps);
    static TLogComponents UIntToLogComponents(uint32_t AValue);
    static TCtrParamKinds OldBitsToCtrParams(uint32_t AOldBits);
    // Key-number format numbers of files before 1.12 (1 to 7) to the format's name; false for 6 and
    // numbers outside, leaving VName as it was.
    static bool _TryOldKeyNumFormatToName(int32_t ANumber, QString& VName);

    // Setters without a change flag.
    bool SetLanguage(uint32_t Value);
    bool SetConfirmFlag(TConfirmFlag AFlag, bool ASet);
    void SetConfirms(TConfirmFlags Value);
    bool SetKeyEditFormat(const QString& Value);
    bool SetKeyNumFlags(TKeyNumFlags Value);
    void SetSingleInstance(bool Value);
    void SetCmdInBkgnd(bool Value);
    void SetPrettyJson(bool Value);
    void SetAutoExitSec(uint32_t Value);
    void SetPhotoDir(const QString& Value);
    bool SetBackupParams(const QString& ADir, TBackupStorageMode AMode, int32_t ADuration, int32_t AMax);
    // Switching on also sets the check period to 75 days.
    void SetUpdAutoCheck(bool Value);
    // Also forgets the newest version found.
    void SetUpdBeta(bool Value);
    void SetUpdIgnoreVersion(uint32_t Value);
    // Stores the list sorted (ordinal), as the binary search needs, whatever order it comes in.
    void SetExcludeCom(const QStringList& Value);
    void SetNotCvtPorts(const QStringList& Value);
    // Inserts the name at its sorted place unless it is there; true when it was added.
    bool AddNotCvtPort(const QString& APortName);
    // Sorts both port lists (for the settings file reader, which fills them directly).
    void SortPortLists();
    void SetAutoWriteCtrFlag(TCtrParamKind AFlag, bool ASet);
    void SetCtrRACParamsFlag(TCtrParamKind AFlag, bool ASet);
    bool SetConnPanRatio(double ARatio);
    // Sets Modified only when the save set holds hfAmpSize.
    void SetAmPanelHeight(int32_t Value);
    void SetAppMsgsMax(int32_t Value);
    void SetEMailParams(const QString& AFrom, const QString& ATo, const QString& ASmtpServer, uint16_t ASmtpPort,
                        TEMailSSLMode ASSLMode, bool AAuth, const QString& ALogin, const QString& APassword);
    void SetTgParams(const QString& AToken, const QString& ATo);
    void SetSendTgParams(TTgTextFormat AFormat, bool ASilent, bool ANoPreview);
    void SetCsvParams(QChar ASep, bool AUtf8);
    void SetWebCamMode(int32_t Value);
    void SetWebCamScaling(TPhotoScaling Value);
    void SetWebCamFileFilter(int32_t Value);
    // Set Modified only when the save set holds hfCtrCurrPage / hfFacCurrPage.
    void SetCurrCtrPage(int32_t Value);
    void SetCurrFacPage(int32_t Value);
    void SetNoCtrScanWhileOpen(bool Value);
    void SetCtrConnectOptions1(bool ARestoreConnect, bool AUpdateFW, bool AAutoExit, TCtrParamKinds ARACParams);
    void SetLastFacId(int64_t Value);
    void SetEvLogFullShare(bool Value);
    void SetNewActionType(TTaskActionType Value);
    void SetNewNotifType(TNotificationType Value);
    void SetNewTriggerType(TTaskTriggerType Value);
    void SetTaskPLWidth(int32_t Value);
    void SetEditableCells(bool Value);
    void SetClockTwoCircles(bool Value);
    void SetInputEditVarDlgParams(bool AShowList, int32_t AColWidth);
    void SetInputMemoVarDlgParams(bool AShowList, int32_t AColWidth);
    void SetTasksSort(int32_t Value);
    void SetDevSort(int32_t Value);
    void SetCtrSort(int32_t Value);
    bool SetPvAutoShow(bool Value);

    // Setters with a change flag.
    bool SetKeyViewFormat(const QString& Value);
    bool SetQuickSearchCaseSensitive(bool Value);
    bool SetQuickSearchRegEx(bool Value);
    // Sets Modified only when ASetModified.
    void SetDocDir(const QString& Value, bool ASetModified);
    void SetDeskReader(TPortType APortType, const QString& APortName);
    void SetScanReaders(TReaderTypes Value);
    void SetReaderMode(TReaderMode Value);
    void SetKeySource(TKeySourceType Value);
    // Run-time state: does not set Modified.
    void SetReaderModeOn(bool Value);
    // Counts requests for key input: +1 when AEnabled, else -1; always notifies, never sets Modified.
    void SetDeskRdInput(bool AEnabled);
    void SetDebugLog(bool AEnabled);
    void SetDLogParams(TLogLevel ALevel, TLogComponents AComponents, uint32_t ASize, bool AClear);
    void SetDLogLevel(TLogLevel Value);
    void SetDLogClear(bool Value);
    bool SetDLogComponents(TLogComponents Value);
    void SetDLogComponent(TLogComponent AComp, bool ASet);
    void SetTrayIcon(bool AMinimize, bool AAlways);
    void SetCvtSearchTypes(TCvtTypes Value);
    bool SetAllListenPortCheck(bool ACheck);
    // For callers that changed the listening ports or search fields directly: no comparison.
    void SetCvtSearchChanged();
    void SetCvtConnectOptions(bool ARestoreConnect, bool AUpdateFW, int32_t AConnectTO, int32_t ARequestTO,
                              int32_t ARequestTries, uint8_t AStopBits, uint32_t ACheckPeriod);
    void SetDevFilterFlag(TDevFilterFlag AFlag, bool ASet);
    void SetCtrFilterFlag(TCtrFilterFlag AFlag, bool ASet);
    void SetTaskFilterFlag(TTaskFilterFlag AFlag, bool ASet);
    void SetShowBarFlag(TShowBarFlag AFlag, bool ASet);
    void SetAmPanelPopupMode(bool Value);
    void SetAmPanelAutoHide(bool Value);
    // Sets Modified only when the save set holds hfAmpCollapsed.
    void SetAmPanelCollapsed(bool Value);
    // For callers that changed m_aExtTools directly: no comparison.
    void SetExtToolsChanged();
    void SetWebCam(const QString& Value);
    void SetCtrPLCollapsed(bool Value);
    void SetCtrPLBigIcons(bool Value);
    void SetFacPLCollapsed(bool Value);
    void SetFacPLBigIcons(bool Value);
    void SetCtrEventFilter(bool AEnabled, uint64_t AEventIds);
    void SetCtrSearchOptions(int32_t AScanReqTO, int32_t AScanReqTry, int32_t AScanReqTry2, bool AExCtrScan,
                             int32_t AScanPeriod, bool AReassignAddrs, bool AReassignAddr1, int32_t AScanRangeTO);
    void SetCtrConnectOptions2(bool AAdvCheckAtWrite, bool AFixEventPtrs, int32_t ARtcAskPeriod, int32_t AExtAskPeriod,
                               int32_t ASyncClockSec);
    void SetEvMonMaxRows(int32_t Value);
    void SetEvLogOptions(const QString& ADir, TEvLogSplitMode ASplit, int32_t AMinEvents, const QString& AKeyFmt);
    void SetEvLogParams(TEvLogParams ASValues, const TEvLogParsOrder& AOrder);
    void SetNoSortHeader(bool Value);
    void SetSnapToEdges(bool Value);
    void SetMainTabs(int32_t ATabMinWidth, int32_t ATabNormWidth, bool AStretchTabs, TSmartTabShowClose ATabShowClose,
                     bool ATabRecentUse);
    bool SetPvAutoHide(bool Value);
    void SetPvOptions(bool AAutoShow, bool AAutoHide, uint32_t ATimeout, bool AShowPhoto, bool ATblHeader,
                      TPVTblParams ATblHidePars, const TPVTblParsOrder& AOrder);
    void SetToolbarSettings(TMyToolbarId ATbId, const TMyToolbarSettings& AParams);
    void SetToolbarVisible(TMyToolbarId ATbId, bool AVisible);
    void SetShowToolBarHint(bool Value);
    void SetToolbarHintShortCuts(bool Value);
    void SetShowPhotoHint(bool Value);
    void SetShowCommentHint(bool Value);
    // For callers that changed a table's columns directly: no comparison.
    void SetColumnsChanged(TMyTableId ATableId);
    // Replaces the current theme's font dictionary.
    void SetFonts(const TAppThemeFonts& AFonts);

    // Window state (uAppSettingsWinState.cpp). AMainForm is the application's main form, or null
    // when there is none; AForm may be the main form itself. AScreens gives the work areas of the
    // monitors; null uses the screens of the running GUI application.
    void SaveWinState(const IWinStateForm& AForm, TSavePosWin AWin, const IWinStateForm* AMainForm);
    void RestoreWinState(IWinStateForm& AForm, TSavePosWin AWin, const IWinStateForm* AMainForm,
                         const IScreenAreas* AScreens = nullptr) const;
    // Whether RestoreWinState puts the window AWin at a place the settings remember (loaded, and known).
    bool HasWinPos(TSavePosWin AWin) const;
    // A window whose stored place lies on no monitor any more (one that was unplugged) is moved into
    // the work area of the nearest one.
    // Switches dialog positions between absolute and relative to the main form, converting the stored
    // positions of every window but the main one.
    void SetDlgRelativePos(bool Value, const IWinStateForm* AMainForm);

private:
    template <class T> bool Differs(const T& AField, const T& AValue) const { return !(AField == AValue); }
    // Stores AValue when it differs and sets Modified; with a flag inside a bracket that raises it.
    template <class T> bool Store(T& AField, const T& AValue);
    template <class T> bool StoreInBracket(T& AField, const T& AValue);
    template <class T> bool StoreFlagged(T& AField, const T& AValue, TAppSetUFlag AFlag);
    // Raises one flag in its own bracket and sets Modified (the setters that do not compare).
    void Changed(TAppSetUFlag AFlag);
    void ResetUpdateInfo();

    QString FFileName;
    bool m_fModified = false;
    int32_t m_nUpdate = 0;
    TUpdateInfo m_rUpdateInfo;
    const TUpdateInfo* m_pU = nullptr;
    bool m_fPortable = false;
};

using TAppSetUFlag = TAppSettings::TAppSetUFlag;

// The program's one settings object; null while there is none. Start-up sets it; tests set it to an
// object of their own.
extern TAppSettings* g_pAppSettings;

// The program's settings, or their defaults while none are loaded (tests, tools).
const TAppSettings& AppSettingsOrDefaults();
// Whether the dates of connections are kept: off while no settings are loaded.
bool SaveConnectDates();
