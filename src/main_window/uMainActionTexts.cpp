/*
 * Supplies the caption and hint of a main window action kind from one constant table.
 * MainActionText walks the table from the top, compares each row's kind with the one asked for and
 * returns a copy of the texts in the first match. The rows are written through a macro that adds
 * the enum scope and puts both strings under the translation context "TMainActions". The lookup
 * itself translates nothing: it hands back the English source strings, and the language of the
 * user has to be applied afterwards. Nothing here changes at run time, so calls may come in any
 * order.
 */
#include "main_window/uMainActionTexts.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. The kind is stored beside its texts instead of being implied by the row's
// position, so rows can be moved or inserted without shifting the texts of other kinds.
struct TMainActionTextEntry
{
    // The search key. It should occur in one row only, because a second row with the same kind
    // would never be reached.
    TMyActionKind m_nKind;
    TMainActionText m_rText;
};

// Builds one row: the outer braces fill the entry, the inner ones its text pair, caption first and
// hint second. BRELV_ACT(maFileClose, "&Close", "Close the current tab") becomes {
// TMyActionKind::maFileClose, { "&Close", "Close the current tab" } }. QT_TRANSLATE_NOOP yields
// the literal unchanged, so a later translation must use the same context, "TMainActions", and the
// exact source text, including any &. A misspelled kind does not compile, but swapped caption and
// hint do. The macro is undefined again after the table.
#define BRELV_ACT(kind, caption, hint)                                                                                 \
    {                                                                                                                  \
        TMyActionKind::kind, { QT_TRANSLATE_NOOP("TMainActions", caption), QT_TRANSLATE_NOOP("TMainActions", hint) }  \
    }

