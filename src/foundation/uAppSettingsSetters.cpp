// The setters of TAppSettings: compare, store, mark modified, raise the change flag in a bracket.

#include "foundation/uAppSettings.h"

#include "foundation/uUpdateBracket.h"

#include <algorithm>

using enum TAppSettings::TAppSetUFlag;

// Stores AValue if Differs finds a change, and reports whether it did, so that callers can add
// follow-up work as SetUpdAutoCheck does. It opens no bracket and raises no flag; StoreInBracket
// adds the bracket, StoreFlagged the bracket and a flag.
template <class T> bool TAppSettings::Store(T& AField, const T& AValue)
{
    if (!Differs(AField, AValue))
        return false;
    AField = AValue;
    m_fModified = true;
    return true;
}

template <class T> bool TAppSettings::StoreInBracket(T& AField, const T& AValue)
{
    if (!Differs(AField, AValue))
        return false;
    // Created after the comparison, so an unchanged value opens no bracket. It is destroyed on
    // return, when the field and m_fModified already hold their new state.
    TUpdateGuard<TAppSettings> upd(*this);
    AField = AValue;
    m_fModified = true;
    return true;
}

// The usual way for a single field with an update flag. Setters for several fields that belong
// together spell out the same steps by hand: compare all, open the bracket, assign, mark, flag.
// That way the group is announced once and not field by field.
template <class T> bool TAppSettings::StoreFlagged(T& AField, const T& AValue, TAppSetUFlag AFlag)
{
    if (!Differs(AField, AValue))
        return false;
    TUpdateGuard<TAppSettings> upd(*this);
    AField = AValue;
    m_fModified = true;
    // Has to stand within the guard's lifetime, so that the flag is set by the time the bracket
    // closes.
    AddUpdateFlag(AFlag);
    return true;
}

// Makes no comparison, since SetCvtSearchChanged and SetExtToolsChanged pass no value to compare.
// Each call marks the settings modified and raises the flag, so it should be called only after a
// real change.
void TAppSettings::Changed(TAppSetUFlag AFlag)
{
    TUpdateGuard<TAppSettings> upd(*this);
    m_fModified = true;
    AddUpdateFlag(AFlag);
}

