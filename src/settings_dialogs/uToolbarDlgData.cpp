/*
 * Keeps the state of a toolbar editor and carries out its operations, with no widgets involved.
 * The handbook's groups and tools are flattened into m_oRecs, which also hold the selection of
 * available tools; m_oAvailRows is the visible part of them and refers back by record index, while
 * the selection of tool bar items is a flag in the items of m_rTb. m_oAdded remembers which
 * once-only tools are in use, and the available rows depend on it, so it must be updated before
 * they are rebuilt. Load has to run after m_rTb is filled and before the operations; changes are
 * reported through SetModifiedFlag, and DoApply hands the result out.
 */
#include "settings_dialogs/uToolbarDlgData.h"

#include "foundation/uMyToolTable.h"

#include <QObject>
#include <algorithm>

namespace {

// Relies on the eight external tool types having consecutive ordinals.
bool IsExtToolButton(TMyToolType AType)
{
    return Ord(AType) >= Ord(TMyToolType::mtExtTool1) && Ord(AType) <= Ord(TMyToolType::mtExtTool8);
}

// Layout tools may occur in the tool bar repeatedly: DoAddItem skips its duplicate check for them.
bool IsLayoutTool(TMyToolType AType)
{
    return MyToolInfo(AType).Has(mtcLayout);
}

// A once-only tool disappears from the available rows while the tool bar contains it.
bool IsOnceTool(TMyToolType AType)
{
    return MyToolInfo(AType).Has(mtcOnce);
}

bool IsItemSelected(const TMyTool& AItem)
{
    return AItem.m_nFlags.Contains(TMyToolFlag::mtfSelected);
}

void SetItemSelected(TMyTool& AItem, bool AOn)
{
    AOn ? AItem.m_nFlags.Include(TMyToolFlag::mtfSelected) : AItem.m_nFlags.Exclude(TMyToolFlag::mtfSelected);
}

} // namespace

// Takes its argument by value and clears the flags in that copy, so the caller's settings keep
// their selection.
TMyToolbarSettings ToolbarWithoutSelection(TMyToolbarSettings ASettings)
{
    for (TMyTool& item : ASettings.m_aItems)
        SetItemSelected(item, false);
    return ASettings;
}

bool SameToolbarSettings(const TMyToolbarSettings& A, const TMyToolbarSettings& B)
{
    return ToolbarWithoutSelection(A) == ToolbarWithoutSelection(B);
}

TToolbarDlgData::TToolbarDlgData(const TMyToolHdBk& AToolHdBk, IToolbarDlgHost& AHost)
    : FToolHdBk(AToolHdBk), FHost(AHost)
{
}

// The records and the added set come first because UpdateAvailRows reads both. Rebuilding the
// records also drops the available selection. With no current item, the first tool added goes to
// the end.
void TToolbarDlgData::Load()
{
    UpdateRecs();
    UpdateAdded();
    UpdateAvailRows();
    m_nTbCurrent = -1;
    SetModifiedFlag(false);
}

// Calls the listener every time, even when the flag keeps its value.
void TToolbarDlgData::SetModifiedFlag(bool AOn)
{
    m_fModified = AOn;
    if (OnModifiedChanged)
        OnModifiedChanged(AOn);
}

// ---------------------------------------------------------------------------------------------
// Available tools

void TToolbarDlgData::UpdateRecs()
{
    // Each group gives a record with tool index -1, followed directly by its tools. Groups of two
    // and one tools give (0,-1), (0,0), (0,1), (1,-1), (1,0). UpdateAvailRows needs this order to
    // recognize groups left without tools.
    m_oRecs.clear();
    for (int g = 0; g < int(FToolHdBk.m_oGroups.size()); ++g) {
        m_oRecs.push_back({g, -1, false});
        for (int t = 0; t < int(FToolHdBk.m_oGroups[size_t(g)].m_oTools.size()); ++t)
            m_oRecs.push_back({g, t, false});
    }
}

// Rebuilt from the items as a whole, for use after m_rTb has been replaced; adding and deleting
// items change single bits instead.
void TToolbarDlgData::UpdateAdded()
{
    m_oAdded.reset();
    for (const TMyTool& item : m_rTb.m_aItems)
        if (IsOnceTool(item.m_nType))
            m_oAdded.set(Ord(item.m_nType));
}

