/*
 * Keeps the interface settings in plain value types: 8-bit enumerations, flag sets packed by TSet,
 * and records whose members carry their own defaults. Many enumerators double as positions, since
 * TMyShortcuts indexes its array by action ordinal and a TMyTableSettings entry stands at its
 * column id less one, so inserting or reordering one changes what existing data means. In every
 * set here the second TSet argument is above the highest ordinal, a relation to keep when a flag
 * is added. Flag setters go through a private SetFlag that touches one flag and leaves the others.
 * Theme lists own their elements, so they are duplicated through CopyThemes and not by assignment.
 */
#pragma once

// Vocabulary shared by the settings store, the main window, the pages and the dialogs: action and
// tool-bar button kinds, tool-bar, column, hot-key, theme and window records, table and column ids,
// and the small routines that copy, compare and apply these records.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uSet.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Enumerations

enum class TMyToolFlag : uint8_t
{
    mtfTextButton,
    mtfDropDown,
    // Has no accessor in TMyTool, so it is read and changed through m_nFlags. It still takes part
    // in TMyTool's comparison: two items that differ only in this flag are unequal.
    mtfSelected
};
using TMyToolFlags = TSet<TMyToolFlag, 8>;

enum class TMyTbFlag : uint8_t
{
    mtbfVisible,
    mtbfBigIcons,
    mtbfShowCaptions,
    mtbfBottom
};
using TMyTbFlags = TSet<TMyTbFlag, 8>;

enum class TMyToolbarId : uint8_t
{
    mtbiUndef,
    mtbiMain,
    mtbiTasks,
    mtbiDevices,
    mtbiCtrKeys,
    mtbiCtrEvents,
    mtbiCtrMonitor,
    mtbiCtrEventLog,
    mtbiFacDeps,
    mtbiFacEmps,
    mtbiFacKeys,
    mtbiFacArs,
    mtbiFacAreas
};
using TMyToolbarIds = TSet<TMyToolbarId, 16>;
// mtbiUndef is left out of the count, so ordinals run from 1 to 12 and an array of this length is
// indexed by the ordinal less one: mtbiMain at 0, mtbiFacAreas at 11.
constexpr int MyToolbarCount = 12; // mtbiMain .. mtbiFacAreas

enum class TLvColFlag : uint8_t
{
    lvcfVisible,
    lvcfAutoSize,
    // Independent of lvcfVisible, but VisibleColumnsMask asks for both: a column that is visible
    // and not available leaves its bit clear.
    lvcfAvailable,
    lvcfSelected,
    lvcfMark
};
using TLvColFlags = TSet<TLvColFlag, 8>;

enum class TMyTableId : uint8_t
{
    mtiUndef,
    mtiDevices,
    mtiCtrKeys,
    mtiCtrs,
    mtiTasks,
    mtiTaskTriggers,
    mtiTaskActions,
    mtiAppMsg,
    mtiEvents,
    mtiEvMonitor,
    // The three time-zone tables must stay adjacent and in this order, because TzListToTableId
    // adds a list's ordinal to mtiTZsIn. Ordinal 1 gives 10 + 1 = 11, which is mtiTZsOut.
    mtiTZsIn,
    mtiTZsOut,
    mtiTZsMode,
    mtiFacDeps,
    mtiFacEmps,
    mtiFacKeys,
    mtiEmpKeys,
    mtiFacARs,
    mtiArCtrs,
    mtiFacAreas,
    mtiPosts,
    mtiEvLog,
    mtiKeyFormats
};
using TMyTableIds = TSet<TMyTableId, 32>;
// mtiUndef is not counted, so this is also the ordinal of the last table. A table added at the end
// raises it to 23, which the 32 given to TMyTableIds still covers.
constexpr int MyTableCount = 22; // mtiDevices .. mtiKeyFormats

enum class TWinStateFlag : uint8_t
{
    // Minimized and maximized are separate flags and not one state, so a TWinStateFlags value can
    // hold both at once or neither. Code that reads it has to allow for all four combinations.
    wsfMinimazed,
    wsfMaximized
};
using TWinStateFlags = TSet<TWinStateFlag, 8>;

enum class TShowBarFlag : uint8_t
{
    sbfMainMenu,
    sbfStatusBar
};
using TShowBarFlags = TSet<TShowBarFlag, 8>;

enum class TConfirmFlag : uint8_t
{
    cfAppExit,
    cfSaveClosing,
    cfDeleteItem,
    cfReplaceItem,
    cfRebootCvt,
    cfAutoUpdateCvtFw,
    cfAutoUpdateCtrFw,
    // This and cfNotShortenKeyNum are two independent flags, not one setting and its negation.
    // Changing one leaves the other as it was.
    cfShortenKeyNum,
    cfNotShortenKeyNum
};
using TConfirmFlags = TSet<TConfirmFlag, 16>;
// The confirmations whose OK deletes or overwrites data (deleting items, replacing one of the same name):
// their question defaults to Cancel.
constexpr bool IsDestructiveConfirm(TConfirmFlag AFlag)
{
    // Confirmations have to be listed here to count as destructive. A new enumerator, like
    // cfRebootCvt now, gives false until it is added to this test.
    return AFlag == TConfirmFlag::cfDeleteItem || AFlag == TConfirmFlag::cfReplaceItem;
}

