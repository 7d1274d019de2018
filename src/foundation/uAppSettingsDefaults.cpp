/*
 * Builds the factory defaults for table columns, tool bars, shortcuts, fonts, the theme, window
 * geometry and a few paths and ports. Columns and tools come from constant tables in this source:
 * a switch maps the table or tool bar id to its rows, and the public function expands these into
 * the caller's settings object. An id without rows gives a null result inside, on which the public
 * functions return early or report zero. Fonts differ in that they are asked of the running
 * desktop first, with fixed names as the fallback. The functions keep no state between calls, so a
 * reset can repeat them at will.
 */
#include "foundation/uAppSettingsDefaults.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// One-letter aliases keep the column rows below narrow enough to read as a table.
constexpr TAlignment L = TAlignment::taLeftJustify;
constexpr TAlignment R = TAlignment::taRightJustify;
constexpr TAlignment C = TAlignment::taCenter;

// How a column starts: shown (visible and available), hidden (available only: the user can show
// it), fixed (visible but not available) or unused (neither). kAuto adds the auto-size flag.
enum : uint8_t
{
    // The first four values exclude one another and sit in the low four bits, while kAuto is a
    // separate bit above them. So 0x11 means hidden plus auto-size, and a reader has to mask with
    // 0x0F before comparing kinds.
    kShown = 0,
    kHidden = 1,
    kFixed = 2,
    kUnused = 3,
    kAuto = 0x10
};

// One row of a column table. Omitted trailing members take the defaults below, so a row with just
// a caption and a width is shown, left-aligned and at least 10 wide. To set the minimum width a
// row must spell out the kind and alignment too, as the Name rows do.
struct TColDef
{
    // Untranslated text; null in the placeholder rows.
    const char* m_pCaption;
    int16_t m_nWidth;
    uint8_t m_nKind = kShown;
    TAlignment m_nAlign = L;
    int16_t m_nMinWidth = 10;
};

// Marks the text for Qt's translation tools under the context ResStrings but leaves the literal as
// it is. Translating it is up to whoever displays it, with the same context and the exact same
// source text.
#define RES(s) QT_TRANSLATE_NOOP("ResStrings", s)

// A row's place is its column id: the first row is id 1. The rows with a null caption keep ids 15,
// 16 and 20 occupied, so that AC stays 17 and Always present stays 21. Removing or inserting a row
// would shift the id of each row after it.
const TColDef kDevCols[] = {
    {RES("Name"), 150, kShown, L, 100},
    {RES("Model"), 100},
    {RES("S/n\rSerial number"), 60, kShown, C},
    {RES("Address"), 90},
    {RES("IP"), 80, kHidden},
    {RES("Busy"), 60},
    {RES("Version\rFirmware version"), 50},
    {RES("Build\rFirmware build date"), 120, kHidden},
    {RES("FW type\rFirmware type"), 75, kHidden},
    {RES("New version\rNew firmware version"), 50, kHidden},
    {RES("Mode"), 60, kHidden},
    {RES("MiC\rNumber of missing controllers"), 35, kHidden, C},
    {RES("CP\rNumber of controllers present"), 35, kHidden, C},
    {RES("CC\rNumber of connected controllers"), 35, kShown, C},
    {nullptr, 10, kUnused},
    {nullptr, 10, kUnused},
    {RES("AC\rAuto connection"), 34, kHidden, C},
    {RES("Status"), 120}, // "Connecting..." whole, with the state picture
    {RES("Last connection\rLast connection date"), 120, kHidden},
    {nullptr, 10, kUnused},
    {RES("Always present"), 34, kHidden, C},
    {RES("Hidden"), 34, kHidden, C},
    {RES("Description"), 80, kShown | kAuto},
};