// Null for a group's record. Otherwise the pointer leads into the handbook's own tool, not to a
// copy.
const TMthTool* TToolbarDlgData::RecTool(const THbRec& ARec) const
{
    if (ARec.m_nToolIdx < 0)
        return nullptr;
    return &FToolHdBk.m_oGroups[size_t(ARec.m_nGroupIdx)].m_oTools[size_t(ARec.m_nToolIdx)];
}

// The host's caption is appended only when it says something new: name "Run" with caption "Start"
// gives "Run: Start", while an absent, empty or equal caption leaves "Run". An external tool shows
// its caption alone.
QString TToolbarDlgData::AvailToolName(const TMthTool& ATool) const
{
    const std::optional<QString> caption = FHost.ToolCaption(ATool.m_nType);
    if (!caption || caption->isEmpty() || *caption == ATool.m_sName)
        return ATool.m_sName;
    if (IsExtToolButton(ATool.m_nType))
        return *caption;
    return ATool.m_sName + QStringLiteral(": ") + *caption;
}

void TToolbarDlgData::UpdateAvailRows()
{
    const QString search = m_sSearchText.toLower();
    // Groups are collected without a test, because only the rows after them tell whether any of
    // their tools passed the filters.
    std::vector<TAvailRow> rows;
    for (int i = 0; i < int(m_oRecs.size()); ++i) {
        const THbRec& rec = m_oRecs[size_t(i)];
        if (rec.m_nToolIdx < 0) {
            rows.push_back({i, FToolHdBk.m_oGroups[size_t(rec.m_nGroupIdx)].m_sName, true});
            continue;
        }
        const TMthTool* tool = RecTool(rec);
        if (IsOnceTool(tool->m_nType) && IsAdded(tool->m_nType))
            continue;
        const QString name = AvailToolName(*tool);
        // The search ignores case and looks at the whole displayed name, so a match in the host's
        // caption counts too.
        if (!search.isEmpty() && !name.toLower().contains(search))
            continue;
        rows.push_back({i, name, false, tool->m_nType});
    }
    // No group without a tool under it.
    m_oAvailRows.clear();
    // A group stays only when the next row is a tool: group A, group B, tool T becomes group B,
    // tool T.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].m_fGroup || (i + 1 < rows.size() && !rows[i + 1].m_fGroup))
            m_oAvailRows.push_back(rows[i]);
}

void TToolbarDlgData::SetSearchText(const QString& AText)
{
    m_sSearchText = AText;
    UpdateAvailRows();
}

// Turns the records' selection into row numbers, ascending and valid until the rows are next
// rebuilt. Selected records hidden by a filter are left out, so the operations do not touch tools
// the user cannot see.
std::vector<int> TToolbarDlgData::AvailSelection() const
{
    std::vector<int> rows;
    for (int i = 0; i < int(m_oAvailRows.size()); ++i)
        if (m_oRecs[size_t(m_oAvailRows[size_t(i)].m_nRecIdx)].m_fSelected)
            rows.push_back(i);
    return rows;
}

void TToolbarDlgData::SetAvailSelection(const std::vector<int>& ARows)
{
    // Rows not shown keep their records' selection.
    for (const TAvailRow& row : m_oAvailRows)
        m_oRecs[size_t(row.m_nRecIdx)].m_fSelected = false;
    for (int row : ARows)
        if (row >= 0 && row < int(m_oAvailRows.size()))
            m_oRecs[size_t(m_oAvailRows[size_t(row)].m_nRecIdx)].m_fSelected = true;
}

// Unlike storing an empty selection, this also clears the records that are not shown.
void TToolbarDlgData::ResetAvailSelection()
{
    for (THbRec& rec : m_oRecs)
        rec.m_fSelected = false;
}