enum class TCtrTzColumnId : uint8_t
{
    ctzciUndef,
    ctzciIdx,
    ctzciEnabled,
    ctzciDayOfWeeks,
    ctzciFrom,
    ctzciTo,
    ctzciMode,
    ctzciDescription,
    ctzciEdit
};

enum class TCtrKeyColumnId : uint8_t
{
    ckciUndef,
    ckciIdx,
    ckciNumber,
    ckciNumSize,
    ckciShort,
    ckciFunctional,
    ckciDual,
    ckciType,
    ckciBank,
    ckciCell,
    ckciBlocked,
    ckciAccess,
    ckciCellOut,
    ckciBlockedOut,
    ckciAccessOut,
    ckciEmployee,
    ckciLastName,
    ckciFirstName,
    ckciSecondName,
    ckciDescription,
    ckciPhoto,
    ckciCreated
};

enum class TEventsColumnId : uint8_t
{
    EventsColUndef,
    EventsColIdx,
    EventsColDate,
    EventsColDirect,
    EventsColEvent,
    EventsColKeyNumber,
    EventsColEmployee
};

enum class TFacDepColumnId : uint8_t
{
    fdciUndef,
    fdciDepartment,
    fdciNoE,
    fdciAccessRight,
    fdciDescription
};

enum class TFacEmpColumnId : uint8_t
{
    feciUndef,
    feciIdx,
    feciLastName,
    feciFirstName,
    feciSecondName,
    feciFullName,
    feciBirthDate,
    feciPost,
    feciDepartment,
    feciPhone,
    feciEMail,
    feciPhoto,
    feciKeys,
    feciAccessRight,
    feciArIndividual,
    feciDescription
};

enum class TFacKeyColumnId : uint8_t
{
    fkciUndef,
    fkciIdx,
    fkciNumber,
    fkciShort,
    fkciDual,
    fkciFunctional,
    fkciType,
    fkciEmployee,
    fkciDepartment,
    fkciPhoto,
    fkciCreated,
    fkciAccessRight,
    fkciArIndividual,
    fkciDescription
};

enum class TFacArColumnId : uint8_t
{
    farciUndef,
    farciAccessRight,
    farciNoC,
    farciDescription
};

enum class TFacAreaColumnId : uint8_t
{
    faciUndef,
    faciArea,
    faciNoC,
    faciDescription
};

// Here the enabled column comes before the index column, the reverse of TCtrTzColumnId. tciEnabled
// is 1 and tciIdx is 2, so they belong to entries 0 and 1 of the table's column list.
enum class TTaskColumnId : uint8_t
{
    tciTaskColUndef,
    tciEnabled,
    tciIdx,
    tciName,
    tciTriggers,
    tciLastTime,
    tciResult,
    tciDescription
};

enum class TCtrTableState : uint8_t
{
    ctsNormal,
    ctsMinimized,
    ctsMaximized
};

// rmSearch to rmUpdate (1 to 4) follow the same order as maRdModeSearch to maRdModeUpdate (100 to
// 103) and mtRdModeSearch to mtRdModeUpdate (21 to 24). A reordering in one of the three breaks
// that match.
enum class TReaderMode : uint8_t
{
    rmUndef,
    rmSearch,
    rmAdd,
    rmRemove,
    rmUpdate
};

enum class TKeySourceType : uint8_t
{
    ksAuto,
    ksDeskReader,
    ksCtrReader
};

enum class TClpbrdDataType : uint8_t
{
    cdtNone,
    cdtTasks,
    cdtTimeZones,
    cdtFacDepartments,
    cdtFacEmployees,
    cdtCtrKeys,
    cdtFacKeys,
    cdtFacAreas,
    cdtFacAccessRights,
    cdtCtrs
};

enum class TPhotoScaling : uint8_t
{
    psNone,
    psReduceLargeImage,
    psFitImageToWindowSize,
    psWindowToFitImage
};

enum class TPVTblParam : uint8_t
{
    pvtpTime,
    pvtpEvent,
    pvtpKey,
    pvtpEmployee,
    pvtpDescription,
    pvtpPhoto,
    pvtpDirect,
    pvtpAccess,
    pvtpController
};
using TPVTblParams = TSet<TPVTblParam, 32>;
// Must equal the number of TPVTblParam enumerators, since it sets the length of TPVTblParsOrder.
// That enumeration has no undefined member, so its ordinals 0 to 8 fit the array without an
// offset.
constexpr int PVTblParamCount = 9;
using TPVTblParsOrder = std::array<uint8_t, PVTblParamCount>;

