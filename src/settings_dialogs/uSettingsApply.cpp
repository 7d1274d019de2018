/*
 * Copies the edited settings into the live ones inside one update bracket and manages the
 * program's autostart entry. ApplySettingsCopy fixes the order of the steps and hands groups of
 * settings to the helpers above it. A helper either calls the live object's setters or, for fields
 * assigned directly, compares the whole block first and reports one change for it. The autostart
 * functions work on the desktop entry and touch no settings.
 */
#include "settings_dialogs/uSettingsApply.h"

#include "app/uApp.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "platform/uAutoStart.h"

#include <cerrno>

namespace {

const QString c_sAutoStartName = QStringLiteral("Brelvapp");

bool SameListenItems(const std::vector<TListenItem>& A, const std::vector<TListenItem>& B)
{
    // The sizes must match before the loop, which indexes B by A's positions.
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i].m_fActive != B[i].m_fActive || A[i].m_nTcpPort != B[i].m_nTcpPort)
            return false;
    return true;
}

// The converter search's seven settings, copied and announced together or not at all.
void ApplyCvtSearch(const TAppSettings& C, TAppSettings& L)
{
    // A setting added to this block belongs in both the comparison and the copy: left out of the
    // comparison, a change to it alone would be dropped.
    if (C.m_fCvtSearchOn == L.m_fCvtSearchOn && C.m_nCvtSearchTypes == L.m_nCvtSearchTypes &&
        SameListenItems(C.m_aListenItems, L.m_aListenItems) && C.m_fForwardPorts == L.m_fForwardPorts &&
        C.m_nUdpScanPeriod == L.m_nUdpScanPeriod && C.m_nUdpRequestTO == L.m_nUdpRequestTO &&
        C.m_nUdpTries == L.m_nUdpTries)
        return;
    L.m_fCvtSearchOn = C.m_fCvtSearchOn;
    L.m_nCvtSearchTypes = C.m_nCvtSearchTypes;
    L.m_aListenItems = C.m_aListenItems;
    L.m_fForwardPorts = C.m_fForwardPorts;
    L.m_nUdpScanPeriod = C.m_nUdpScanPeriod;
    L.m_nUdpRequestTO = C.m_nUdpRequestTO;
    L.m_nUdpTries = C.m_nUdpTries;
    // The fields above are assigned without setters, so this call is what reports their change.
    L.SetCvtSearchChanged();
}

void ApplyHistory(const TAppSettings& C, TAppSettings& L, const IWinStateForm* AMainForm)
{
    if (C.m_nLoadParams == L.m_nLoadParams && C.m_nSaveParams == L.m_nSaveParams &&
        C.m_fDlgRelativePos == L.m_fDlgRelativePos && C.m_fCommonCtrCP == L.m_fCommonCtrCP &&
        C.m_fCommonFacCP == L.m_fCommonFacCP && C.m_fSaveConnectDate == L.m_fSaveConnectDate &&
        C.m_fTablesCollapse == L.m_fTablesCollapse)
        return;
    L.m_nLoadParams = C.m_nLoadParams;
    L.m_nSaveParams = C.m_nSaveParams;
    // Goes through its setter, unlike its neighbours, because the stored dialog positions are
    // converted against the main window when this option changes.
    L.SetDlgRelativePos(C.m_fDlgRelativePos, AMainForm);
    L.m_fCommonCtrCP = C.m_fCommonCtrCP;
    L.m_fCommonFacCP = C.m_fCommonFacCP;
    L.m_fSaveConnectDate = C.m_fSaveConnectDate;
    L.m_fTablesCollapse = C.m_fTablesCollapse;
    L.SetModifiedFlag(true);
}

void ApplyPopups(const TAppSettings& C, TAppSettings& L)
{
    if (C.m_nPopupScreen == L.m_nPopupScreen && C.m_nPopupPlace == L.m_nPopupPlace &&
        C.m_nPopupTimeout == L.m_nPopupTimeout && C.m_nPopupWidth == L.m_nPopupWidth &&
        C.m_nPopupHeight == L.m_nPopupHeight && C.m_nPopupMax == L.m_nPopupMax &&
        C.m_fPopupNoFullscr == L.m_fPopupNoFullscr)
        return;
    L.m_nPopupScreen = C.m_nPopupScreen;
    L.m_nPopupPlace = C.m_nPopupPlace;
    L.m_nPopupTimeout = C.m_nPopupTimeout;
    L.m_nPopupWidth = C.m_nPopupWidth;
    L.m_nPopupHeight = C.m_nPopupHeight;
    L.m_nPopupMax = C.m_nPopupMax;
    L.m_fPopupNoFullscr = C.m_fPopupNoFullscr;
    L.SetModifiedFlag(true);
}