// Gives the record of the place the handbook reports for this type, or -1 when it has none.
int TToolbarDlgData::FindRecByType(TMyToolType AType) const
{
    int group = -1, tool = -1;
    if (!FToolHdBk.GetToolByType(AType, group, tool))
        return -1;
    for (int i = 0; i < int(m_oRecs.size()); ++i)
        if (m_oRecs[size_t(i)].m_nGroupIdx == group && m_oRecs[size_t(i)].m_nToolIdx == tool)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Tool-bar items

QString TToolbarDlgData::ToolbarItemName(int ARow) const
{
    // A tool bar item can have a type that the handbook lacks: it then shows the host's caption,
    // or an empty name when there is none either.
    const TMyToolType type = ToolbarItemType(ARow);
    int group = -1, index = -1;
    const TMthTool* tool = FToolHdBk.GetToolByType(type, group, index);
    const std::optional<QString> caption = FHost.ToolCaption(type);
    if (!caption)
        return tool ? tool->m_sName : QString();
    if (!tool || *caption == tool->m_sName || IsExtToolButton(type))
        return *caption;
    if (caption->isEmpty())
        return tool->m_sName;
    return tool->m_sName + QStringLiteral(": ") + *caption;
}

// Ascending, which the callers count on when they take the first and last entries as the topmost
// and lowest selected items.
std::vector<int> TToolbarDlgData::ToolbarSelection() const
{
    std::vector<int> rows;
    for (int i = 0; i < ToolbarCount(); ++i)
        if (IsItemSelected(m_rTb.m_aItems[size_t(i)]))
            rows.push_back(i);
    return rows;
}

void TToolbarDlgData::SetToolbarSelection(const std::vector<int>& ARows)
{
    ClearToolbarSelection();
    for (int row : ARows)
        if (row >= 0 && row < ToolbarCount())
            SetItemSelected(m_rTb.m_aItems[size_t(row)], true);
}

void TToolbarDlgData::ClearToolbarSelection()
{
    for (TMyTool& item : m_rTb.m_aItems)
        SetItemSelected(item, false);
}

// ---------------------------------------------------------------------------------------------
// Operations

void TToolbarDlgData::DoAddItem()
{
    // Only the visible selection is added. The tools go in one after another in list order, and
    // the tool bar selection ends up on the items added or found already present.
    const std::vector<int> selected = AvailSelection();
    if (selected.empty())
        return;
    TMyTools& items = m_rTb.m_aItems;
    // Right after the current item, or at the end when there is none: with item 2 current in a
    // tool bar of five, the first new tool gets index 3.
    size_t insertAt = m_nTbCurrent >= 0 && m_nTbCurrent < ToolbarCount() ? size_t(m_nTbCurrent) + 1 : items.size();
    ClearToolbarSelection();
    bool warned = false;
    int lastInserted = -1, lastRow = -1;
    TMyToolType lastType = TMyToolType::mtSeparator;
    for (int row : selected) {
        const TAvailRow& avail = m_oAvailRows[size_t(row)];
        if (avail.m_fGroup)
            continue;
        const TMyToolType type = avail.m_nType;
        const int existing = IsLayoutTool(type) ? -1 : FindToolbarItem(items, type);
        if (existing >= 0) {
            // One warning for the whole call, however many of the selected tools are already
            // there.
            if (!warned)
                FHost.Warning(QObject::tr("Tool already added."));
            warned = true;
            SetItemSelected(items[size_t(existing)], true);
            // The tools that follow in the selection are placed after the one already present.
            insertAt = size_t(existing) + 1;
            continue;
        }
        const TMyToolInfo& info = MyToolInfo(type);
        TMyTool item;
        item.m_nType = type;
        SetItemSelected(item, true);
        item.SetTextButton(info.Has(mtcTextFirst));
        // A tool starts as a drop-down only if it supports that at all.
        item.SetDropDown(info.Has(mtcDropDownFirst) && info.Has(mtcDropDown));
        items.insert(items.begin() + std::ptrdiff_t(insertAt), item);
        // The available rows are not rebuilt here, since the loop still indexes them with the
        // selected row numbers.
        if (info.Has(mtcOnce))
            m_oAdded.set(Ord(type));
        lastInserted = int(insertAt++);
        lastRow = row;
        lastType = type;
    }
    // Nothing was inserted, at most existing items were selected, so this is not a modification.
    if (lastInserted < 0)
        return;
    m_nTbCurrent = lastInserted;
    SetModifiedFlag(true);
    // The available selection moves on to the next tool.
    int next = -1;
    for (int row = lastRow + 1; row < int(m_oAvailRows.size()) && next < 0; ++row)
        if (!m_oAvailRows[size_t(row)].m_fGroup)
            next = row;
    if (next >= 0) {
        ResetAvailSelection();
        // The mark is put on the record rather than the row, so it survives a rebuild that shifts
        // the row numbers.
        m_oRecs[size_t(m_oAvailRows[size_t(next)].m_nRecIdx)].m_fSelected = true;
    }
    if (IsOnceTool(lastType))
        UpdateAvailRows();
}

void TToolbarDlgData::DoDeleteItem(bool AForce)
{
    // Uses the selection as it was on entry; a declined question leaves everything unchanged.
    const std::vector<int> selected = ToolbarSelection();
    if (selected.empty())
        return;
    if (!AForce && FHost.CanConfirmDelete()) {
        const QString question = selected.size() == 1
                                     ? QObject::tr("Delete \"%1\"?").arg(ToolbarItemName(selected.front()))
                                     : QObject::tr("Delete selected items (%1 pcs.)?").arg(selected.size());
        if (!FHost.Confirm(question))
            return;
    }
    ClearToolbarSelection();
    ResetAvailSelection();
    TMyTools& items = m_rTb.m_aItems;
    // From the last to the first, so that erasing one item does not shift those still to go: for
    // rows 1 and 3, row 3 goes first and 1 remains correct.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const TMyToolType type = items[size_t(*it)].m_nType;
        m_oAdded.reset(Ord(type));
        // Selects the deleted tool among the available ones, so that Add can put it straight back.
        if (const int rec = FindRecByType(type); rec >= 0)
            m_oRecs[size_t(rec)].m_fSelected = true;
        items.erase(items.begin() + *it);
    }
    m_nTbCurrent = -1;
    if (!items.empty()) {
        // The item before the first deleted one becomes current: deleting 2 and 4 leaves 1
        // current, deleting 0 leaves the new item 0. An emptied tool bar has no current item.
        m_nTbCurrent = std::max(selected.front() - 1, 0);
        SetItemSelected(items[size_t(m_nTbCurrent)], true);
    }
    // After the loop has cleared the added bits, so that deleted once-only tools show up again.
    UpdateAvailRows();
    SetModifiedFlag(true);
}