// The ordinals read as two bits: bit 0 is set for right and bit 1 for bottom. ppBottomLeft is 2
// and ppBottomRight is 3.
enum class TPopupPlacement : uint8_t
{
    ppTopLeft,
    ppTopRight,
    ppBottomLeft,
    ppBottomRight
};

enum class TTableExportKind : uint8_t
{
    teExportTableUndef,
    teCsvFile,
    teMsExcel,
    teMsExcelFile,
    teOOCalc,
    teOCalcFile
};

// The numbering is separate from TTableExportKind: 2 is ckeMsExcelFile here and teMsExcel there.
// Convert between the two by name, not with a cast.
enum class TCtrKeyExportKind : uint8_t
{
    ckeCtrKeyExportUndef,
    ckeCsvFile,
    ckeMsExcelFile,
    ckeMsExcel8File,
    ckeMsExcel,
    ckeOOCalcFile,
    ckeOOCalc,
    ckeKorvoDB,
    ckeBaseQ7tDB,
    ckeJsonFile
};

// Import kinds don't share ordinals with the export kinds of the same format. JSON is 8 here, 9 in
// TCtrKeyExportKind, 8 in TFacKeyExportKind and 5 in TFacKeyImportKind, so a choice can't be
// carried from one enumeration to another as a number.
enum class TCtrKeyImportKind : uint8_t
{
    ckiCtrKeyImportUndef,
    ckiCsvFile,
    ckiMsExcelFile,
    ckiOOCalcFile,
    ckiBaseQ7tDB,
    ckiVisitReport,
    ckiVisitBin,
    ckiHesperanExcel,
    ckiJsonFile,
    ckiOtherCtr,
    ckiFacility,
    ckiGenerate,
    ckiBV28
};

enum class TFacKeyExportKind : uint8_t
{
    fkeFacKeyExportUndef,
    fkeCsvFile,
    fkeMsExcelFile,
    fkeMsExcel8File,
    fkeMsExcel,
    fkeOOCalcFile,
    fkeOOCalc,
    fkeBaseQ7tDB,
    fkeJsonFile
};

enum class TFacKeyImportKind : uint8_t
{
    fkiFacKeyImportUndef,
    fkiCsvFile,
    fkiMsExcelFile,
    fkiOOCalcFile,
    fkiBaseQ7tDB,
    fkiJsonFile
};

// dffEnabled lies in the same set as the criteria, so clearing it leaves the chosen criteria in
// place for the next time. With nine flags the set no longer fits in 8, hence the 16.
enum class TDevFilterFlag : uint8_t
{
    dffEnabled,
    dffUnknownCvt,
    dffAdvPorts,
    dffNormPorts,
    dffNotPresentCvts,
    dffNotPresentPorts,
    dffNotPresentCtrs,
    dffHiddenCvts,
    dffHiddenCtrs
};
using TDevFilterFlags = TSet<TDevFilterFlag, 16>;

// Not a prefix of TDevFilterFlag, although the first two members agree: cffNotPresentCtrs is 2
// where dffNotPresentCtrs is 6. Flags have to be carried over one by one.
enum class TCtrFilterFlag : uint8_t
{
    cffEnabled,
    cffUnknownCvt,
    cffNotPresentCtrs,
    cffHiddenCtrs,
    cffGroups
};
using TCtrFilterFlags = TSet<TCtrFilterFlag, 8>;

enum class TTaskFilterFlag : uint8_t
{
    tffEnabled,
    tffShowDisabled
};
using TTaskFilterFlags = TSet<TTaskFilterFlag, 8>;