// Readers, updates and folders: what the first notification announces.
void ApplyFirstPart(const TAppSettings& C, TAppSettings& L)
{
    L.SetDeskReader(C.m_nRdPortType, C.m_sDeskReader);
    L.SetUpdAutoCheck(C.m_fUpdAutoCheck);
    L.SetUpdBeta(C.m_fUpdBeta);
    L.SetScanReaders(C.m_nScanReaders);
    // Assigned directly, so the comparison is what keeps an unchanged value from marking the live
    // settings modified.
    if (L.m_fZI100Mod != C.m_fZI100Mod) {
        L.m_fZI100Mod = C.m_fZI100Mod;
        L.SetModifiedFlag(true);
    }
    L.SetDocDir(C.m_sDocDir, true);
    L.SetPhotoDir(C.m_sPhotoDir);
}

void ApplyDevices(const TAppSettings& C, TAppSettings& L)
{
    ApplyCvtSearch(C, L);
    L.SetCvtConnectOptions(C.m_fCvtRestoreConnect, C.m_fCvtUpdateFW, C.m_nCvtConnectTO, C.m_nCvtRequestTO,
                           C.m_nCvtRequestTries, C.m_nCvtStopBits, C.m_nCvtCheckPeriod);
    L.SetCtrSearchOptions(C.m_nCtrScanTO, C.m_nCtrScanTries, C.m_nCtrScanTries2, C.m_fExCtrScan, C.m_nCtrScanPeriod,
                          C.m_fReassignAddrs, C.m_fReassignAddr1, C.m_nScanRangeTO);
    L.SetNoCtrScanWhileOpen(C.m_fNoCtrScanWhileOpen);
    L.SetCtrConnectOptions1(C.m_fCtrRestoreConnect, C.m_fCtrUpdateFW, C.m_fAutoExit, C.m_nCtrRACParams);
    L.SetCtrEventFilter(C.m_fCtrEventFilter, C.m_nCtrEventMask);
    L.SetEvLogOptions(C.m_sEvLogDir, C.m_nEvLogSplit, C.m_nEvLogMin, C.m_sEvLogKeyFmt);
    L.SetEvLogFullShare(C.m_fEvLogFullShare);
    L.SetEvLogParams(C.m_nEvLogSValues, C.m_aEvLogOrder);
}

void ApplyInterface(const TAppSettings& C, TAppSettings& L, const IWinStateForm* AMainForm)
{
    // Only differing shortcuts are assigned, so an unchanged set does not mark the live settings
    // modified.
    if (!C.m_rShortcuts.SameMyShortcuts(L.m_rShortcuts)) {
        L.m_rShortcuts.Assign(C.m_rShortcuts);
        L.SetModifiedFlag(true);
    }
    L.SetPvOptions(C.m_fPVAutoShow, C.m_fPvAutoHide, C.m_nPvHideTO, C.m_fPvShowPhoto, C.m_fPVTblHeader,
                   C.m_nPVTblHidePars, C.m_aPVTblParsOrder);
    ApplyHistory(C, L, AMainForm);
    L.SetConfirms(C.m_nConfirms);
    L.SetSnapToEdges(C.m_fSnapToEdges);
    L.SetEditableCells(C.m_fEditableCells);
    L.SetShowToolBarHint(C.m_fShowToolbarHint);
    L.SetToolbarHintShortCuts(C.m_fHintShortCuts);
    L.SetShowPhotoHint(C.m_fShowPhotoHint);
    L.SetShowCommentHint(C.m_fShowCommentHint);
    L.SetMainTabs(C.m_nTabMinWidth, C.m_nTabMaxWidth, C.m_fStretchTabs, C.m_nTabShowClose, C.m_fTabRecentUse);
    L.SetAppMsgsMax(C.m_nAppMsgsMax);
    L.SetAmPanelPopupMode(C.m_fAmpPopupMode);
    L.SetAmPanelAutoHide(C.m_fAmpAutoHide);
    L.SetCtrConnectOptions2(C.m_fAdvCheckAtWrite, C.m_fFixEventPtrs, C.m_nRtcAskPeriod, C.m_nExtAskPeriod,
                            C.m_nSyncClockSec);
    L.SetEvMonMaxRows(C.m_nMaxEvMonRows);
    ApplyPopups(C, L);
}