void TToolbarDlgData::DoDeleteItemByAvailable(bool AForce)
{
    std::vector<int> rows;
    for (int avail : AvailSelection()) {
        const TAvailRow& row = m_oAvailRows[size_t(avail)];
        if (row.m_fGroup)
            continue;
        for (int i = 0; i < ToolbarCount(); ++i)
            if (ToolbarItemType(i) == row.m_nType)
                rows.push_back(i);
    }
    // A type listed under more than one selected row would bring its items in twice, and
    // DoDeleteItem would then erase a wrong item for the repeated index.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // DoDeleteItem works on the tool bar selection, so the rows found replace it first. When none
    // are found the selection becomes empty and nothing is deleted.
    SetToolbarSelection(rows);
    DoDeleteItem(AForce);
}

void TToolbarDlgData::DoMoveUp()
{
    if (!CanMoveUp())
        return;
    TMyTools& items = m_rTb.m_aItems;
    // Going upwards lets a selected block move by one place as a whole: with B and C selected, A B
    // C D becomes B A C D and then B C A D. The check above excludes a selected first item, so
    // each swap is with an unselected neighbour.
    for (size_t i = 1; i < items.size(); ++i) {
        const bool selected = IsItemSelected(items[i]);
        SetItemSelected(items[i], false);
        if (selected) {
            std::swap(items[i], items[i - 1]);
            SetItemSelected(items[i - 1], true);
        }
    }
    SetModifiedFlag(true);
}

void TToolbarDlgData::DoMoveDown()
{
    if (!CanMoveDown())
        return;
    TMyTools& items = m_rTb.m_aItems;
    // Runs from the last item but one down to the first, for four items 2, 1, 0. The opposite
    // direction would carry one item on to the end. CanMoveDown has ruled out an empty list, for
    // which size() - 1 would wrap around.
    for (size_t i = items.size() - 1; i-- > 0;) {
        const bool selected = IsItemSelected(items[i]);
        SetItemSelected(items[i], false);
        if (selected) {
            std::swap(items[i], items[i + 1]);
            SetItemSelected(items[i + 1], true);
        }
    }
    SetModifiedFlag(true);
}