// User actions. Ordinal 37 is not used.
enum class TMyActionKind : uint8_t
{
    maOpenItems = 0,
    maCloseItems = 1,
    maTasks = 2,
    maFacility = 3,
    maFileClose = 4,
    maFileCloseAll = 5,
    maFileSave = 6,
    maFileSaveAll = 7,
    maFileImport = 8,
    maFileExport = 9,
    maAppExit = 10,
    maAppExitWS = 11,
    maEditCut = 12,
    maEditCopy = 13,
    maEditPaste = 14,
    maEditAdd = 15,
    maEditChange = 16,
    maEditDelete = 17,
    maEditClear = 18,
    maSelectAll = 19,
    maPrimaryCheckbox = 20,
    maAddTask = 21,
    maViewRefresh = 22,
    maKeyFormat = 23,
    maExpandAll = 24,
    maCollapseAll = 25,
    maExpand = 26,
    maCollapse = 27,
    maExpandBranch = 28,
    maFilter = 29,
    maAppMsgPanel = 30,
    maQuickSearch = 31,
    maKeyCells = 32,
    maConnect = 33,
    maDisconnect = 34,
    maCvtSearch = 35,
    maCvtAdd = 36,
    maCvtSetFirmware = 38,
    maCvtRebootIP = 39,
    maCtrSearch = 40,
    maCtrSetFirmware = 41,
    maOpenToEnter = 42,
    maOpenToExit = 43,
    maLockDoor = 44,
    maUnlockDoor = 45,
    maLockDoorMode = 46,
    maCtrEvacuationOff = 47,
    maCtrEvacuationOn = 48,
    maEvacuationMode = 49,
    maCtrSecurityOff = 50,
    maCtrSecurityOn = 51,
    maCtrSecurityMode = 52,
    maCtrAlarmOff = 53,
    maCtrAlarmOn = 54,
    maCtrAlarmMode = 55,
    maCtrPowerOff = 56,
    maCtrPowerOn = 57,
    maCtrPowerMode = 58,
    maCtrSyncClock = 59,
    maCtrRead = 60,
    maCtrReadChanges = 61,
    maCtrWrite = 62,
    maCtrWriteChanges = 63,
    maCtrPosRead = 64,
    maCtrPosWrite = 65,
    maCtrReadNewEvents = 66,
    maRefreshHandbook = 67,
    maPhotoVerif = 68,
    maCtrLastKey = 69,
    maExtTools = 70,
    // The eight external-tool actions are consecutive, so tool number n, counted from 1, has
    // ordinal 71 + n - 1; tool 3 is 73. The tool-bar items mtExtTool1 to mtExtTool8 run in the
    // same order from 60, a constant 11 lower.
    maExtTool1 = 71,
    maExtTool2 = 72,
    maExtTool3 = 73,
    maExtTool4 = 74,
    maExtTool5 = 75,
    maExtTool6 = 76,
    maExtTool7 = 77,
    maExtTool8 = 78,
    maWebCam = 79,
    maDebugLog = 80,
    maSaveSettings = 81,
    maSettings = 82,
    maPrevTab = 83,
    maNextTab = 84,
    // The nine tab actions are consecutive as well: tab n, counted from 1, is 85 + n - 1, so tab 5
    // is 89. An action placed between them would break such arithmetic.
    maTab1 = 85,
    maTab2 = 86,
    maTab3 = 87,
    maTab4 = 88,
    maTab5 = 89,
    maTab6 = 90,
    maTab7 = 91,
    maTab8 = 92,
    maTab9 = 93,
    maHelpContents = 94,
    maHelpAbout = 95,
    maCtrTabOpenToEnter = 96,
    maCtrTabOpenToExit = 97,
    maEditTableMode = 98,
    maReaderMode = 99,
    maRdModeSearch = 100,
    maRdModeAdd = 101,
    maRdModeRemove = 102,
    maRdModeUpdate = 103,
    maCtrModeNormal = 104,
    maCtrModeBlock = 105,
    maCtrModeFree = 106,
    maCtrModeWait = 107,
    maCvtUpgradeFW = 108,
    maCtrUpgradeFW = 109,
    maAddGroup = 110,
    maMainMenu = 111
};
// Sizes the array in TMyShortcuts, so it must stay one above the highest ordinal. An action added
// at the end takes 112 and raises this to 113; without that its shortcut would lie past the end of
// the array.
constexpr int MyActionKindCount = 112; // ordinals 0 .. 111, the unused one included