// Description is hidden and auto-sized at once: it starts out of sight, but already carries the
// auto-size flag for when the user shows it.
const TColDef kCtrCols[] = {
    {RES("Name"), 150, kShown, L, 100},
    {RES("Model"), 100, kHidden},
    {RES("MC\rModel code"), 30, kHidden},
    {RES("S/n\rSerial number"), 60, kHidden},
    {RES("A\rController network address"), 25, kHidden},
    {RES("Port"), 60, kHidden},
    {RES("Converter"), 145},
    {RES("Version\rFirmware version"), 50},
    {RES("Build\rFirmware build date"), 110, kHidden},
    {RES("FW type\rFirmware type"), 75, kHidden},
    {RES("New version\rNew firmware version"), 50, kHidden},
    {RES("Mode"), 60, kHidden},
    {RES("Passage point"), 60, kHidden},
    {RES("RM\rReader mode (iButton/Wiegand)"), 64, kShown, C},
    {RES("Options"), 110, kHidden},
    {RES("KB\rNumber of key banks"), 35, kShown, C},
    {RES("MoK\rMaximum of keys"), 35, kShown, C},
    {RES("MoE\rMaximum of events"), 35, kShown, C},
    {RES("QEP\rQuick event polling"), 34, kHidden, C},
    {RES("EL\rEvent log"), 34, kHidden, C},
    {RES("Events\rNumber of events in the controller"), 52, kShown, C},
    {RES("ASC\rAutomatically sync clocks"), 34, kHidden, C},
    {RES("CS\rClocks are synchronized"), 34, kShown, C},
    {RES("L\rLock the door"), 34, kHidden, C},
    {RES("Evacuation\rEmergency evacuation mode (Fire)"), 34, kHidden, C},
    {RES("Security\rSecurity mode"), 34, kHidden, C},
    {RES("Alarm\rAlarm mode"), 34, kHidden, C},
    {RES("P\rPower (Electrical Control)"), 34, kHidden, C},
    {RES("12V\r12V power"), 50, kHidden, C},
    {RES("CR2032\rCR2032 power, V"), 50, kHidden, C},
    {RES("Temp\rTemperature, \u00B0 C"), 50, kHidden, C},
    {RES("Inner area"), 120},
    {RES("Outer area"), 120},
    {RES("AC\rAuto connection"), 34, kHidden, C},
    {RES("Status"), 120}, // "Connecting..." whole, with the state picture
    {RES("Last connection\rLast connection date"), 120, kHidden},
    {RES("Description"), 80, kHidden | kAuto},
};

// Shared by the three time zone tables. Controller mode is fixed here, so by default the user
// cannot switch it; GetDefaultTableSettings adjusts the result for mtiTZsMode afterwards.
const TColDef kTzCols[] = {
    {RES("#"), 25},
    {RES("Enabled"), 58},
    {RES("Days of week"), 150, kShown, C},
    {RES("From"), 64, kShown, C},
    {RES("To"), 64, kShown, C},
    {RES("Controller mode"), 10, kFixed},
    {RES("Description"), 50, kShown | kAuto},
    {RES("Edit"), 20, kHidden},
};

// Cell, blocked and access appear twice, the second time with "(out)" in the caption. The two sets
// are separate columns with ids of their own.
const TColDef kCtrKeyCols[] = {
    {RES("#"), 54},
    {RES("Key"), 125},
    {RES("Size\rKey number size"), 25, kHidden, C},
    {RES("S\rShort number"), 20},
    {RES("F\rFunctional"), 20, kHidden},
    {RES("D\rDual"), 20, kHidden},
    {RES("Type\rKey type: Simple, Blocking, Master"), 40, kShown, C},
    {RES("Bank"), 25, kHidden, C},
    {RES("Cell"), 54, kHidden, R},
    {RES("B\rBlocked"), 20},
    {RES("Access"), 63},
    {RES("Cell (out)"), 54, kHidden, R},
    {RES("BO\rBlocked (out)"), 20},
    {RES("Access (out)"), 63},
    {RES("Employee"), 150, kHidden},
    {RES("Last Name"), 78},
    {RES("First Name"), 78},
    {RES("Second Name"), 96},
    {RES("Description"), 50, kShown | kAuto},
    {RES("Photo"), 35, kHidden},
    {RES("Created"), 35, kHidden},
};