void TToolbarDlgData::DoMoveTo(int APos)
{
    TMyTools& items = m_rTb.m_aItems;
    TMyTools taken, kept;
    int pos = APos;
    for (int i = 0; i < int(items.size()); ++i) {
        if (IsItemSelected(items[size_t(i)])) {
            taken.push_back(items[size_t(i)]);
            // APos counts rows before the selected items are taken out, so each one above it
            // lowers the target by one. Moving B in A B C D to row 3 gives 2: the kept items A C D
            // become A C B D.
            if (APos >= 0 && i < APos)
                --pos;
        } else {
            kept.push_back(items[size_t(i)]);
        }
    }
    if (taken.empty())
        return;
    // A negative position, as from a drop below the last row, means the end.
    if (pos < 0 || pos > int(kept.size()))
        pos = int(kept.size());
    kept.insert(kept.begin() + pos, taken.begin(), taken.end());
    items = std::move(kept);
    // The first of the moved items becomes current.
    m_nTbCurrent = pos;
    SetModifiedFlag(true);
}

void TToolbarDlgData::DoResetAll()
{
    // The hint options are not part of the tool bar settings, so they are reset and reported on
    // their own, before the comparison that may end the call.
    if (!m_fShowToolBarHint || !m_fHintShortCuts) {
        m_fShowToolBarHint = m_fHintShortCuts = true;
        SetModifiedFlag(true);
    }
    // Selection is the dialog's own state: it never makes a tool bar differ from its default.
    if (SameToolbarSettings(m_rTb, m_rDefault))
        return;
    // The selection and the current row belonged to the replaced items, so neither is kept.
    m_rTb = ToolbarWithoutSelection(m_rDefault);
    m_nTbCurrent = -1;
    UpdateAdded();
    UpdateAvailRows();
    SetModifiedFlag(true);
}

void TToolbarDlgData::DoApply()
{
    // The receiver gets settings without selection flags, while m_rTb keeps its own so that the
    // dialog can go on editing.
    if (FOnApply)
        FOnApply(ToolbarWithoutSelection(m_rTb), m_fShowToolBarHint, m_fHintShortCuts);
    SetModifiedFlag(false);
}

// A single group row offers nothing to add; groups selected along with tools are skipped by
// DoAddItem.
bool TToolbarDlgData::CanAdd() const
{
    const std::vector<int> selected = AvailSelection();
    return !selected.empty() && !(selected.size() == 1 && m_oAvailRows[size_t(selected.front())].m_fGroup);
}

bool TToolbarDlgData::CanDelete() const
{
    return !ToolbarSelection().empty();
}

// One selected item at the top blocks the move for all: with rows 0 and 2 selected, row 2 stays as
// well.
bool TToolbarDlgData::CanMoveUp() const
{
    const std::vector<int> selected = ToolbarSelection();
    return !selected.empty() && selected.front() != 0;
}

// The test for an empty selection comes first, as back() must not be called on an empty vector.
bool TToolbarDlgData::CanMoveDown() const
{
    const std::vector<int> selected = ToolbarSelection();
    return !selected.empty() && selected.back() != ToolbarCount() - 1;
}

// ---------------------------------------------------------------------------------------------
// Options