// Tool-bar items. Ordinal 37 is not used.
enum class TMyToolType : uint8_t
{
    // The first three kinds only lay out the bar and have no counterpart in TMyActionKind. The
    // remaining ordinals don't follow the action's either: mtFacility is 5 and maFacility is 3, so
    // an item is tied to its action by an explicit mapping and not by a cast.
    mtSeparator = 0,
    mtSpace = 1,
    mtBreak = 2,
    mtOpenItems = 3,
    mtCloseItems = 4,
    mtFacility = 5,
    mtTasks = 6,
    mtClose = 7,
    mtCloseAll = 8,
    mtSave = 9,
    mtSaveAll = 10,
    mtImport = 11,
    mtExport = 12,
    mtEditCut = 13,
    mtEditCopy = 14,
    mtEditPaste = 15,
    mtEditAdd = 16,
    mtEditChange = 17,
    mtEditDelete = 18,
    mtEditClear = 19,
    mtReaderMode = 20,
    mtRdModeSearch = 21,
    mtRdModeAdd = 22,
    mtRdModeRemove = 23,
    mtRdModeUpdate = 24,
    mtPrimaryCheckbox = 25,
    mtAddTask = 26,
    mtRefresh = 27,
    mtKeyFormat = 28,
    mtFilter = 29,
    mtQuickSearch = 30,
    mtKeyCells = 31,
    mtConnect = 32,
    mtDisconnect = 33,
    mtCvtSearch = 34,
    mtCvtAdd = 35,
    mtCvtUpdateFW = 36,
    mtCtrSearch = 38,
    mtCtrUpdateFW = 39,
    mtOpenToEnter = 40,
    mtOpenToExit = 41,
    mtLockDoorMode = 42,
    mtCtrEvacuationMode = 43,
    mtCtrSecurityMode = 44,
    mtCtrAlarmMode = 45,
    mtCtrPowerOff = 46,
    mtCtrPowerOn = 47,
    mtCtrPowerMode = 48,
    mtCtrSyncClock = 49,
    mtCtrRead = 50,
    mtCtrReadChanges = 51,
    mtCtrWrite = 52,
    mtCtrWriteChanges = 53,
    mtCtrPosRead = 54,
    mtCtrPosWrite = 55,
    mtCtrReadNewEvents = 56,
    mtRefreshHandbook = 57,
    mtPhotoVerif = 58,
    mtCtrLastKey = 59,
    mtExtTool1 = 60,
    mtExtTool2 = 61,
    mtExtTool3 = 62,
    mtExtTool4 = 63,
    mtExtTool5 = 64,
    mtExtTool6 = 65,
    mtExtTool7 = 66,
    mtExtTool8 = 67,
    mtExtTools = 68,
    mtWebCam = 69,
    mtDebugLog = 70,
    mtSettings = 71,
    mtHelp = 72,
    mtAbout = 73,
    mtAddGroup = 74,
    mtMainMenu = 75
};
// One above the highest ordinal, so a table of this length can be indexed by any item kind
// directly. Slot 37 then exists but belongs to no item.
constexpr int MyToolTypeCount = 76; // ordinals 0 .. 75, the unused one included

// Columns of the device table. Ordinal 15 is not used. dciMaxKeys and dciLock are sort columns of
// the device tree (a controller's key capacity, a converter's lock state) that the default column
// set neither shows nor offers.
enum class TDevColumnId : uint8_t
{
    dciUndef = 0,
    dciName = 1,
    dciModel = 2,
    dciSn = 3,
    dciAddress = 4,
    dciIP = 5,
    dciBusy = 6,
    dciFwVersion = 7,
    dciFwBuild = 8,
    dciFwType = 9,
    dciNewFwVersion = 10,
    dciMode = 11,
    dciMissingCtrs = 12,
    dciPresentCtrs = 13,
    dciConnectCtrs = 14,
    dciMaxKeys = 16,
    dciAutoConnect = 17,
    dciStatus = 18,
    dciConnectDate = 19,
    dciLock = 20,
    dciAlwaysPresent = 21,
    dciHidden = 22,
    dciDescription = 23
};

// With 37 columns this is the one column enumeration that goes past 32 entries, which shows in
// VisibleColumnsMask. cciDescription (37) is entry 36 and sets bit 36 modulo 32 = 4, the bit
// cciAddress (5, entry 4) sets too, so a mask doesn't tell such pairs apart.
enum class TCtrColumnId : uint8_t
{
    cciUndef,
    cciName,
    cciModel,
    cciModelCode,
    cciSn,
    cciAddress,
    cciPort,
    cciConverter,
    cciFwVersion,
    cciFwBuild,
    cciFwType,
    cciNewFwVersion,
    cciCtrMode,
    cciPassagePoint,
    cciReaderMode,
    cciCtrFlags,
    cciKeyBanks,
    cciMaxKeys,
    cciMaxEvents,
    cciQuickEvent,
    cciEventLog,
    cciEventCount,
    cciAutoSyncClock,
    cciClockSync,
    cciLockDoor,
    cciEvacuation,
    cciSecurity,
    cciAlarm,
    cciEcPower,
    cci12V,
    cciCR2032,
    cciTemperature,
    cciInnerArea,
    cciOuterArea,
    cciAutoConnect,
    cciStatus,
    cciConnectDate,
    cciDescription
};

enum class TSavePosWin : uint8_t
{
    spwMain,
    spwSettingsDlg,
    spwTaskDlg,
    spwPV,
    spwCtrKeyDlg,
    spwTimezoneDlg,
    spwColumnsDlg,
    spwDbOpenErrorDlg,
    spwLivePhotoDlg,
    spwReserve2,
    spwInputEditVarDlg,
    spwInputMemoVarDlg,
    spwControllerDlg,
    spwToolbarDlg,
    spwExternalToolsDlg,
    spwEventLogParamDlg,
    spwMaxCvd19Dlg,
    spwConverterDlg,
    spwNewCvtDlg,
    spwCheckUpdatesDlg,
    spwKeyNumDlg,
    spwNotifications,
    spwChooseCtrDlg,
    spwFacEmployeeDlg,
    spwFacKeyDlg,
    spwPostsDlg,
    spwFacDepartmentDlg,
    spwFacAccessRightDlg,
    spwFacAreaDlg,
    spwFacilitiesDlg,
    spwKeyFormatsDlg,
    spwKeyFormatDlg,
    spwCtrGroupDlg
};
// Counts spwMain at ordinal 0, so the ordinals 0 to 32 index an array of this length directly,
// unlike the tables and tool bars above.
constexpr int SavePosWinCount = 33;