const TColDef kTaskCols[] = {
    {RES("Enabled"), 58},          {RES("#"), 25},      {RES("Name"), 100, kShown, L, 100},       {RES("Triggers"), 100},
    {RES("Last start time"), 140}, {RES("Result"), 80}, {RES("Description"), 80, kShown | kAuto},
};

const TColDef kTaskTriggerCols[] = {
    {RES("#"), 25},
    {RES("Trigger"), 200},
    {RES("Detail"), 100, kShown | kAuto},
};

const TColDef kTaskActionCols[] = {
    {RES("#"), 25},
    {RES("Action"), 200},
    {RES("Detail"), 100, kShown | kAuto},
};

const TColDef kAppMsgCols[] = {
    {RES("Time"), 150},
    {RES("Source"), 120},
    {RES("Message"), 100, kShown | kAuto, L, 100},
};

// Serves the events, event monitor and event log tables alike, so a change here alters the
// defaults of all three.
const TColDef kEventCols[] = {
    {RES("#"), 60, kShown, R},
    {RES("Date"), 146, kShown, R},
    {RES("Direct"), 50, kShown, C},
    {RES("Event"), 280},
    {RES("Key"), 125},
    {RES("Employee"), 100, kShown | kAuto},
};

const TColDef kFacDepCols[] = {
    {RES("Department"), 150, kShown, L, 100},
    {RES("NoE\rNumber of employees"), 50},
    {RES("Access right"), 80},
    {RES("Description"), 100, kShown | kAuto},
};

const TColDef kFacEmpCols[] = {
    {RES("#"), 54, kShown, R},
    {RES("Last Name"), 80},
    {RES("First Name"), 80},
    {RES("Second Name"), 96},
    {RES("Full Name"), 150, kHidden},
    {RES("DOB\rDate of Birth"), 88, kShown, C},
    {RES("Position"), 70},
    {RES("Department"), 80},
    {RES("Phone"), 80, kHidden},
    {RES("E-Mail"), 80, kHidden},
    {RES("Photo"), 35, kHidden},
    {RES("Keys"), 35, kShown, C},
    {RES("Access right"), 80},
    {RES("IAR\rIndividual access right"), 30},
    {RES("Description"), 100, kShown | kAuto},
};

const TColDef kFacKeyCols[] = {
    {RES("#"), 54, kShown, R},
    {RES("Key"), 125, kShown, L, 100},
    {RES("S\rShort number"), 20},
    {RES("D\rDual"), 20},
    {RES("F\rFunctional"), 20},
    {RES("Type\rKey type: Simple, Blocking, Master"), 40, kShown, C},
    {RES("Employee"), 150},
    {RES("Department"), 80, kHidden},
    {RES("Photo"), 35, kHidden},
    {RES("Created"), 35, kHidden},
    {RES("Access right"), 80},
    {RES("IAR\rIndividual access right"), 30},
    {RES("Description"), 50, kShown | kAuto},
};

const TColDef kEmpKeyCols[] = {
    {RES("#"), 54, kShown, R},
    {RES("Key number"), 125},
    {RES("Access right"), 80},
    {RES("IAR\rIndividual access right"), 30},
    {RES("Description"), 50, kShown | kAuto},
};

// The count captions end in the Cyrillic letter Es (U+0421), as the tables exported so far do.
const TColDef kFacArCols[] = {
    {RES("Access right"), 150, kShown, L, 100},
    {RES("No\u0421\rNumber of controllers"), 80},
    {RES("Description"), 100, kShown | kAuto},
};

const TColDef kArCtrCols[] = {
    {RES("Controller / Time zone #"), 150, kShown | kAuto},
    {RES("In"), 30},
    {RES("Input parameters"), 140, kShown, C},
    {RES("Out"), 30},
    {RES("Output parameters"), 140, kShown, C},
};

// The count caption has the same Cyrillic letter as the one in kFacArCols. Typing a Latin C
// instead looks identical but makes a different source text, which an existing translation would
// no longer match.
const TColDef kFacAreaCols[] = {
    {RES("Area"), 150},
    {RES("No\u0421\rNumber of controllers"), 50},
    {RES("Description"), 100, kShown | kAuto},
};