namespace {

// One bit of a set, as the bit setters see it: ordinals at or above ALimit change nothing.
template <class S, class E> bool WithBit(const S& ASet, E AFlag, bool ASet_, int ALimit, S& VResult)
{
    // The limit is tested first, so Contains is not asked about an ordinal beyond it: with a limit
    // of 8, ordinal 8 returns false at once. A bit already in the wanted state returns false too.
    // In both cases VResult is not filled and must not be stored.
    if (Ord(AFlag) >= ALimit || ASet.Contains(AFlag) == ASet_)
        return false;
    // Works on a copy, so the other bits are carried over and the live field stays as it is until
    // a Store function takes the result.
    VResult = ASet;
    if (ASet_)
        VResult.Include(AFlag);
    else
        VResult.Exclude(AFlag);
    return true;
}

// Takes the list by value, so the caller's list keeps its order. The comparison goes by character,
// not by number: "COM10" comes before "COM2".
QStringList Sorted(QStringList AList)
{
    std::sort(AList.begin(), AList.end());
    return AList;
}

bool SameListenItems(const std::vector<TListenItem>& A, const std::vector<TListenItem>& B)
{
    // Passing both end iterators makes lists of different length unequal instead of reading past
    // the shorter one. Order counts as well, and a difference in a field other than these two
    // would go unnoticed.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TListenItem& a, const TListenItem& b) {
        return a.m_fActive == b.m_fActive && a.m_nTcpPort == b.m_nTcpPort;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Without a change flag

bool TAppSettings::SetLanguage(uint32_t Value)
{
    return Store(m_nLanguage, Value);
}

bool TAppSettings::SetConfirmFlag(TConfirmFlag AFlag, bool ASet)
{
    TConfirmFlags v;
    // The && keeps v from being stored when WithBit has refused the change and left it unfilled.
    return WithBit(m_nConfirms, AFlag, ASet, 16, v) && Store(m_nConfirms, v);
}

void TAppSettings::SetConfirms(TConfirmFlags Value)
{
    Store(m_nConfirms, Value);
}

bool TAppSettings::SetKeyEditFormat(const QString& Value)
{
    // The edit format gets a bracket but no change flag, whereas SetKeyViewFormat raises
    // asufKeyFormat.
    return StoreInBracket(m_sKeyEditFmt, Value);
}

bool TAppSettings::SetKeyNumFlags(TKeyNumFlags Value)
{
    return StoreInBracket(m_nKeyNumFlags, Value);
}

void TAppSettings::SetSingleInstance(bool Value)
{
    Store(m_fSingleInstance, Value);
}

void TAppSettings::SetCmdInBkgnd(bool Value)
{
    Store(m_fCmdInBkgnd, Value);
}

void TAppSettings::SetPrettyJson(bool Value)
{
    Store(m_fPrettyJson, Value);
}

void TAppSettings::SetAutoExitSec(uint32_t Value)
{
    Store(m_nAutoExitSec, Value);
}

void TAppSettings::SetPhotoDir(const QString& Value)
{
    Store(m_sPhotoDir, Value);
}

bool TAppSettings::SetBackupParams(const QString& ADir, TBackupStorageMode AMode, int32_t ADuration, int32_t AMax)
{
    // The four values count as one setting: a single difference stores them all, and false tells
    // the caller that nothing changed.
    if (m_sBackupDir == ADir && m_nBakStorMode == AMode && m_nBakStorDuration == ADuration && m_nBakStorMax == AMax)
        return false;
    m_sBackupDir = ADir;
    m_nBakStorMode = AMode;
    m_nBakStorDuration = ADuration;
    m_nBakStorMax = AMax;
    m_fModified = true;
    return true;
}

void TAppSettings::SetUpdAutoCheck(bool Value)
{
    // A real change from off to on also resets the period to 75. Calling this again with true
    // leaves the period as it is, because Store then returns false.
    if (Store(m_fUpdAutoCheck, Value) && Value)
        m_nUpdAutoPeriod = 75;
}

void TAppSettings::SetUpdBeta(bool Value)
{
    // A change in either direction clears m_nUpdNewVersion; setting the same value again keeps it.
    if (Store(m_fUpdBeta, Value))
        m_nUpdNewVersion = 0;
}

void TAppSettings::SetUpdIgnoreVersion(uint32_t Value)
{
    Store(m_nUpdIgnoreVersion, Value);
}

void TAppSettings::SetExcludeCom(const QStringList& Value)
{
    // Sorting before the comparison means that a list differing just in its order is not a change.
    Store(m_aExcludeCom, Sorted(Value));
}

void TAppSettings::SetNotCvtPorts(const QStringList& Value)
{
    // AddNotCvtPort relies on this order for its binary search.
    Store(m_aNotCvtPorts, Sorted(Value));
}

bool TAppSettings::AddNotCvtPort(const QString& APortName)
{
    // Needs m_aNotCvtPorts in the order that Sorted gives. The result is the first entry not less
    // than APortName, which is either the port itself or the place to insert it: for "COM3" in
    // {"COM1", "COM5"} it points at "COM5".
    auto it = std::lower_bound(m_aNotCvtPorts.begin(), m_aNotCvtPorts.end(), APortName);
    if (it != m_aNotCvtPorts.end() && *it == APortName)
        return false;
    // Inserting at that place keeps the list sorted without another sort.
    m_aNotCvtPorts.insert(it, APortName);
    m_fModified = true;
    return true;
}

// Puts both lists into the order that AddNotCvtPort and the comparisons in the list setters depend
// on, for lists filled by other means. The entries stay the same, and m_fModified is not set.
void TAppSettings::SortPortLists()
{
    m_aExcludeCom = Sorted(m_aExcludeCom);
    m_aNotCvtPorts = Sorted(m_aNotCvtPorts);
}

void TAppSettings::SetAutoWriteCtrFlag(TCtrParamKind AFlag, bool ASet)
{
    TCtrParamKinds v;
    if (WithBit(m_nAutoWriteCtr, AFlag, ASet, 32, v))
        Store(m_nAutoWriteCtr, v);
}

void TAppSettings::SetCtrRACParamsFlag(TCtrParamKind AFlag, bool ASet)
{
    TCtrParamKinds v;
    if (WithBit(m_nCtrRACParams, AFlag, ASet, 32, v))
        Store(m_nCtrRACParams, v);
}

bool TAppSettings::SetConnPanRatio(double ARatio)
{
    return Store(m_dConnPanRatio, ARatio);
}

void TAppSettings::SetAmPanelHeight(int32_t Value)
{
    if (m_nAmpHeight == Value)
        return;
    m_nAmpHeight = Value;
    // The height is stored in any case, but the file needs saving only if the height goes into it:
    // WriteUiArea tests the same flag.
    if (m_nSaveParams.Contains(THistoryFlag::hfAmpSize))
        m_fModified = true;
}

void TAppSettings::SetAppMsgsMax(int32_t Value)
{
    Store(m_nAppMsgsMax, Value);
}

void TAppSettings::SetEMailParams(const QString& AFrom, const QString& ATo, const QString& ASmtpServer,
                                  uint16_t ASmtpPort, TEMailSSLMode ASSLMode, bool AAuth, const QString& ALogin,
                                  const QString& APassword)
{
    // All eight values are compared before anything is assigned, so a call with equal values
    // leaves m_fModified alone. A further parameter has to go into both the test and the
    // assignments, or a change to it alone would be dropped.
    if (m_sEMailFrom == AFrom && m_sEMailTo == ATo && m_sEMailSmtpServer == ASmtpServer &&
        m_nEMailSmtpPort == ASmtpPort && m_nEMailSslMode == ASSLMode && m_fEMailAuth == AAuth &&
        m_sEMailLogin == ALogin && m_sEMailPassword == APassword)
        return;
    m_sEMailFrom = AFrom;
    m_sEMailTo = ATo;
    m_sEMailSmtpServer = ASmtpServer;
    m_nEMailSmtpPort = ASmtpPort;
    m_nEMailSslMode = ASSLMode;
    m_fEMailAuth = AAuth;
    m_sEMailLogin = ALogin;
    m_sEMailPassword = APassword;
    m_fModified = true;
}

void TAppSettings::SetTgParams(const QString& AToken, const QString& ATo)
{
    if (m_sTgToken == AToken && m_sTgTo == ATo)
        return;
    m_sTgToken = AToken;
    m_sTgTo = ATo;
    m_fModified = true;
}

void TAppSettings::SetSendTgParams(TTgTextFormat AFormat, bool ASilent, bool ANoPreview)
{
    if (m_nTgFormat == AFormat && m_fTgSilent == ASilent && m_fTgNoPreview == ANoPreview)
        return;
    m_nTgFormat = AFormat;
    m_fTgSilent = ASilent;
    m_fTgNoPreview = ANoPreview;
    m_fModified = true;
}

void TAppSettings::SetCsvParams(QChar ASep, bool AUtf8)
{
    if (m_chCsvSep == ASep && m_fCsvUtf8 == AUtf8)
        return;
    m_chCsvSep = ASep;
    m_fCsvUtf8 = AUtf8;
    m_fModified = true;
}

void TAppSettings::SetWebCamMode(int32_t Value)
{
    StoreInBracket(m_nWebcamMode, Value);
}

void TAppSettings::SetWebCamScaling(TPhotoScaling Value)
{
    StoreInBracket(m_nWebCamScaling, Value);
}

void TAppSettings::SetWebCamFileFilter(int32_t Value)
{
    StoreInBracket(m_nWebCamFileFilter, Value);
}

void TAppSettings::SetCurrCtrPage(int32_t Value)
{
    if (m_nCtrCurrPage == Value)
        return;
    m_nCtrCurrPage = Value;
    // As with the panel height, the page is kept in memory in any case and calls for saving only
    // while hfCtrCurrPage is on.
    if (m_nSaveParams.Contains(THistoryFlag::hfCtrCurrPage))
        m_fModified = true;
}

void TAppSettings::SetCurrFacPage(int32_t Value)
{
    if (m_nFacCurrPage == Value)
        return;
    m_nFacCurrPage = Value;
    if (m_nSaveParams.Contains(THistoryFlag::hfFacCurrPage))
        m_fModified = true;
}

void TAppSettings::SetNoCtrScanWhileOpen(bool Value)
{
    Store(m_fNoCtrScanWhileOpen, Value);
}

void TAppSettings::SetCtrConnectOptions1(bool ARestoreConnect, bool AUpdateFW, bool AAutoExit,
                                         TCtrParamKinds ARACParams)
{
    if (m_fCtrRestoreConnect == ARestoreConnect && m_fCtrUpdateFW == AUpdateFW && m_fAutoExit == AAutoExit &&
        m_nCtrRACParams == ARACParams)
        return;
    // This bracket carries no change flag, in contrast to SetCtrConnectOptions2, which raises
    // asufCtrConnect.
    TUpdateGuard<TAppSettings> upd(*this);
    m_fCtrRestoreConnect = ARestoreConnect;
    m_fCtrUpdateFW = AUpdateFW;
    m_fAutoExit = AAutoExit;
    m_nCtrRACParams = ARACParams;
    m_fModified = true;
}

void TAppSettings::SetLastFacId(int64_t Value)
{
    Store(m_nLastFacId, Value);
}

void TAppSettings::SetEvLogFullShare(bool Value)
{
    Store(m_fEvLogFullShare, Value);
}

void TAppSettings::SetNewActionType(TTaskActionType Value)
{
    Store(m_nNewActionType, Value);
}

void TAppSettings::SetNewNotifType(TNotificationType Value)
{
    Store(m_nNewNotifType, Value);
}

void TAppSettings::SetNewTriggerType(TTaskTriggerType Value)
{
    Store(m_nNewTriggerType, Value);
}

void TAppSettings::SetTaskPLWidth(int32_t Value)
{
    Store(m_nTaskPLWidth, Value);
}

void TAppSettings::SetEditableCells(bool Value)
{
    Store(m_fEditableCells, Value);
}

void TAppSettings::SetClockTwoCircles(bool Value)
{
    Store(m_fClockTwoCircles, Value);
}

void TAppSettings::SetInputEditVarDlgParams(bool AShowList, int32_t AColWidth)
{
    if (m_fIEVDlgShowList == AShowList && m_fIEVDlgColWidth == AColWidth)
        return;
    m_fIEVDlgShowList = AShowList;
    m_fIEVDlgColWidth = AColWidth;
    m_fModified = true;
}

void TAppSettings::SetInputMemoVarDlgParams(bool AShowList, int32_t AColWidth)
{
    if (m_fIMVDlgShowList == AShowList && m_fIMVDlgColWidth == AColWidth)
        return;
    m_fIMVDlgShowList = AShowList;
    m_fIMVDlgColWidth = AColWidth;
    m_fModified = true;
}

void TAppSettings::SetTasksSort(int32_t Value)
{
    StoreInBracket(m_nTaskSort, Value);
}

void TAppSettings::SetDevSort(int32_t Value)
{
    StoreInBracket(m_nDevSort, Value);
}

void TAppSettings::SetCtrSort(int32_t Value)
{
    StoreInBracket(m_nCtrSort, Value);
}

bool TAppSettings::SetPvAutoShow(bool Value)
{
    // Sets a field that SetPvOptions sets too, but without raising asufPV.
    return Store(m_fPVAutoShow, Value);
}

// ---------------------------------------------------------------------------------------------
// With a change flag

bool TAppSettings::SetKeyViewFormat(const QString& Value)
{
    return StoreFlagged(m_sKeyViewFmt, Value, asufKeyFormat);
}

bool TAppSettings::SetQuickSearchCaseSensitive(bool Value)
{
    return StoreFlagged(m_fQSCaseSensitive, Value, asufQSPanel);
}

bool TAppSettings::SetQuickSearchRegEx(bool Value)
{
    return StoreFlagged(m_fQSRegEx, Value, asufQSPanel);
}

void TAppSettings::SetDocDir(const QString& Value, bool ASetModified)
{
    if (m_sDocDir == Value)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_sDocDir = Value;
    // ASetModified decides just whether the settings count as changed for saving. The flag below
    // is raised either way, so a directory set with false is still announced.
    if (ASetModified)
        m_fModified = true;
    AddUpdateFlag(asufDocDir);
}

void TAppSettings::SetDeskReader(TPortType APortType, const QString& APortName)
{
    // Type and name are compared together: the same name under another port type is a change.
    if (m_nRdPortType == APortType && m_sDeskReader == APortName)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_nRdPortType = APortType;
    m_sDeskReader = APortName;
    m_fModified = true;
    AddUpdateFlag(asufDeskReader);
}

void TAppSettings::SetScanReaders(TReaderTypes Value)
{
    StoreFlagged(m_nScanReaders, Value, asufRdSearch);
}

void TAppSettings::SetReaderMode(TReaderMode Value)
{
    StoreFlagged(m_nReaderMode, Value, asufReaderMode);
}

void TAppSettings::SetKeySource(TKeySourceType Value)
{
    // Shares asufReaderMode with SetReaderMode, SetReaderModeOn and SetDeskRdInput, so the flag
    // alone does not say which of these values changed.
    StoreFlagged(m_nKeySource, Value, asufReaderMode);
}

void TAppSettings::SetReaderModeOn(bool Value)
{
    if (m_fReaderModeOn == Value)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fReaderModeOn = Value;
    // Raised without setting m_fModified: switching the mode on or off is announced but does not
    // by itself make the settings due for saving.
    AddUpdateFlag(asufReaderMode);
}

void TAppSettings::SetDeskRdInput(bool AEnabled)
{
    TUpdateGuard<TAppSettings> upd(*this);
    // A counter, not a switch: two calls with true need two with false to get back to the start,
    // so callers have to pair them. Nothing is compared, and the flag is raised on each call, even
    // when the count goes from 1 to 2.
    m_nDeskRdInput += AEnabled ? 1 : -1;
    AddUpdateFlag(asufReaderMode);
}

void TAppSettings::SetDebugLog(bool AEnabled)
{
    StoreFlagged(m_fDebugLog, AEnabled, asufDebugLog);
}

void TAppSettings::SetDLogParams(TLogLevel ALevel, TLogComponents AComponents, uint32_t ASize, bool AClear)
{
    // Covers fields that also have setters of their own. Using this one for several changes gives
    // a single bracket and a single asufDebugLog.
    if (m_nDLogLevel == ALevel && m_nDLogComponents == AComponents && m_nDLogMaxSize == ASize && m_fDLogClear == AClear)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_nDLogLevel = ALevel;
    m_nDLogComponents = AComponents;
    m_nDLogMaxSize = ASize;
    m_fDLogClear = AClear;
    m_fModified = true;
    AddUpdateFlag(asufDebugLog);
}

void TAppSettings::SetDLogLevel(TLogLevel Value)
{
    StoreFlagged(m_nDLogLevel, Value, asufDebugLog);
}

void TAppSettings::SetDLogClear(bool Value)
{
    StoreFlagged(m_fDLogClear, Value, asufDebugLog);
}

bool TAppSettings::SetDLogComponents(TLogComponents Value)
{
    return StoreFlagged(m_nDLogComponents, Value, asufDebugLog);
}

void TAppSettings::SetDLogComponent(TLogComponent AComp, bool ASet)
{
    TLogComponents v;
    // Goes through SetDLogComponents, so storing and flagging the set stay in one place.
    if (WithBit(m_nDLogComponents, AComp, ASet, 8, v))
        SetDLogComponents(v);
}

void TAppSettings::SetTrayIcon(bool AMinimize, bool AAlways)
{
    if (m_fTrayMinimize == AMinimize && m_fTrayIconAlways == AAlways)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fTrayMinimize = AMinimize;
    m_fTrayIconAlways = AAlways;
    m_fModified = true;
    AddUpdateFlag(asufTrayIcon);
}

void TAppSettings::SetCvtSearchTypes(TCvtTypes Value)
{
    StoreFlagged(m_nCvtSearchTypes, Value, asufCvtSearch);
}

bool TAppSettings::SetAllListenPortCheck(bool ACheck)
{
    // Changes a copy first, so that the comparison below can tell whether any item really differs.
    // An empty list, or one already in the wanted state, ends there with false.
    std::vector<TListenItem> items = m_aListenItems;
    for (TListenItem& item : items)
        item.m_fActive = ACheck;
    if (SameListenItems(items, m_aListenItems))
        return false;
    TUpdateGuard<TAppSettings> upd(*this);
    m_aListenItems = std::move(items);
    m_fModified = true;
    AddUpdateFlag(asufCvtSearch);
    return true;
}

void TAppSettings::SetCvtSearchChanged()
{
    Changed(asufCvtSearch);
}

void TAppSettings::SetCvtConnectOptions(bool ARestoreConnect, bool AUpdateFW, int32_t AConnectTO, int32_t ARequestTO,
                                        int32_t ARequestTries, uint8_t AStopBits, uint32_t ACheckPeriod)
{
    if (m_fCvtRestoreConnect == ARestoreConnect && m_fCvtUpdateFW == AUpdateFW && m_nCvtConnectTO == AConnectTO &&
        m_nCvtRequestTO == ARequestTO && m_nCvtRequestTries == ARequestTries && m_nCvtStopBits == AStopBits &&
        m_nCvtCheckPeriod == ACheckPeriod)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fCvtRestoreConnect = ARestoreConnect;
    m_fCvtUpdateFW = AUpdateFW;
    m_nCvtConnectTO = AConnectTO;
    m_nCvtRequestTO = ARequestTO;
    m_nCvtRequestTries = ARequestTries;
    m_nCvtStopBits = AStopBits;
    m_nCvtCheckPeriod = ACheckPeriod;
    m_fModified = true;
    AddUpdateFlag(asufCvtConnect);
}

void TAppSettings::SetDevFilterFlag(TDevFilterFlag AFlag, bool ASet)
{
    TDevFilterFlags v;
    // The limit 16 is the capacity of this filter's set. ReadUiArea raises the same flag when it
    // loads the filter from the file.
    if (WithBit(m_nDevFilterFlags, AFlag, ASet, 16, v))
        StoreFlagged(m_nDevFilterFlags, v, asufDevFilter);
}

void TAppSettings::SetCtrFilterFlag(TCtrFilterFlag AFlag, bool ASet)
{
    TCtrFilterFlags v;
    if (WithBit(m_nCtrFilterFlags, AFlag, ASet, 8, v))
        StoreFlagged(m_nCtrFilterFlags, v, asufCtrFilter);
}

void TAppSettings::SetTaskFilterFlag(TTaskFilterFlag AFlag, bool ASet)
{
    TTaskFilterFlags v;
    if (WithBit(m_nTaskFiltFlags, AFlag, ASet, 8, v))
        StoreFlagged(m_nTaskFiltFlags, v, asufTaskFilter);
}

void TAppSettings::SetShowBarFlag(TShowBarFlag AFlag, bool ASet)
{
    TShowBarFlags v;
    // StoreFlagged gets the whole set; the bits of the other bars are in v because WithBit starts
    // from a copy.
    if (WithBit(m_nShowBars, AFlag, ASet, 8, v))
        StoreFlagged(m_nShowBars, v, asufGui);
}

void TAppSettings::SetAmPanelPopupMode(bool Value)
{
    StoreFlagged(m_fAmpPopupMode, Value, asufAMPanel);
}

void TAppSettings::SetAmPanelAutoHide(bool Value)
{
    StoreFlagged(m_fAmpAutoHide, Value, asufAMPanel);
}

void TAppSettings::SetAmPanelCollapsed(bool Value)
{
    if (m_fAmpCollapsed == Value)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fAmpCollapsed = Value;
    // Saving depends on hfAmpCollapsed, the test WriteUiArea makes before it writes the value. The
    // flag below does not, so the change is announced even when it is not going to be saved.
    if (m_nSaveParams.Contains(THistoryFlag::hfAmpCollapsed))
        m_fModified = true;
    AddUpdateFlag(asufAMPanel);
}

void TAppSettings::SetExtToolsChanged()
{
    Changed(asufExtTools);
}

void TAppSettings::SetWebCam(const QString& Value)
{
    StoreFlagged(m_sWebCam, Value, asufWebcam);
}

void TAppSettings::SetCtrPLCollapsed(bool Value)
{
    StoreFlagged(m_fCtrPLCollapsed, Value, asufPLPanel);
}

void TAppSettings::SetCtrPLBigIcons(bool Value)
{
    StoreFlagged(m_fCtrPLBigIcons, Value, asufPLPanel);
}

void TAppSettings::SetFacPLCollapsed(bool Value)
{
    StoreFlagged(m_fFacPLCollapsed, Value, asufPLPanel);
}

void TAppSettings::SetFacPLBigIcons(bool Value)
{
    StoreFlagged(m_fFacPLBigIcons, Value, asufPLPanel);
}

void TAppSettings::SetCtrEventFilter(bool AEnabled, uint64_t AEventIds)
{
    // A different mask counts as a change even while the filter is off.
    if (m_fCtrEventFilter == AEnabled && m_nCtrEventMask == AEventIds)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fCtrEventFilter = AEnabled;
    m_nCtrEventMask = AEventIds;
    m_fModified = true;
    AddUpdateFlag(asufEventFilter);
}

void TAppSettings::SetCtrSearchOptions(int32_t AScanReqTO, int32_t AScanReqTry, int32_t AScanReqTry2, bool AExCtrScan,
                                       int32_t AScanPeriod, bool AReassignAddrs, bool AReassignAddr1,
                                       int32_t AScanRangeTO)
{
    // Several int32_t parameters stand side by side here, so a call with two of them swapped still
    // compiles. When editing, check each parameter against its field in both the test and the
    // assignments.
    if (m_nCtrScanTO == AScanReqTO && m_nCtrScanTries == AScanReqTry && m_nCtrScanTries2 == AScanReqTry2 &&
        m_fExCtrScan == AExCtrScan && m_nCtrScanPeriod == AScanPeriod && m_fReassignAddrs == AReassignAddrs &&
        m_fReassignAddr1 == AReassignAddr1 && m_nScanRangeTO == AScanRangeTO)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_nCtrScanTO = AScanReqTO;
    m_nCtrScanTries = AScanReqTry;
    m_nCtrScanTries2 = AScanReqTry2;
    m_fExCtrScan = AExCtrScan;
    m_nCtrScanPeriod = AScanPeriod;
    m_fReassignAddrs = AReassignAddrs;
    m_fReassignAddr1 = AReassignAddr1;
    m_nScanRangeTO = AScanRangeTO;
    m_fModified = true;
    AddUpdateFlag(asufCtrSearch);
}

void TAppSettings::SetCtrConnectOptions2(bool AAdvCheckAtWrite, bool AFixEventPtrs, int32_t ARtcAskPeriod,
                                         int32_t AExtAskPeriod, int32_t ASyncClockSec)
{
    if (m_fAdvCheckAtWrite == AAdvCheckAtWrite && m_fFixEventPtrs == AFixEventPtrs &&
        m_nRtcAskPeriod == ARtcAskPeriod && m_nExtAskPeriod == AExtAskPeriod && m_nSyncClockSec == ASyncClockSec)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fAdvCheckAtWrite = AAdvCheckAtWrite;
    m_fFixEventPtrs = AFixEventPtrs;
    m_nRtcAskPeriod = ARtcAskPeriod;
    m_nExtAskPeriod = AExtAskPeriod;
    m_nSyncClockSec = ASyncClockSec;
    m_fModified = true;
    AddUpdateFlag(asufCtrConnect);
}

void TAppSettings::SetEvMonMaxRows(int32_t Value)
{
    StoreFlagged(m_nMaxEvMonRows, Value, asufEventMon);
}

void TAppSettings::SetEvLogOptions(const QString& ADir, TEvLogSplitMode ASplit, int32_t AMinEvents,
                                   const QString& AKeyFmt)
{
    if (m_sEvLogDir == ADir && m_nEvLogSplit == ASplit && m_nEvLogMin == AMinEvents && m_sEvLogKeyFmt == AKeyFmt)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_sEvLogDir = ADir;
    m_nEvLogSplit = ASplit;
    m_nEvLogMin = AMinEvents;
    m_sEvLogKeyFmt = AKeyFmt;
    m_fModified = true;
    AddUpdateFlag(asufEventLog);
}

void TAppSettings::SetEvLogParams(TEvLogParams ASValues, const TEvLogParsOrder& AOrder)
{
    // The order counts as well as the set: moving one parameter is enough to raise asufEventLog,
    // the flag SetEvLogOptions uses too.
    if (m_nEvLogSValues == ASValues && m_aEvLogOrder == AOrder)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_nEvLogSValues = ASValues;
    m_aEvLogOrder = AOrder;
    m_fModified = true;
    AddUpdateFlag(asufEventLog);
}

void TAppSettings::SetNoSortHeader(bool Value)
{
    StoreFlagged(m_fNoSortHeader, Value, asufGui);
}

void TAppSettings::SetSnapToEdges(bool Value)
{
    StoreFlagged(m_fSnapToEdges, Value, asufGui);
}

void TAppSettings::SetMainTabs(int32_t ATabMinWidth, int32_t ATabNormWidth, bool AStretchTabs,
                               TSmartTabShowClose ATabShowClose, bool ATabRecentUse)
{
    if (m_nTabMinWidth == ATabMinWidth && m_nTabMaxWidth == ATabNormWidth && m_fStretchTabs == AStretchTabs &&
        m_nTabShowClose == ATabShowClose && m_fTabRecentUse == ATabRecentUse)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_nTabMinWidth = ATabMinWidth;
    // ATabNormWidth is stored as the maximum width, the field that ReadUiArea fills from
    // "tabMaxWidth".
    m_nTabMaxWidth = ATabNormWidth;
    m_fStretchTabs = AStretchTabs;
    m_nTabShowClose = ATabShowClose;
    m_fTabRecentUse = ATabRecentUse;
    m_fModified = true;
    AddUpdateFlag(asufMainTabs);
}

bool TAppSettings::SetPvAutoHide(bool Value)
{
    return StoreFlagged(m_fPvAutoHide, Value, asufPV);
}

void TAppSettings::SetPvOptions(bool AAutoShow, bool AAutoHide, uint32_t ATimeout, bool AShowPhoto, bool ATblHeader,
                                TPVTblParams ATblHidePars, const TPVTblParsOrder& AOrder)
{
    if (m_fPVAutoShow == AAutoShow && m_fPvAutoHide == AAutoHide && m_nPvHideTO == ATimeout &&
        m_fPvShowPhoto == AShowPhoto && m_fPVTblHeader == ATblHeader && m_nPVTblHidePars == ATblHidePars &&
        m_aPVTblParsOrder == AOrder)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_fPVAutoShow = AAutoShow;
    m_fPvAutoHide = AAutoHide;
    m_nPvHideTO = ATimeout;
    m_fPvShowPhoto = AShowPhoto;
    m_fPVTblHeader = ATblHeader;
    m_nPVTblHidePars = ATblHidePars;
    m_aPVTblParsOrder = AOrder;
    m_fModified = true;
    AddUpdateFlag(asufPV);
}

void TAppSettings::SetToolbarSettings(TMyToolbarId ATbId, const TMyToolbarSettings& AParams)
{
    // InRange comes first because ATbId is used as an index right after it. An id out of range is
    // ignored without notice, just as settings equal to the present ones are.
    if (!TMyToolbarsSettings::InRange(ATbId) || m_aToolBars[ATbId] == AParams)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_aToolBars[ATbId].Assign(AParams);
    m_fModified = true;
    // Tool bars are flagged by id and not through a common TAppSetUFlag, so a change to one bar is
    // not reported for the others.
    AddToolbarUpdate(ATbId);
}

void TAppSettings::SetToolbarVisible(TMyToolbarId ATbId, bool AVisible)
{
    if (!TMyToolbarsSettings::InRange(ATbId) || m_aToolBars[ATbId].GetVisible() == AVisible)
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    m_aToolBars[ATbId].SetVisible(AVisible);
    m_fModified = true;
    AddToolbarUpdate(ATbId);
}

void TAppSettings::SetShowToolBarHint(bool Value)
{
    StoreFlagged(m_fShowToolbarHint, Value, asufTbHint);
}

void TAppSettings::SetToolbarHintShortCuts(bool Value)
{
    StoreFlagged(m_fHintShortCuts, Value, asufTbHint);
}

void TAppSettings::SetShowPhotoHint(bool Value)
{
    // Shares asufTableHint with SetShowCommentHint; ReadUiArea raises it whenever the "ui" section
    // is present.
    StoreFlagged(m_fShowPhotoHint, Value, asufTableHint);
}

void TAppSettings::SetShowCommentHint(bool Value)
{
    StoreFlagged(m_fShowCommentHint, Value, asufTableHint);
}

void TAppSettings::SetColumnsChanged(TMyTableId ATableId)
{
    // The caller passes no column values, so nothing can be compared: each call marks the settings
    // modified and flags the table.
    TUpdateGuard<TAppSettings> upd(*this);
    m_fModified = true;
    AddTableUpdate(ATableId);
}

void TAppSettings::SetFonts(const TAppThemeFonts& AFonts)
{
    TAppTheme* theme = GetCurrentTheme();
    // Without a current theme there is nowhere to put the fonts, and the call has no effect. The
    // null test has to come first because the comparison already reads the theme's map.
    if (theme == nullptr || SameThemeFonts(theme->m_oFonts, AFonts))
        return;
    TUpdateGuard<TAppSettings> upd(*this);
    // Replaces the whole map of the current theme, so ids missing from AFonts are gone afterwards.
    // Other themes keep their fonts.
    theme->m_oFonts = AFonts;
    m_fModified = true;
    AddUpdateFlag(asufFonts);
}