enum class TAppFontElementId : uint8_t
{
    afeNone,
    afeMainWindow,
    afeDialogs,
    afeMenus,
    afeHint,
    afeToolBars,
    afeStatusBar,
    afeTabs,
    afeTables,
    afeTableAppMsgs,
    afeTableDevices,
    afeTableTasks,
    afeTableSchedule,
    afeTableKeys,
    afeTableEvents,
    afeTableEventMonitor,
    afeTableEventLog,
    afeTablePV,
    afeTableTaskTriggers,
    afeTableTaskActions,
    afeCtrClock,
    afeNotificationsWnd,
    afeNotifWndTitle,
    afeNotifWndTime,
    afeNotifWndMessage,
    afePopupMsg,
    afePopupMsgTitle,
    afePopupMsgMessage,
    afeTableCtrs,
    afeTableFacAreas,
    afeTableFacDeps,
    afeTableFacEmps,
    afeTableFacKeys,
    afeTableFacARs
};
// The highest ordinal and not a count: afeNone is 0 and afeTableFacARs is 33. A loop over the
// elements has to include this value, and an array indexed by the ordinal needs 34 slots.
constexpr int AppFontElementIdMax = 33;

// Kinds the settings keep for widgets of the interface kit; declared here because the settings
// store sits below that kit.
enum class TSmartTabShowClose : uint8_t
{
    // These are alternatives and not bits to combine. stscShowActive (2) or-ed with
    // stscShowMouseOver (3) gives 3, while the value for both is 4.
    stscShowNone,
    stscShowAll,
    stscShowActive,
    stscShowMouseOver,
    stscShowActiveAndMouseOver
};

enum class TPropertyArrangement : uint8_t
{
    paByCategory,
    paByName
};

// Horizontal alignment of a column (0 left, 1 right, 2 centre, as stored).
enum class TAlignment : uint8_t
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

enum class TFontStyle : uint8_t
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};
using TFontStyles = TSet<TFontStyle, 8>;

// A colour in 0x00BBGGRR form.
using TColor = int32_t;
// Has bits set above the lowest 24, so it equals no colour of the form 0x00BBGGRR. Test for it
// before taking the colour apart, because its low bytes alone read as white.
constexpr TColor clNone = 0x1FFFFFFF;

// Enumerations as their ordinal, and back.
template <typename E> constexpr auto Ord(E e)
{
    // The result has the enumeration's own underlying type, uint8_t for those above, which a
    // std::ostream would print as a character. Arithmetic widens it to int:
    // Ord(TMyActionKind::maTab1) + 2 is 87, the ordinal of maTab3.
    return static_cast<std::underlying_type_t<E>>(e);
}

// ---------------------------------------------------------------------------------------------
// Records

struct TMyTool
{
    TMyToolType m_nType = TMyToolType::mtSeparator;
    TMyToolFlags m_nFlags;

    bool GetTextButton() const { return m_nFlags.Contains(TMyToolFlag::mtfTextButton); }
    void SetTextButton(bool Value) { SetFlag(TMyToolFlag::mtfTextButton, Value); }
    bool GetDropDown() const { return m_nFlags.Contains(TMyToolFlag::mtfDropDown); }
    void SetDropDown(bool Value) { SetFlag(TMyToolFlag::mtfDropDown, Value); }

    // Separators and spaces carry no identity of their own, so two of them with the same flags are
    // equal. In a list the position is what tells them apart.
    bool operator==(const TMyTool& o) const { return m_nType == o.m_nType && m_nFlags == o.m_nFlags; }

private:
    void SetFlag(TMyToolFlag f, bool v) { v ? m_nFlags.Include(f) : m_nFlags.Exclude(f); }
};
using TMyTools = std::vector<TMyTool>;

struct TMyToolbarSettings
{
    TMyTools m_aItems;
    TMyTbFlags m_nFlags;
    // Both widths are 16-bit, so a value above 32767 doesn't fit and has to be limited before it
    // is stored.
    int16_t m_nSearchPanMin = 0;
    int16_t m_nSearchPanMax = 0;

    bool GetVisible() const { return m_nFlags.Contains(TMyTbFlag::mtbfVisible); }
    void SetVisible(bool v) { SetFlag(TMyTbFlag::mtbfVisible, v); }
    bool GetBigIcons() const { return m_nFlags.Contains(TMyTbFlag::mtbfBigIcons); }
    void SetBigIcons(bool v) { SetFlag(TMyTbFlag::mtbfBigIcons, v); }
    bool GetShowCaptions() const { return m_nFlags.Contains(TMyTbFlag::mtbfShowCaptions); }
    void SetShowCaptions(bool v) { SetFlag(TMyTbFlag::mtbfShowCaptions, v); }
    bool GetBottom() const { return m_nFlags.Contains(TMyTbFlag::mtbfBottom); }
    void SetBottom(bool v) { SetFlag(TMyTbFlag::mtbfBottom, v); }