const TColDef kPostCols[] = {
    {RES("#"), 40, kShown, R},
    {RES("Position"), 125, kShown, L, 100},
    {RES("NoE\rNumber of employees"), 50},
};

const TColDef kKeyFormatCols[] = {
    {RES("#"), 35, kShown, R},
    {RES("Name"), 100, kShown | kAuto},
    {RES("Long"), 200},
    {RES("Short"), 116},
};

// A view of one column table. It owns nothing; the arrays it points to live as long as the
// program.
struct TTableDefs
{
    const TColDef* m_pCols;
    int m_nCount;
};

// Takes the array by reference so that the compiler deduces the row count. Adding a row therefore
// needs no count to be updated, and passing a plain pointer does not compile.
template <size_t N> constexpr TTableDefs Defs(const TColDef (&a)[N])
{
    return {a, static_cast<int>(N)};
}

// The single place where a table id is tied to its rows; the three public table functions go
// through it. The switch has no default label, so a compiler that warns about unhandled
// enumerators can point out a newly added table id.
TTableDefs TableDefs(TMyTableId AKind)
{
    using enum TMyTableId;
    switch (AKind) {
    case mtiDevices:
        return Defs(kDevCols);
    case mtiCtrKeys:
        return Defs(kCtrKeyCols);
    case mtiCtrs:
        return Defs(kCtrCols);
    case mtiTasks:
        return Defs(kTaskCols);
    case mtiTaskTriggers:
        return Defs(kTaskTriggerCols);
    case mtiTaskActions:
        return Defs(kTaskActionCols);
    case mtiAppMsg:
        return Defs(kAppMsgCols);
    case mtiEvents:
    case mtiEvMonitor:
    case mtiEvLog:
        return Defs(kEventCols);
    case mtiTZsIn:
    case mtiTZsOut:
    case mtiTZsMode:
        return Defs(kTzCols);
    case mtiFacDeps:
        return Defs(kFacDepCols);
    case mtiFacEmps:
        return Defs(kFacEmpCols);
    case mtiFacKeys:
        return Defs(kFacKeyCols);
    case mtiEmpKeys:
        return Defs(kEmpKeyCols);
    case mtiFacARs:
        return Defs(kFacArCols);
    case mtiArCtrs:
        return Defs(kArCtrCols);
    case mtiFacAreas:
        return Defs(kFacAreaCols);
    case mtiPosts:
        return Defs(kPostCols);
    case mtiKeyFormats:
        return Defs(kKeyFormatCols);
    case mtiUndef:
        break;
    }
    // Reached for mtiUndef and for values outside the enumeration, such as a number cast to the
    // type.
    return {nullptr, 0};
}

} // namespace

// Placeholder rows count too: mtiDevices gives 23 although three of its columns are unused. The
// result is thus also the highest valid column id.
int GetTableColumnCount(TMyTableId AKind)
{
    return TableDefs(AKind).m_nCount;
}

// A null result does not prove that the id is out of range, since placeholder rows have a null
// caption as well. For mtiDevices, id 15 lies within the range and still gives null.
const char* GetTableColumnCaption(TMyTableId AKind, int AColumnId)
{
    const TTableDefs defs = TableDefs(AKind);
    // An unknown table has a count of 0, so this test rejects every id before the null row pointer
    // could be used.
    if (AColumnId < 1 || AColumnId > defs.m_nCount)
        return nullptr;
    return defs.m_pCols[AColumnId - 1].m_pCaption;
}