void ApplyServices(const TAppSettings& C, TAppSettings& L)
{
    L.SetWebCam(C.m_sWebCam);
    L.SetWebCamMode(C.m_nWebcamMode);
    L.SetCsvParams(C.m_chCsvSep, C.m_fCsvUtf8);
    L.SetDebugLog(C.m_fDebugLog);
    L.SetDLogParams(C.m_nDLogLevel, C.m_nDLogComponents, C.m_nDLogMaxSize, C.m_fDLogClear);
    L.SetSingleInstance(C.m_fSingleInstance);
    L.SetCmdInBkgnd(C.m_fCmdInBkgnd);
    L.SetPrettyJson(C.m_fPrettyJson);
    L.SetExcludeCom(C.m_aExcludeCom);
    L.SetAutoExitSec(C.m_nAutoExitSec);
}

} // namespace

// Each step relies on the bracket opened at the top. Settings copied before a step raises stay in
// ALive, as nothing here rolls them back.
bool ApplySettingsCopy(const TAppSettings& ACopy, TAppSettings& ALive, bool AAutorun, const TSettingsApplyEnv& AEnv)
{
    const TAppSettings& C = ACopy;
    TAppSettings& L = ALive;
    TUpdateGuard<TAppSettings> upd(L);
    // Runs before any setting is copied, so when the entry cannot be written the exception leaves
    // the settings in ALive as they were.
    if (AEnv.m_fnAutoStart)
        AEnv.m_fnAutoStart(AAutorun);
    ApplyFirstPart(C, L);
    // Observers are told here, inside the bracket, so that they have handled the new folders
    // before SetBackupParams runs.
    L.DoNotifyAll();

    L.SetBackupParams(C.m_sBackupDir, C.m_nBakStorMode, C.m_nBakStorDuration, C.m_nBakStorMax);
    // The result is only kept for the caller; the remaining settings are still applied when the
    // language changed.
    const bool fLanguage = L.SetLanguage(C.m_nLanguage);
    L.SetTrayIcon(C.m_fTrayMinimize, C.m_fTrayIconAlways);
    // Only the fonts of the copy's current theme are taken over; without a current theme the live
    // fonts stay.
    if (const TAppTheme* theme = C.GetCurrentTheme())
        L.SetFonts(theme->m_oFonts);
    ApplyDevices(C, L);
    L.SetEMailParams(C.m_sEMailFrom, C.m_sEMailTo, C.m_sEMailSmtpServer, C.m_nEMailSmtpPort, C.m_nEMailSslMode,
                     C.m_fEMailAuth, C.m_sEMailLogin, C.m_sEMailPassword);
    L.SetTgParams(C.m_sTgToken, C.m_sTgTo);
    ApplyInterface(C, L, AEnv.m_pMainForm);
    ApplyServices(C, L);
    // Closed explicitly, so that the remaining notifications go out before the function returns
    // and the caller can ask for a restart.
    upd.Close();
    return fLanguage;
}

void WriteProgramAutoStart(bool AWrite)
{
    // Removing an entry that does not exist counts as done. Writing does not stop here even when
    // the entry exists, so its command line is renewed with the path of the running executable.
    if (!AWrite && !IsAutoStart(c_sAutoStartName))
        return;
    // The quotes keep a path with spaces in one piece: "/opt/my app/prog" /autorun is a program
    // and one argument.
    const QString sCmdLine = QStringLiteral("\"%1\" /autorun").arg(TApp::ExeFileName());
    if (!SetAutoStart(AWrite, c_sAutoStartName, sCmdLine)) {
        // Saved at once, because building the message below makes further calls that may overwrite
        // errno.
        const int nErr = errno;
        throw EOSError(QStringLiteral("The autostart entry \"%1\" could not be %2.")
                           .arg(XdgAutoStartFile(c_sAutoStartName),
                                AWrite ? QStringLiteral("written") : QStringLiteral("removed")),
                       nErr);
    }
}

bool ProgramAutoStartExists()
{
    return IsAutoStart(c_sAutoStartName);
}