    // Copies the items too, since the vector duplicates its elements; changing one tool bar
    // afterwards doesn't affect the other.
    void Assign(const TMyToolbarSettings& ASource) { *this = ASource; }
    // Equal when flags, item count, every item's kind and flags, and both widths are the same.
    bool operator==(const TMyToolbarSettings& o) const
    {
        return m_nFlags == o.m_nFlags && m_aItems == o.m_aItems && m_nSearchPanMin == o.m_nSearchPanMin &&
               m_nSearchPanMax == o.m_nSearchPanMax;
    }

private:
    void SetFlag(TMyTbFlag f, bool v) { v ? m_nFlags.Include(f) : m_nFlags.Exclude(f); }
};

// Index of the first item of that kind, -1 if none.
int FindToolbarItem(const TMyTools& AItems, TMyToolType AType);

// Virtual-key code in the low byte; the modifier bits above it.
constexpr uint16_t scShift = 0x2000;
// Each modifier is a bit of its own, so they combine by "or" with the key code. Ctrl+Shift+S is
// 0x4000 | 0x2000 | 0x53 = 0x6053, and masking with 0x00FF gives back 0x53.
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// The comparison covers both members, so two records without a key (m_nHK 0) still differ when
// only one of them is global.
struct TMyShortcut
{
    uint16_t m_nHK = 0; // 0 = none
    bool m_fGlobal = false;
    bool operator==(const TMyShortcut& o) const = default;
};

struct TMyShortcuts
{
    // One slot for each action ordinal, all starting without a key. The unused ordinal 37 has a
    // slot as well, and SameMyShortcuts compares it with the others, so it should keep its
    // default.
    std::array<TMyShortcut, MyActionKindCount> a{};

    // The index isn't checked. A kind made from a stored number must be below MyActionKindCount
    // before it gets here.
    TMyShortcut& operator[](TMyActionKind k) { return a[Ord(k)]; }
    const TMyShortcut& operator[](TMyActionKind k) const { return a[Ord(k)]; }
    void Assign(const TMyShortcuts& ASource) { a = ASource.a; }
    bool SameMyShortcuts(const TMyShortcuts& Right) const { return a == Right.a; }
};

struct TAppThemeFont
{
    QString m_sFontName;
    int32_t m_nFontSize = 0;
    bool operator==(const TAppThemeFont& o) const = default;
};
using TAppThemeFonts = std::map<TAppFontElementId, TAppThemeFont>;

// Both colours start as clNone, so a new tag specifies no text or background colour until one is
// set. The tag text is compared with regard to case.
struct TBetterCommentTag
{
    QString m_sTag;
    TColor m_nColor = clNone;
    TColor m_nBkColor = clNone;
    TFontStyles m_nStyle;
    bool operator==(const TBetterCommentTag& o) const = default;
};

// Lists hold themes through unique_ptr, so a plain assignment of one TAppThemes to another doesn't
// compile, and a theme keeps its address while its list grows. CopyThemes clears the target first,
// which destroys its themes: pointers taken from that list earlier must not be used afterwards.
class TAppTheme
{
public:
    QString m_sName;
    std::vector<TBetterCommentTag> m_aBCTags;
    TAppThemeFonts m_oFonts;

    // Copies the name, the tags and the fonts (the fonts are replaced wholesale).
    void Assign(const TAppTheme& ASource);
};
using TAppThemes = std::vector<std::unique_ptr<TAppTheme>>;

// Clears the target and appends a copy of every source theme, in order.
void CopyThemes(const TAppThemes& ASource, TAppThemes& ATarget);
// Index of the first theme whose name equals AName exactly, -1 if none.
int FindThemeByName(const TAppThemes& AList, const QString& AName);
// Takes the font maps alone, so a difference in a theme's name or tags has to be checked
// separately.
bool SameThemeFonts(const TAppThemeFonts& A, const TAppThemeFonts& B);

// A column caption is a resource text: the caption, a CR and the column's hint. m_pCaption points to
// the untranslated text (a static string); LoadResString gives it in the interface language.
struct TLvColState
{
    // Not owned: the text must outlive the record, as a string literal does. Copying the record
    // copies the address only, and comparing two of these pointers compares addresses and not
    // texts.
    const char* m_pCaption = nullptr;
    int32_t m_nIndex = 0;
    TAlignment m_nAlign = TAlignment::taLeftJustify;
    int32_t m_nWidth = 0;
    // The limits are 16-bit while the width itself is 32-bit, so a width can hold values that no
    // limit can express.
    int16_t m_nMinWidth = 0;
    int16_t m_nMaxWidth = 0;
    TLvColFlags m_nFlags;