// Expands each row into a full column state, then applies the exceptions of mtiTZsMode. Only the
// column array is written; other members of VState keep their values.
void GetDefaultTableSettings(TMyTableId AKind, TMyTableSettings& VState)
{
    const TTableDefs defs = TableDefs(AKind);
    if (defs.m_pCols == nullptr)
        return;
    // Old entries are dropped rather than merged, so the array has exactly one entry per row
    // whatever its length was before.
    VState.m_aColumns.assign(defs.m_nCount, TLvColState());
    for (int i = 0; i < defs.m_nCount; ++i) {
        const TColDef& d = defs.m_pCols[i];
        TLvColState& c = VState.m_aColumns[i];
        c.m_pCaption = d.m_pCaption;
        // This index counts from 0, whereas column ids count from 1: the column with id 1 gets
        // index 0.
        c.m_nIndex = i;
        c.m_nAlign = d.m_nAlign;
        c.m_nWidth = d.m_nWidth;
        c.m_nMinWidth = d.m_nMinWidth;
        c.m_nMaxWidth = 32767;
        // The switch below only turns flags on, so it relies on starting from an empty set.
        c.m_nFlags.Clear();
        // The mask removes kAuto. A row with kShown | kAuto holds 0x10, which becomes 0 and
        // matches kShown; without the mask it would match no case and the column would stay
        // invisible.
        switch (d.m_nKind & 0x0F) {
        case kShown:
            c.SetVisible(true);
            c.SetAvailable(true);
            break;
        case kHidden:
            c.SetAvailable(true);
            break;
        case kFixed:
            c.SetVisible(true);
            break;
        // kUnused ends here with neither flag set, so the column is neither visible nor available.
        default:
            break;
        }
        c.SetAutoSize((d.m_nKind & kAuto) != 0);
    }
    // This table shares its rows with the other two time zone tables, so its differences are
    // applied on top of the finished columns.
    if (AKind == TMyTableId::mtiTZsMode) {
        // The enumerator is a column id counted from 1, hence the subtraction to get the array
        // index.
        TLvColState& mode = VState.m_aColumns[Ord(TCtrTzColumnId::ctzciMode) - 1];
        mode.m_nWidth = 184;
        mode.SetAvailable(true);
        // Overwrites the limits set in the loop above, 10 and 32767 for these rows, with 0 in
        // every column, the mode column included.
        for (TLvColState& c : VState.m_aColumns) {
            c.m_nMinWidth = 0;
            c.m_nMaxWidth = 0;
        }
    }
}