TToolbarDlgData::TItemOptions TToolbarDlgData::ItemOptions() const
{
    TItemOptions o;
    const std::vector<int> selected = ToolbarSelection();
    o.m_fNameEnabled = !selected.empty();
    if (selected.size() == 1) {
        o.m_sName = ToolbarItemName(selected.front());
        const TMyToolInfo& info = MyToolInfo(ToolbarItemType(selected.front()));
        // For a single item its tool's properties decide what can be changed; with several
        // selected, both options are offered.
        o.m_fTextEnabled = !info.Has(mtcPanel) && !info.Has(mtcLayout);
        o.m_fDropEnabled = info.Has(mtcDropDown);
    } else if (selected.size() > 1) {
        o.m_fTextEnabled = o.m_fDropEnabled = true;
    }
    // On when all the selected items have the property, off when none has, grey otherwise: two of
    // three give grey.
    auto common = [&](bool (TMyTool::*AGet)() const) {
        int on = 0;
        for (int row : selected)
            on += (m_rTb.m_aItems[size_t(row)].*AGet)() ? 1 : 0;
        return on == 0 ? tsOff : on == int(selected.size()) ? tsOn : tsGrey;
    };
    // A disabled option shows as off, whatever the item itself holds.
    o.m_nText = o.m_fTextEnabled ? common(&TMyTool::GetTextButton) : tsOff;
    o.m_nDrop = o.m_fDropEnabled ? common(&TMyTool::GetDropDown) : tsOff;
    const auto searchCount = std::count_if(selected.begin(), selected.end(), [this](int ARow) {
        return ToolbarItemType(ARow) == TMyToolType::mtQuickSearch;
    });
    // The button options need a selection without a quick search, the width options one made up of
    // quick searches alone, so a mixed selection shows neither panel.
    o.m_fButtonPanel = !selected.empty() && searchCount == 0;
    o.m_fSearchPanel = !selected.empty() && searchCount == std::ptrdiff_t(selected.size());
    o.m_fLoadSearchWidths = o.m_fSearchPanel && selected.size() == 1;
    return o;
}

// Writes only to items whose value differs, so that choosing the value they already have does not
// mark the data modified.
void TToolbarDlgData::SetSelectedItemsFlag(bool (TMyTool::*AGet)() const, void (TMyTool::*ASet)(bool), bool AOn)
{
    bool changed = false;
    for (int row : ToolbarSelection()) {
        TMyTool& item = m_rTb.m_aItems[size_t(row)];
        if ((item.*AGet)() != AOn) {
            (item.*ASet)(AOn);
            changed = true;
        }
    }
    if (changed)
        SetModifiedFlag(true);
}

void TToolbarDlgData::SetTextButton(bool AOn)
{
    SetSelectedItemsFlag(&TMyTool::GetTextButton, &TMyTool::SetTextButton, AOn);
}

void TToolbarDlgData::SetDropDown(bool AOn)
{
    SetSelectedItemsFlag(&TMyTool::GetDropDown, &TMyTool::SetDropDown, AOn);
}

// The width belongs to the tool bar's settings, not to an item. AValue must fit in int16_t, which
// the dialog's input range ensures.
void TToolbarDlgData::SetSearchPanMin(int AValue)
{
    if (m_rTb.m_nSearchPanMin != AValue) {
        m_rTb.m_nSearchPanMin = int16_t(AValue);
        SetModifiedFlag(true);
    }
}

void TToolbarDlgData::SetSearchPanMax(int AValue)
{
    if (m_rTb.m_nSearchPanMax != AValue) {
        m_rTb.m_nSearchPanMax = int16_t(AValue);
        SetModifiedFlag(true);
    }
}

// Marks the data modified without comparing values, so callers must not pass on changes made while
// controls are merely being filled.
void TToolbarDlgData::SetFlagModified(TMyTbFlag AFlag, bool AOn)
{
    AOn ? m_rTb.m_nFlags.Include(AFlag) : m_rTb.m_nFlags.Exclude(AFlag);
    SetModifiedFlag(true);
}

void TToolbarDlgData::SetBottom(bool AOn)
{
    SetFlagModified(TMyTbFlag::mtbfBottom, AOn);
}

void TToolbarDlgData::SetBigIcons(bool AOn)
{
    SetFlagModified(TMyTbFlag::mtbfBigIcons, AOn);
}

void TToolbarDlgData::SetShowCaptions(bool AOn)
{
    SetFlagModified(TMyTbFlag::mtbfShowCaptions, AOn);
}

// Kept outside m_rTb, which is why DoApply passes the two hint options separately.
void TToolbarDlgData::SetShowHint(bool AOn)
{
    m_fShowToolBarHint = AOn;
    SetModifiedFlag(true);
}

void TToolbarDlgData::SetHintShortCuts(bool AOn)
{
    m_fHintShortCuts = AOn;
    SetModifiedFlag(true);
}