// The order of rows and the group headings serve the reader only; the lookup ignores both. An & in
// a caption marks the mnemonic letter, so captions that share a menu need different letters:
// "&Close" takes C and "C&lose All" takes L. Texts do not identify a kind: maCvtUpgradeFW and
// maCtrUpgradeFW have the same caption and differ in the hint, while maOpenToEnter and
// maCtrTabOpenToEnter have the same hint and differ in the caption. Numbered kinds such as maTab1
// to maTab9 have a row each, since no text is computed from a number.
const TMainActionTextEntry c_aMainActionTexts[] = {
    // File
    BRELV_ACT(maOpenItems, "Open", "Open selected items"),
    BRELV_ACT(maCloseItems, "Close", "Close selected items"),
    BRELV_ACT(maTasks, "Tasks", "Open the tasks tab"),
    BRELV_ACT(maFacility, "Facility", "Open the facility opened last"),
    BRELV_ACT(maFileClose, "&Close", "Close the current tab"),
    BRELV_ACT(maFileCloseAll, "C&lose All", "Close all tabs"),
    BRELV_ACT(maFileSave, "&Save", "Save the current tab"),
    BRELV_ACT(maFileSaveAll, "Sa&ve All", "Save all modified tabs"),
    BRELV_ACT(maFileImport, "Import", "Import into the current table"),
    BRELV_ACT(maFileExport, "Export", "Export the current table"),
    BRELV_ACT(maAppExit, "E&xit", "Close the program"),
    BRELV_ACT(maAppExitWS, "Exit without saving", "Close the program without saving the changes"),
    // Edit
    BRELV_ACT(maEditCut, "Cu&t", "Cut"),
    BRELV_ACT(maEditCopy, "&Copy", "Copy"),
    BRELV_ACT(maEditPaste, "&Paste", "Paste"),
    BRELV_ACT(maEditAdd, "&Add", "Add a new item"),
    BRELV_ACT(maEditChange, "&Edit", "Edit the selected items"),
    BRELV_ACT(maEditDelete, "&Delete", "Delete the selected items"),
    BRELV_ACT(maEditClear, "Clear", "Clear"),
    BRELV_ACT(maSelectAll, "Se&lect All", "Select all"),
    BRELV_ACT(maPrimaryCheckbox, "Primary checkbox", "On/off primary checkbox"),
    BRELV_ACT(maAddTask, "Add a task...", "Add a task..."),
    BRELV_ACT(maEditTableMode, "Edit cells", "On/Off mode for editing cells in the current table"),
    BRELV_ACT(maReaderMode, "Reader mode", "On/off reader mode"),
    BRELV_ACT(maRdModeSearch, "Search", "On/off mode \"Search\" of the reader"),
    BRELV_ACT(maRdModeAdd, "Add", "On/off mode \"Add\" of the reader"),
    BRELV_ACT(maRdModeRemove, "Remove", "On/off mode \"Remove\" of the reader"),
    BRELV_ACT(maRdModeUpdate, "Update", "On/off mode \"Update\" of the reader"),
    BRELV_ACT(maAddGroup, "Add a group...", "Add a controller group"),
    // View
    BRELV_ACT(maViewRefresh, "&Refresh", "Update current view"),
    BRELV_ACT(maKeyFormat, "Key number format", "Key number format"),
    BRELV_ACT(maExpandAll, "Expand all", "Expand all items in the tree"),
    BRELV_ACT(maCollapseAll, "Collapse all", "Collapse all items in the tree"),
    BRELV_ACT(maExpand, "Expand", "Expand level"),
    BRELV_ACT(maCollapse, "Collapse", "Collapse level"),
    BRELV_ACT(maExpandBranch, "Expand branch", "Expand branch"),
    BRELV_ACT(maFilter, "Filter", "Filter"),
    BRELV_ACT(maAppMsgPanel, "Panel \"Program Messages\"", "Show or hide the panel \"Program Messages\""),
    BRELV_ACT(maQuickSearch, "Go to the Quick Search pane", "Go to the Quick Search pane"),
    BRELV_ACT(maKeyCells, "Cells", "Key cells"),
    BRELV_ACT(maMainMenu, "Main menu", "Main menu"),
    // Device
    BRELV_ACT(maConnect, "Connect", "Connect to the device"),
    BRELV_ACT(maDisconnect, "Disconnect", "Disconnect from the device"),
    // Converter
    BRELV_ACT(maCvtSearch, "Search for converters", "Search for converters"),
    BRELV_ACT(maCvtAdd, "Add a converter...", "Add a converter..."),
    BRELV_ACT(maCvtSetFirmware, "Update Converter Firmware...", "Update Converter Firmware"),
    BRELV_ACT(maCvtUpgradeFW, "Install the supplied firmware", "Update the converter firmware to the supplied version"),
    BRELV_ACT(maCvtRebootIP, "Reboot", "Reboot the converter"),
    // Controller
    BRELV_ACT(maCtrSearch, "Search for controllers", "Search for controllers"),
    BRELV_ACT(maCtrSetFirmware, "Update Controller Firmware...", "Update Controller Firmware"),
    BRELV_ACT(maCtrUpgradeFW, "Install the supplied firmware",
              "Update the controller firmware to the supplied version"),
    BRELV_ACT(maOpenToEnter, "Open for entry", "Open the door to enter"),
    BRELV_ACT(maOpenToExit, "Open for exit", "Open the door to exit"),
    BRELV_ACT(maLockDoor, "Lock the door", "Lock the door"),
    BRELV_ACT(maUnlockDoor, "Unlock the door", "Unlock the door"),
    BRELV_ACT(maLockDoorMode, "Door block", "Door block on/off"),
    BRELV_ACT(maCtrEvacuationOn, "Activate emergency evacuation mode", "Activate emergency evacuation mode"),
    BRELV_ACT(maCtrEvacuationOff, "Deactivate emergency evacuation mode", "Deactivate emergency evacuation mode"),
    BRELV_ACT(maEvacuationMode, "Evacuation", "Activate/deactivate emergency evacuation mode"),
    BRELV_ACT(maCtrSecurityOn, "Turn on security mode", "Turn on security mode"),
    BRELV_ACT(maCtrSecurityOff, "Turn off security mode", "Turn off security mode"),
    BRELV_ACT(maCtrSecurityMode, "Security", "Turn security mode on/off"),
    BRELV_ACT(maCtrAlarmOn, "Turn on alarm mode", "Turn on alarm mode"),
    BRELV_ACT(maCtrAlarmOff, "Turn off alarm mode", "Turn off alarm mode"),
    BRELV_ACT(maCtrAlarmMode, "Alarm", "Turn alarm mode on/off"),
    BRELV_ACT(maCtrPowerOn, "Power On", "Power On (Electro-control)"),
    BRELV_ACT(maCtrPowerOff, "Power Off", "Power Off (Electro-control)"),
    BRELV_ACT(maCtrPowerMode, "Power", "Power on/off (Electro-control)"),
    BRELV_ACT(maCtrSyncClock, "Synchronize clock", "Synchronize the controller's clock with the computer"),
    BRELV_ACT(maCtrModeNormal, "Normal", "Controller mode \"Normal\""),
    BRELV_ACT(maCtrModeBlock, "Block", "Controller mode \"Block\""),
    BRELV_ACT(maCtrModeFree, "Free", "Controller mode \"Free\""),
    BRELV_ACT(maCtrModeWait, "Wait", "Controller mode \"Wait\""),
    BRELV_ACT(maCtrRead, "Read all", "Read everything from the controller"),
    BRELV_ACT(maCtrReadChanges, "Read", "Read the changes from the controller"),
    BRELV_ACT(maCtrWrite, "Write all", "Write everything to the controller"),
    BRELV_ACT(maCtrWriteChanges, "Write", "Write the changes to the controller"),
    BRELV_ACT(maCtrPosRead, "Reading position", "Reading position"),
    BRELV_ACT(maCtrPosWrite, "Writing position", "Writing position"),
    BRELV_ACT(maCtrReadNewEvents, "Read new", "Read the new events"),
    BRELV_ACT(maRefreshHandbook, "Update handbook", "Update the event log handbook"),
    BRELV_ACT(maPhotoVerif, "Photo verification", "Photo verification"),
    BRELV_ACT(maCtrLastKey, "Go to the \"Last controller key\" field", "Go to the \"Last controller key\" field"),
    // Tools
    BRELV_ACT(maExtTools, "External Tools...", "Show window \"External Tools\""),
    BRELV_ACT(maExtTool1, "External tool 1", "External tool 1"),
    BRELV_ACT(maExtTool2, "External tool 2", "External tool 2"),
    BRELV_ACT(maExtTool3, "External tool 3", "External tool 3"),
    BRELV_ACT(maExtTool4, "External tool 4", "External tool 4"),
    BRELV_ACT(maExtTool5, "External tool 5", "External tool 5"),
    BRELV_ACT(maExtTool6, "External tool 6", "External tool 6"),
    BRELV_ACT(maExtTool7, "External tool 7", "External tool 7"),
    BRELV_ACT(maExtTool8, "External tool 8", "External tool 8"),
    BRELV_ACT(maWebCam, "Webcam...", "Show window \"Camera\""),
    BRELV_ACT(maDebugLog, "Write debug log", "Write debug log"),
    BRELV_ACT(maSaveSettings, "Save settings", "Save program settings to file"),
    BRELV_ACT(maSettings, "Settings...", "Show \"Settings\" window"),
    // Tabs
    BRELV_ACT(maPrevTab, "Prev Tab", "Previous tab"),
    BRELV_ACT(maNextTab, "Next Tab", "Next tab"),
    BRELV_ACT(maTab1, "Tab 1", "Go to tab 1"),
    BRELV_ACT(maTab2, "Tab 2", "Go to tab 2"),
    BRELV_ACT(maTab3, "Tab 3", "Go to tab 3"),
    BRELV_ACT(maTab4, "Tab 4", "Go to tab 4"),
    BRELV_ACT(maTab5, "Tab 5", "Go to tab 5"),
    BRELV_ACT(maTab6, "Tab 6", "Go to tab 6"),
    BRELV_ACT(maTab7, "Tab 7", "Go to tab 7"),
    BRELV_ACT(maTab8, "Tab 8", "Go to tab 8"),
    BRELV_ACT(maTab9, "Tab 9", "Go to tab 9"),
    // Help
    BRELV_ACT(maHelpContents, "&Contents", "Show help contents"),
    BRELV_ACT(maHelpAbout, "About...", "Show window \"About\""),
    // Controller tab
    BRELV_ACT(maCtrTabOpenToEnter, "Open to enter", "Open the door to enter"),
    BRELV_ACT(maCtrTabOpenToExit, "Open to exit", "Open the door to exit"),
};

#undef BRELV_ACT

} // namespace

// Accepts any kind, including one that has no row. A kind added to the enum without a row here
// still compiles and gets the empty result, so the table has to be extended by hand along with the
// enum. The result is a copy, and changing it leaves the table as it is.
TMainActionText MainActionText(TMyActionKind AKind)
{
    // A linear search is needed because the rows are not sorted by kind. The bounds come from the
    // array itself, so a new row is covered without a count to update. For maFileClose the search
    // passes the rows of maOpenItems, maCloseItems, maTasks and maFacility and stops at the fifth;
    // for maCtrTabOpenToExit it runs to the last.
    const auto* it = std::find_if(std::begin(c_aMainActionTexts), std::end(c_aMainActionTexts),
                                  [AKind](const TMainActionTextEntry& e) { return e.m_nKind == AKind; });
    // The end iterator means that no row matched and must not be dereferenced, so it is tested
    // before m_rText is read. In that case the caller receives a value-initialized pair and no
    // error is raised.
    return it == std::end(c_aMainActionTexts) ? TMainActionText{} : it->m_rText;
}