namespace {

// One tool bar entry. The flags default to off, so most rows need only the type; a drop-down
// without text has to be written with both, as in {mtCvtSearch, F, T}.
struct TToolDef
{
    TMyToolType m_nType;
    bool m_fText = false;
    bool m_fDrop = false;
};

using enum TMyToolType;
constexpr bool T = true;
constexpr bool F = false;

// The order of entries is the order on the bar, and separators and spaces are entries like any
// other. Unlike the column arrays, these vectors are filled during static initialisation, so a
// static object in another source file must not ask for tool bar defaults while it is being
// constructed.
const std::vector<TToolDef> kMainTools = {
    {mtMainMenu},    {mtSeparator},   {mtExtTool1},   {mtSeparator}, {mtCvtSearch, F, T},
    {mtSeparator},   {mtOpenToEnter}, {mtOpenToExit}, {mtSeparator}, {mtKeyFormat, T},
    {mtQuickSearch}, {mtSpace},       {mtSettings},   {mtHelp},      {mtAbout},
};
const std::vector<TToolDef> kTaskTools = {
    {mtEditAdd}, {mtEditChange}, {mtEditDelete}, {mtSeparator}, {mtFilter, F, T},
};
const std::vector<TToolDef> kDeviceTools = {
    {mtCvtAdd, T}, {mtAddGroup}, {mtSeparator}, {mtEditChange}, {mtSeparator}, {mtCvtUpdateFW}, {mtCtrUpdateFW},
    {mtSeparator}, {mtSpace},    {mtConnect},   {mtDisconnect}, {mtSeparator}, {mtOpenItems},   {mtCloseItems},
};
const std::vector<TToolDef> kCtrKeyTools = {
    {mtKeyFormat, T, T}, {mtKeyCells},         {mtSeparator}, {mtEditAdd},      {mtEditChange},
    {mtEditDelete},      {mtEditClear},        {mtSeparator}, {mtImport, F, T}, {mtExport, F, T},
    {mtSeparator},       {mtReaderMode, F, T}, {mtSpace},     {mtCtrRead, T},   {mtCtrWriteChanges, T, T},
};
const std::vector<TToolDef> kCtrEventTools = {
    {mtEditClear},      {mtExport, F, T}, {mtSeparator},           {mtCtrPosRead, T},
    {mtCtrPosWrite, T}, {mtSpace},        {mtCtrReadNewEvents, T}, {mtCtrRead, T},
};
const std::vector<TToolDef> kCtrMonitorTools = {
    {mtPrimaryCheckbox, T}, {mtSeparator}, {mtEditClear},        {mtExport, F, T}, {mtSeparator},
    {mtAddTask, T},         {mtSeparator}, {mtPhotoVerif, T, T}, {mtSpace},        {mtCtrLastKey},
};
const std::vector<TToolDef> kCtrEventLogTools = {
    {mtPrimaryCheckbox, T}, {mtSeparator}, {mtRefreshHandbook, T}, {mtSeparator}, {mtExport, F, T},
};
// Used by four handbook bars: departments, employees, access rights and areas. A tool added here
// appears on all of them.
const std::vector<TToolDef> kFacListTools = {
    {mtEditAdd}, {mtEditChange}, {mtEditDelete}, {mtEditClear}, {mtSeparator}, {mtImport, F, T}, {mtExport, F, T},
};
const std::vector<TToolDef> kFacKeyTools = {
    {mtKeyFormat, T, T}, {mtSeparator},    {mtEditAdd},      {mtEditChange}, {mtEditDelete},       {mtEditClear},
    {mtSeparator},       {mtImport, F, T}, {mtExport, F, T}, {mtSeparator},  {mtReaderMode, F, T},
};

// Returns a pointer to avoid copying the vector and to have null stand for an id without a default
// bar.
const std::vector<TToolDef>* ToolDefs(TMyToolbarId AKind)
{
    using enum TMyToolbarId;
    switch (AKind) {
    case mtbiMain:
        return &kMainTools;
    case mtbiTasks:
        return &kTaskTools;
    case mtbiDevices:
        return &kDeviceTools;
    case mtbiCtrKeys:
        return &kCtrKeyTools;
    case mtbiCtrEvents:
        return &kCtrEventTools;
    case mtbiCtrMonitor:
        return &kCtrMonitorTools;
    case mtbiCtrEventLog:
        return &kCtrEventLogTools;
    case mtbiFacDeps:
    case mtbiFacEmps:
    case mtbiFacArs:
    case mtbiFacAreas:
        return &kFacListTools;
    case mtbiFacKeys:
        return &kFacKeyTools;
    case mtbiUndef:
        break;
    }
    return nullptr;
}

} // namespace

// Looks up the entries first and writes to V only when there are some. The main bar differs from
// the rest in two ways: it lacks the bottom flag, and its search panel is capped at 350.
void GetDefaultToolbarSettings(TMyToolbarId AKind, TMyToolbarSettings& V)
{
    const std::vector<TToolDef>* defs = ToolDefs(AKind);
    if (defs == nullptr)
        return;
    const bool main = AKind == TMyToolbarId::mtbiMain;
    V.m_nFlags = main ? TMyTbFlags{TMyTbFlag::mtbfVisible, TMyTbFlag::mtbfBigIcons}
                      : TMyTbFlags{TMyTbFlag::mtbfVisible, TMyTbFlag::mtbfBigIcons, TMyTbFlag::mtbfBottom};
    V.m_nSearchPanMin = 120;
    V.m_nSearchPanMax = main ? 350 : 32767;
    // The loop appends, so without this a second reset would double the bar's entries.
    V.m_aItems.clear();
    for (const TToolDef& d : *defs) {
        TMyTool t;
        t.m_nType = d.m_nType;
        t.SetTextButton(d.m_fText);
        t.SetDropDown(d.m_fDrop);
        V.m_aItems.push_back(t);
    }
}