    bool GetVisible() const { return m_nFlags.Contains(TLvColFlag::lvcfVisible); }
    void SetVisible(bool v) { SetFlag(TLvColFlag::lvcfVisible, v); }
    bool GetAutoSize() const { return m_nFlags.Contains(TLvColFlag::lvcfAutoSize); }
    void SetAutoSize(bool v) { SetFlag(TLvColFlag::lvcfAutoSize, v); }
    bool GetAvailable() const { return m_nFlags.Contains(TLvColFlag::lvcfAvailable); }
    void SetAvailable(bool v) { SetFlag(TLvColFlag::lvcfAvailable, v); }
    bool GetSelected() const { return m_nFlags.Contains(TLvColFlag::lvcfSelected); }
    void SetSelected(bool v) { SetFlag(TLvColFlag::lvcfSelected, v); }

private:
    void SetFlag(TLvColFlag f, bool v) { v ? m_nFlags.Include(f) : m_nFlags.Exclude(f); }
};

// Entry i describes the column whose id is i + 1 in the table's column-id enumeration.
struct TMyTableSettings
{
    // The undefined id 0 has no entry. dciStatus (18) is found at index 17, and the unused device
    // id 15 still takes up index 14 by this rule. Check the index against the size, as the list
    // starts out empty.
    std::vector<TLvColState> m_aColumns;
};

// Equality covers all five members and regards case, so a change to the administrator flag or to
// the case of a path makes the tool count as changed.
struct TExternalTool
{
    QString m_sName;
    QString m_sCommand;
    QString m_sArguments;
    QString m_sInitialDir;
    bool m_fAdmin = false;
    bool operator==(const TExternalTool& o) const = default;
};
using TExternalTools = std::vector<TExternalTool>;

// A program message, as the messages panel lists it.
struct TAppCmdMsg
{
    TDateTime m_dtDate = 0;
    TLogMsgType m_nType = TLogMsgType::lmUndef;
    QString m_sSource;
    QString m_sText;
};

struct TPVPanelSettings
{
    // Bits from 32 upward need a 64-bit operand to be set or tested: uint64_t(1) << 40 is valid
    // where 1 << 40 is not. A new record has no bit set in either mask.
    uint64_t m_nEventMask = 0;
    uint32_t m_nDirectMask = 0;
    bool operator==(const TPVPanelSettings& o) const = default;
};

// ---------------------------------------------------------------------------------------------
// Routines

QString LoadResString(const char* AResText);
// The text up to its first CR (all of it when there is none).
QString ResCaptionPart(const QString& AResText);
// The text after its first CR (empty when there is none).
QString ResHintPart(const QString& AResText);
// Gives through its two reference parameters what ResCaptionPart and ResHintPart return singly. In
// "Port\rPort name" the caption is "Port" and the hint is "Port name".
void SplitResString(const QString& AResText, QString& VCaption, QString& VHint);

// Neither TMyTableSettings nor TLvColState has an operator==, so two tables' settings are compared
// through this function.
bool SameTableSettings(const TMyTableSettings& A, const TMyTableSettings& B);
// Bit i set when entry i is both visible and available (entry i sets bit i modulo 32).
uint32_t VisibleColumnsMask(const TMyTableSettings& ASettings);

int FindExtTool(const TExternalTools& ATools, const QString& AName);
bool SameExtTools(const TExternalTools& A, const TExternalTools& B);
// A name no tool has: the base (or "New Tool" when empty), else the base followed by 1, 2, ...
// Empty when the counter would pass 2147483647.
QString GenerateExtToolName(const TExternalTools& ATools, const QString& ABase);

// 0 for spwMain, -1 for every other window.
int GetWinStateIdx(TSavePosWin AWin);
uint32_t WinStateToInt(TWinStateFlags AState);
TWinStateFlags IntToWinState(uint32_t AValue);

// The settings file keeps the confirmation flags in an order of its own.
uint32_t ConfirmFlagsToInt(TConfirmFlags AFlags);
// Needed because the number isn't a plain image of the TConfirmFlag ordinals: bit 2 can't be
// assumed to mean cfDeleteItem, whose ordinal is 2. Numbers made by ConfirmFlagsToInt are to be
// read back only through here.
TConfirmFlags IntToConfirmFlags(uint32_t AValue);

// mtiTZsIn plus the list's ordinal.
TMyTableId TzListToTableId(TTzListId AListId);

// The image of an event in the event tables; 255 for none. AState is the electro-control state
// (-1 when not known).
uint8_t CtrEventTypeToImage(TCtrEventType AType, TPassageDirection ADirect, int AState);