// A shortcut is a key code combined with modifier bits in one 16-bit number. Letters and digits
// use their upper-case ASCII code, so Ctrl+W is scCtrl | 0x57; other keys are given by number.
void GetDefaultShortcuts(TMyShortcuts& V)
{
    using enum TMyActionKind;
    // Clears every action first, so one that is not listed below ends up with an empty shortcut
    // instead of keeping a user's old key.
    V.a.fill(TMyShortcut());
    auto set = [&V](TMyActionKind k, uint16_t hk) { V[k] = TMyShortcut{hk, false}; };
    set(maFileClose, scCtrl | 'W');
    set(maFileCloseAll, scCtrl | scShift | 'W');
    set(maFileSave, scCtrl | 'S');
    set(maFileSaveAll, scCtrl | scShift | 'S');
    set(maEditCut, scCtrl | 'X');
    set(maEditCopy, scCtrl | 'C');
    set(maEditPaste, scCtrl | 'V');
    set(maEditAdd, 0x2D);            // Insert
    set(maEditChange, scAlt | 0x0D); // Enter
    set(maEditDelete, 0x2E);         // Delete
    set(maSelectAll, scCtrl | 'A');
    set(maViewRefresh, 0x74);           // F5
    set(maExpandAll, scShift | 0x6B);   // numeric-pad plus
    set(maCollapseAll, scShift | 0x6D); // numeric-pad minus
    set(maExpand, 0x6B);
    set(maCollapse, 0x6D);
    set(maExpandBranch, 0x6A); // numeric-pad multiply
    set(maQuickSearch, scCtrl | 'F');
    set(maSettings, 0x7B); // F12
    set(maPrevTab, scCtrl | scShift | 0x09);
    set(maNextTab, scCtrl | 0x09);
    // Needs the nine tab actions to follow one another in the enumeration, starting at maTab1.
    // With i = 2 the third tab action gets Ctrl+3; the last pass, i = 8, gives Ctrl+9.
    for (int i = 0; i < 9; ++i)
        set(static_cast<TMyActionKind>(Ord(maTab1) + i), static_cast<uint16_t>(scCtrl | ('1' + i)));
    set(maHelpContents, 0x70);      // F1
    set(maHelpAbout, scAlt | 0xBF); // the slash key
    set(maEditTableMode, 0x71);     // F2
}

namespace {

// The desktop's font of a kind (its general or its fixed-pitch font), as a name and a size in points;
// false without a GUI application.
bool SystemFont(QFontDatabase::SystemFont AKind, TAppThemeFont& VFont)
{
    // QFontDatabase needs a GUI application. The cast gives null both for a console application
    // and when no application object exists, so both cases take the fallback.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QFont f = QFontDatabase::systemFont(AKind);
    if (f.family().isEmpty())
        return false;
    // Qt reports -1 here when the font was specified in pixels, which the next step converts.
    int size = f.pointSize();
    if (size <= 0 && f.pixelSize() > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
        // A point is 1/72 inch, so 16 pixels at 96 dpi give 16 * 72 / 96 = 12 points. Rounding
        // matters: 13 pixels make 9.75, which becomes 10 rather than 9. A missing screen or a dpi
        // that is not positive counts as 96.
        size = static_cast<int>(std::lround(f.pixelSize() * 72.0 / (dpi > 0 ? dpi : 96.0)));
    }
    if (size <= 0)
        return false;
    // VFont is written only once both values are known to be usable, so a false result leaves it
    // unchanged.
    VFont.m_sFontName = f.family();
    VFont.m_nFontSize = size;
    return true;
}

// Without a GUI application to ask, fontconfig's generic families stand for the desktop's fonts.
constexpr const char* kGenericSans = "Sans Serif";
constexpr const char* kGenericMono = "Monospace";

} // namespace

// Each element falls in one of three groups: the clock takes the fixed-pitch font, notification
// and popup parts take the general font at a set size, and the rest take the general font with its
// own size. Only name and size are written.
void GetDefaultFont(TAppFontElementId AId, TAppThemeFont& VFont)
{
    using enum TAppFontElementId;
    auto set = [&VFont](const char* name, int size) {
        VFont.m_sFontName = QString::fromLatin1(name);
        VFont.m_nFontSize = size;
    };
    // The desktop's general font's family in a size of the element's own.
    auto setSized = [&VFont, &set](int size) {
        if (!SystemFont(QFontDatabase::GeneralFont, VFont))
            set(kGenericSans, size);
        // Replaces the desktop's size that SystemFont has just stored; after the fallback it
        // merely repeats the same value.
        VFont.m_nFontSize = size;
    };
    switch (AId) {
    case afeCtrClock:
        if (!SystemFont(QFontDatabase::FixedFont, VFont))
            set(kGenericMono, 10);
        // As in setSized, the desktop supplies the family only; the clock is 10 points either way.
        VFont.m_nFontSize = 10;
        break;
    case afeNotificationsWnd:
    case afeNotifWndMessage:
    case afePopupMsg:
        setSized(10);
        break;
    case afeNotifWndTitle:
        setSized(12);
        break;
    case afeNotifWndTime:
        setSized(8);
        break;
    case afePopupMsgTitle:
        setSized(11);
        break;
    case afePopupMsgMessage:
        setSized(9);
        break;
    // Here the desktop's own size is kept. The 8 points apply only when there is no system font to
    // ask.
    default:
        // The menus, hints, windows, dialogs and tables: the desktop's general font as it is.
        if (!SystemFont(QFontDatabase::GeneralFont, VFont))
            set(kGenericSans, 8);
        break;
    }
}

// The parents themselves, such as afeTables, fall to the default and give afeNone, so following
// parents upward ends after two steps at most: afeTableKeys, afeTables, afeNone. A new table
// element must be listed here, or it will not inherit the common table font.
TAppFontElementId GetParentFontElement(TAppFontElementId AId)
{
    using enum TAppFontElementId;
    switch (AId) {
    case afeTableAppMsgs:
    case afeTableDevices:
    case afeTableTasks:
    case afeTableSchedule:
    case afeTableKeys:
    case afeTableEvents:
    case afeTableEventMonitor:
    case afeTableEventLog:
    case afeTablePV:
    case afeTableTaskTriggers:
    case afeTableTaskActions:
    case afeTableCtrs:
    case afeTableFacAreas:
    case afeTableFacDeps:
    case afeTableFacEmps:
    case afeTableFacKeys:
    case afeTableFacARs:
        return afeTables;
    case afeNotifWndTitle:
    case afeNotifWndTime:
    case afeNotifWndMessage:
        return afeNotificationsWnd;
    case afePopupMsgTitle:
    case afePopupMsgMessage:
        return afePopupMsg;
    default:
        return afeNone;
    }
}

void GetDefaultThemeSettings(TAppThemes& V)
{
    // The list owns its themes, so this destroys them; pointers to earlier themes must not be used
    // afterwards.
    V.clear();
    auto theme = std::make_unique<TAppTheme>();
    theme->m_sName = QStringLiteral("Windows");
    theme->m_aBCTags = {
        TBetterCommentTag{QStringLiteral("!"), 0x00002DFF, clNone, {}},
        TBetterCommentTag{QStringLiteral("?"), 0x00DB9834, clNone, {}},
        TBetterCommentTag{QStringLiteral("*"), 0x00408000, clNone, {}},
    };
    // Ownership passes to the list, which leaves the local pointer null.
    V.push_back(std::move(theme));
}

// Both coordinates get the marker because 0 and negative values are valid positions, the latter on
// a screen left of or above the primary one.
void GetDefaultWinPos(TWinPosArray& V)
{
    V.fill(QPoint(WinPosUnknown, WinPosUnknown));
}

// The marker is not the -1 that a default QSize holds, so test for WinPosUnknown rather than
// comparing with QSize().
void GetDefaultWinSize(TWinSizeArray& V)
{
    V.fill(QSize(WinPosUnknown, WinPosUnknown));
}

void GetDefaultWinState(TWinStateArray& V)
{
    V.fill(TWinStateFlags());
}

// The portable name is relative, and nothing here resolves it against a folder; that is left to
// the caller.
QString GetDefaultDocDir(bool APortable)
{
    return APortable ? QStringLiteral("Documents") : QString();
}

TExternalTools GetDefaultExtTools()
{
    // The only tool offered by default elsewhere is a Windows program, which cannot run here.
    return {};
}

std::vector<TListenItem> GetDefaultListenPorts()
{
    return {TListenItem{true, 25000}};
}
