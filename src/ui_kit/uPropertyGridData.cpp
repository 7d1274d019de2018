/*
 * Keeps a tree of property items and flattens it into the rows a grid shows, caching the values of
 * a range of rows. Item changes ask for NeedRebuild (the rows change) or NeedCacheRefresh (their
 * content changes); inside a BeginUpdate/EndUpdate bracket both only set a flag, and the outermost
 * EndUpdate does the work once. Rebuild numbers the rows, refills the cache through
 * OnGetDisplayValue and reports OnRowsChanged. The tree owns the items, while rows, name list and
 * current property are plain pointers that must be cleared before an item dies. The column width
 * functions at the end work independently of the tree.
 */
#include "ui_kit/uPropertyGridData.h"

#include "ui_kit/uKitSetters.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <numeric>

// ---- TPropertyItem ----

TPropertyItem::~TPropertyItem() = default;

// The whole subtree must follow, because each item reaches its grid through its own FGrid.
void TPropertyItem::SetGrid(TPropertyGridData* AGrid)
{
    FGrid = AGrid;
    for (auto& child : m_oItems)
        child->SetGrid(AGrid);
}

// The walk starts at the parent, so an item does not count as its own descendant; ItemRemoving
// therefore tests for equality separately.
bool TPropertyItem::IsDescendantOf(const TPropertyItem* AItem) const
{
    for (const TPropertyItem* p = m_pParent; p; p = p->m_pParent)
        if (p == AItem)
            return true;
    return false;
}

void TPropertyItem::SetPropType(TPropItemType Value)
{
    if (Value == FPropType)
        return;
    FPropType = Value;
    if (FGrid && m_nRow >= 0)
        FGrid->NeedCacheRefresh();
}

void TPropertyItem::SetOptions(TPropItemOptions Value)
{
    if (Value == FOptions)
        return;
    // Must be worked out before FOptions is overwritten. Only a change of the expanded state
    // alters which rows exist; other options need just a cache refresh.
    const bool expandedChanged =
        Value.Contains(TPropItemOption::pioExpanded) != FOptions.Contains(TPropItemOption::pioExpanded);
    FOptions = Value;
    if (!FGrid || m_nRow < 0)
        return;
    // The bracket merges the two requests below into one pass when it closes.
    TPropertyGridUpdate update(FGrid);
    if (expandedChanged)
        FGrid->NeedRebuild();
    FGrid->NeedCacheRefresh();
}

void TPropertyItem::SetReadOnly(bool Value)
{
    if (Value)
        FOptions.Include(TPropItemOption::pioReadOnly);
    else
        FOptions.Exclude(TPropItemOption::pioReadOnly);
}

void TPropertyItem::SetExpanded(bool Value)
{
    if (Value == Expanded())
        return;
    if (Value)
        FOptions.Include(TPropItemOption::pioExpanded);
    else
        FOptions.Exclude(TPropItemOption::pioExpanded);
    // An item without a row only stores the new state, which the next listing pass reads.
    if (FGrid && m_nRow >= 0)
        FGrid->NeedRebuild();
}

int TPropertyItem::Insert(int AIdx, std::unique_ptr<TPropertyItem> AItem)
{
    TPropertyGridUpdate update(FGrid);
    // A negative index appends as well: with three children, -1, 3 and INT32_MAX all give 3.
    const int idx = AIdx >= 0 && AIdx < Count() ? AIdx : Count();
    AItem->m_pParent = this;
    AItem->SetGrid(FGrid);
    m_oItems.insert(m_oItems.begin() + idx, std::move(AItem));
    if (FGrid) {
        // The by-name list is built once and kept, so it has to be dropped for the new item to
        // appear in it.
        FGrid->NamesChanged();
        FGrid->NeedRebuild();
    }
    return idx;
}

// AIdx must be a valid index. The bracket holds the rebuild back until the item is gone from the
// tree.
void TPropertyItem::Delete(int AIdx)
{
    TPropertyGridUpdate update(FGrid);
    // Has to come before the erase: the grid finds pointers into the subtree by walking parent
    // links, which needs the items alive and attached.
    if (FGrid)
        FGrid->ItemRemoving(Items(AIdx));
    m_oItems.erase(m_oItems.begin() + AIdx);
    if (FGrid) {
        FGrid->NamesChanged();
        FGrid->NeedRebuild();
    }
}

QString TPropertyItem::GetDisplayValue(int AValueIdx) const
{
    // The row number can be out of step with the list: a new item starts with row 0 before any
    // pass has listed it, so the upper bound is checked too.
    if (!FGrid || m_nRow < 0 || m_nRow >= FGrid->RowCount())
        return {};
    // value() yields an empty string for a value index outside the cached list.
    return FGrid->RetrieveItem(m_nRow).m_aValues.value(AValueIdx);
}

bool TPropertyItem::GetChecked(int AValueIdx) const
{
    // Any non-empty display text counts as checked, even "0".
    return FPropType == TPropItemType::pitCheckbox && m_nRow >= 0 && !GetDisplayValue(AValueIdx).isEmpty();
}

void TPropertyItem::SortByName(bool ARecursive)
{
    TPropertyGridUpdate update(FGrid);
    // QString's < compares code units, so upper case sorts before lower case ("Zoom" before
    // "alpha"). Items with equal names keep their order.
    std::stable_sort(m_oItems.begin(), m_oItems.end(),
                     [](const auto& a, const auto& b) { return a->m_sName < b->m_sName; });
    if (ARecursive)
        for (auto& child : m_oItems)
            child->SortByName(true);
    if (FGrid)
        FGrid->NeedRebuild();
}

void TPropertyItem::SetAllExpanded(bool AExpanded)
{
    TPropertyGridUpdate update(FGrid);
    SetExpanded(AExpanded);
    for (auto& child : m_oItems)
        child->SetAllExpanded(AExpanded);
    // SetExpanded asks for a rebuild only for listed items; this request also covers changes made
    // to unlisted ones.
    if (FGrid)
        FGrid->NeedRebuild();
}

void TPropertyItem::SetAllParentExpanded(bool AExpanded)
{
    TPropertyGridUpdate update(FGrid);
    for (TPropertyItem* p = m_pParent; p; p = p->m_pParent)
        p->SetExpanded(AExpanded);
}

int TPropertyItem::FindItemByUserData(const void* AUserData) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_oItems[size_t(i)]->FUserData == AUserData)
            return i;
    return -1;
}

// Searches depth first: a child's whole subtree is examined before its next sibling. User data is
// null by default, so searching for null finds the first item that has none set.
TPropertyItem* TPropertyItem::GetItemByUserData(const void* AUserData, bool ARecursive) const
{
    for (const auto& child : m_oItems) {
        if (child->FUserData == AUserData)
            return child.get();
        if (ARecursive)
            if (TPropertyItem* found = child->GetItemByUserData(AUserData, true))
                return found;
    }
    return nullptr;
}

void TPropertyItem::Update()
{
    if (!FGrid || m_nRow < 0)
        return;
    // This refills every cached row, not just this item's, so a run of updates is cheaper inside a
    // bracket, as in UpdateAllSubItems.
    FGrid->NeedCacheRefresh();
}

void TPropertyItem::UpdateAllSubItems()
{
    TPropertyGridUpdate update(FGrid);
    for (auto& child : m_oItems)
        child->Update();
}

// Children are handed over with their ownership, so pointers to them stay valid; this item keeps
// its own name, type and options but ends up without children.
void TPropertyItem::AssignTo(TPropertyItem& ADest)
{
    TPropertyGridUpdate update(ADest.FGrid);
    ADest.FUserData = FUserData;
    ADest.SetName(m_sName);
    ADest.SetPropType(FPropType);
    ADest.SetOptions(FOptions);
    ADest.FImageIndex = FImageIndex;
    while (ADest.Count() > 0)
        ADest.Delete(ADest.Count() - 1);
    // When the children leave for another grid, the old grid must forget its row and
    // current-property pointers to them. Within one grid they stay valid, and the current property
    // survives the move.
    if (FGrid && FGrid != ADest.FGrid)
        for (auto& child : m_oItems)
            FGrid->ItemRemoving(child.get());
    for (auto& child : m_oItems) {
        child->m_pParent = &ADest;
        child->SetGrid(ADest.FGrid);
    }
    ADest.m_oItems = std::move(m_oItems);
    m_oItems.clear();
    if (FGrid)
        FGrid->NeedRebuild();
    if (ADest.FGrid) {
        ADest.FGrid->NamesChanged();
        ADest.FGrid->NeedRebuild();
    }
}

// ---- TPropertyGridData ----

TPropertyGridData::TPropertyGridData() : m_oRoot(std::make_unique<TPropertyItem>(this))
{
    // The root starts with row 0 and already knows its grid, so this runs a first, empty Rebuild.
    // That is possible only because all fields are initialised before the constructor body.
    m_oRoot->SetExpanded(true);
}

TPropertyGridData::~TPropertyGridData()
{
    // From here on NeedRebuild, NeedCacheRefresh and EndUpdate do no listing work, so a request
    // made while items are being destroyed cannot walk the dying tree.
    m_fDestroying = true;
    // The plain pointers are dropped before the root frees the items they refer to.
    m_oRows.clear();
    m_oNames.clear();
    m_pCurrentProperty = nullptr;
    m_oRoot.reset();
}

void TPropertyGridData::SetValueCount(int Value)
{
    AssignChanged(m_nValueCount, Value, [this] { NeedCacheRefresh(); });
}

void TPropertyGridData::SetArrangement(TPropertyArrangement Value)
{
    AssignChanged(FArrangement, Value, [this] { NeedRebuild(); });
}

void TPropertyGridData::SetFilterText(const QString& Value)
{
    AssignChanged(FFilterText, Value, [this] { NeedRebuild(); });
}

void TPropertyGridData::SetFilterValue(bool Value)
{
    AssignChanged(m_fFilterValue, Value, [this] { NeedRebuild(); });
}

int TPropertyGridData::EndUpdate()
{
    // Brackets nest and only the outermost one acts; a surplus EndUpdate leaves the count at 0. A
    // pending rebuild covers a pending refresh as well, because Rebuild ends with RefreshCache.
    if (m_nUpdateCount > 0 && --m_nUpdateCount == 0 && !m_fDestroying) {
        if (m_fNeedRebuild)
            Rebuild();
        else if (m_fUpdateCache) {
            RefreshCache();
            if (OnRowsChanged)
                OnRowsChanged(this);
        }
    }
    return m_nUpdateCount;
}

void TPropertyGridData::NeedRebuild()
{
    m_fNeedRebuild = true;
    if (m_nUpdateCount == 0 && !m_fDestroying)
        Rebuild();
}

void TPropertyGridData::NeedCacheRefresh()
{
    m_fUpdateCache = true;
    if (m_nUpdateCount > 0 || m_fDestroying)
        return;
    RefreshCache();
    if (OnRowsChanged)
        OnRowsChanged(this);
}

// Makes the grid forget AItem and its subtree while they still exist. Rows become null instead of
// being erased, so row numbers hold until the rebuild; code that reads m_oRows therefore has to
// expect null.
void TPropertyGridData::ItemRemoving(TPropertyItem* AItem)
{
    m_oNames.clear();
    // The current property must not outlive its item.
    if (m_pCurrentProperty && (m_pCurrentProperty == AItem || m_pCurrentProperty->IsDescendantOf(AItem))) {
        m_pCurrentProperty = nullptr;
        if (OnCurrentChanged)
            OnCurrentChanged(this);
    }
    // Rows may refer to it until the rebuild that follows.
    std::replace(m_oRows.begin(), m_oRows.end(), AItem, static_cast<TPropertyItem*>(nullptr));
    for (TPropertyItem*& row : m_oRows)
        if (row && row->IsDescendantOf(AItem))
            row = nullptr;
    // Only flagged, not run: the item is still in the tree, and a rebuild now would list it again.
    // The caller asks for the rebuild after taking it out.
    m_fNeedRebuild = true;
}

// AFilter must already be in lower case, as Rebuild passes it; only the item's texts are converted
// here.
bool TPropertyGridData::Matches(TPropertyItem* AItem, const QString& AFilter)
{
    if (AFilter.isEmpty())
        return true;
    const QLocale locale;
    if (locale.toLower(AItem->Name()).contains(AFilter))
        return true;
    if (!m_fFilterValue)
        return false;
    for (int i = 0; i < m_nValueCount; ++i) {
        QString value;
        // Asked for unlisted items too. During the listing pass the item's Row() is still -1, so
        // the handler has to work from the item itself.
        if (OnGetDisplayValue)
            OnGetDisplayValue(this, AItem, i, value);
        if (locale.toLower(value).contains(AFilter))
            return true;
    }
    return false;
}

// Lists AItems and their subtrees from row VRow on and returns whether anything in them matched.
// Hidden branches are walked as well, so a collapsed category stays visible when a match lies
// inside: with filter "col" and a collapsed category holding "Color", the category gets a row and
// "Color" gets -1.
bool TPropertyGridData::ListItems(const std::vector<TPropertyItem*>& AItems, bool AHidden, const QString& AFilter,
                                  int& VRow, bool AByName)
{
    bool matchedAny = false;
    for (TPropertyItem* item : AItems) {
        const int before = VRow;
        // By category, a category's own name is not tested: it stays only for the sake of what is
        // below it.
        const bool tested = AByName || item->PropType() != TPropItemType::pitCategory;
        const bool matched = tested && Matches(item, AFilter);
        matchedAny = matchedAny || matched;
        bool shown = !AHidden;
        // A childless item needs a match of its own. An empty category is not tested, so it is
        // shown while there is no filter and hidden once there is one.
        if (item->Count() == 0 && !matched && (tested || !AFilter.isEmpty()))
            shown = false;
        if (shown) {
            item->m_nRow = VRow;
            // Grows in blocks of 128 to avoid a resize per row; Rebuild cuts off the unused tail.
            if (size_t(VRow) >= m_oRows.size())
                m_oRows.resize(m_oRows.size() + 128);
            m_oRows[size_t(VRow++)] = item;
        } else
            item->m_nRow = -1;
        if (item->Count() == 0)
            continue;
        std::vector<TPropertyItem*> children;
        for (int i = 0; i < item->Count(); ++i)
            children.push_back(item->Items(i));
        // An item with children was given its row before they were examined. If neither it nor
        // anything below matched the filter, the row is taken back and the next item reuses its
        // number.
        if (ListItems(children, AHidden || !item->Expanded(), AFilter, VRow, AByName))
            matchedAny = true;
        else if (shown && !matched && !AFilter.isEmpty()) {
            item->m_nRow = -1;
            VRow = before;
        }
    }
    return matchedAny;
}

namespace {

// Categories are passed through and left out. Children of a property are not collected, because
// ListItems lists them beneath their parent, so sorting does not tear them apart.
void CollectNames(TPropertyItem* AItem, std::vector<TPropertyItem*>& VNames)
{
    for (int i = 0; i < AItem->Count(); ++i) {
        TPropertyItem* child = AItem->Items(i);
        if (child->PropType() == TPropItemType::pitCategory)
            CollectNames(child, VNames);
        else
            VNames.push_back(child);
    }
}

} // namespace

void TPropertyGridData::Rebuild()
{
    m_fNeedRebuild = false;
    int n = 0;
    const QString filter = QLocale().toLower(FFilterText);
    // Runs when Rebuild is left, also through an exception from a value handler, so the row list,
    // the cache and the listeners always agree on the rows counted so far.
    struct TFinally
    {
        TPropertyGridData* self;
        int& n;
        ~TFinally()
        {
            // Cuts off the spare entries of the last block and rows left over from a longer
            // previous listing; this must precede RefreshCache, which relies on RowCount.
            self->m_oRows.resize(size_t(n));
            self->RefreshCache();
            if (self->OnRowsChanged)
                self->OnRowsChanged(self);
        }
    } finally{this, n};
    // Items that the pass does not reach (categories in the by-name list) are not listed.
    std::function<void(TPropertyItem*)> unlist = [&](TPropertyItem* AItem) {
        for (int i = 0; i < AItem->Count(); ++i) {
            AItem->Items(i)->m_nRow = -1;
            unlist(AItem->Items(i));
        }
    };
    unlist(m_oRoot.get());
    if (FArrangement == TPropertyArrangement::paByCategory) {
        std::vector<TPropertyItem*> top;
        for (int i = 0; i < m_oRoot->Count(); ++i)
            top.push_back(m_oRoot->Items(i));
        ListItems(top, false, filter, n, false);
    } else {
        // The sorted list is reused between passes, for instance when only the filter changes,
        // until NamesChanged or ItemRemoving empties it.
        if (m_oNames.empty()) {
            CollectNames(m_oRoot.get(), m_oNames);
            std::stable_sort(m_oNames.begin(), m_oNames.end(),
                             [](const TPropertyItem* a, const TPropertyItem* b) { return a->Name() < b->Name(); });
        }
        ListItems(m_oNames, false, filter, n, true);
    }
}

int TPropertyGridData::FindRowByKey(const QString& AKeyName) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (m_oRows[size_t(i)] && m_oRows[size_t(i)]->Name() == AKeyName)
            return i;
    return -1;
}

int TPropertyGridData::FindRowByUserData(const void* AUserData) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (m_oRows[size_t(i)] && m_oRows[size_t(i)]->UserData() == AUserData)
            return i;
    return -1;
}

int TPropertyGridData::FindRow(const QString& AText, bool APartial, int AStart, bool AWrap) const
{
    return DataFind(APartial ? TItemFind::ifPartialString : TItemFind::ifExactString, AText, nullptr, AStart, AWrap);
}

int TPropertyGridData::DataFind(TItemFind AFind, const QString& AText, const void* AData, int AStart,
                                bool AWrap) const
{
    if (AFind == TItemFind::ifNearest)
        return -1;
    auto hit = [&](int ARow) {
        const TPropertyItem* item = m_oRows[size_t(ARow)];
        if (!item)
            return false;
        switch (AFind) {
        case TItemFind::ifData:
            return item->UserData() == AData;
        case TItemFind::ifPartialString:
            return item->Name().startsWith(AText);
        default:
            return item->Name() == AText;
        }
    };
    // With five rows, AStart 3 and AWrap, the order is 3, 4, 0, 1, 2. A negative start begins at 0
    // and has nothing left to wrap to.
    for (int i = std::max(AStart, 0); i < RowCount(); ++i)
        if (hit(i))
            return i;
    if (AWrap && AStart > 0)
        for (int i = 0; i < AStart && i < RowCount(); ++i)
            if (hit(i))
                return i;
    return -1;
}

// Counts the ancestors below the root. By name, counting stops at the nearest category, since
// categories have no rows there: a property directly in a category is level 1 by category but 0 by
// name.
int TPropertyGridData::Level(const TPropertyItem* AItem) const
{
    int level = 0;
    for (const TPropertyItem* p = AItem->Parent(); p && p != m_oRoot.get(); p = p->Parent()) {
        if (FArrangement == TPropertyArrangement::paByName && p->PropType() == TPropItemType::pitCategory)
            break;
        ++level;
    }
    return level;
}

void TPropertyGridData::FillCacheItem(int ARow, TPropCacheItem& VItem)
{
    TPropertyItem* item = m_oRows[size_t(ARow)];
    VItem.m_aValues = QStringList();
    VItem.m_nLevel = item ? Level(item) : 0;
    for (int i = 0; i < m_nValueCount; ++i) {
        QString value;
        if (item && OnGetDisplayValue)
            OnGetDisplayValue(this, item, i, value);
        // One entry is added per value column even without an item or handler, so the list's
        // length matches the value count.
        VItem.m_aValues << value;
    }
}

void TPropertyGridData::RefreshCache()
{
    m_fUpdateCache = false;
    // After the listing shrank, the cached range is cut to the rows that exist: start 10 with 20
    // entries and 15 rows leaves 5. A start past the end leaves none.
    if (m_nCacheStart + int(m_aCache.size()) > RowCount())
        m_aCache.resize(size_t(std::max(0, RowCount() - m_nCacheStart)));
    for (size_t i = 0; i < m_aCache.size(); ++i)
        FillCacheItem(m_nCacheStart + int(i), m_aCache[i]);
}

void TPropertyGridData::DataHint(int AStart, int AEnd)
{
    if (AStart >= m_nCacheStart && AEnd < m_nCacheStart + int(m_aCache.size()))
        return;
    m_nCacheStart = std::max(AStart, 0);
    // AEnd is inclusive, hence the + 1. The blank entries set the range, and RefreshCache trims
    // and fills it: rows 40 to 59 of a 50-row list end as 10 entries.
    m_aCache.assign(size_t(std::max(AEnd - m_nCacheStart + 1, 0)), TPropCacheItem());
    RefreshCache();
}

// ARow must be an existing row. Outside the cached range the result lives in a single shared entry
// that the next such call overwrites, so copy it if it must last.
const TPropCacheItem& TPropertyGridData::RetrieveItem(int ARow)
{
    if (ARow >= m_nCacheStart && ARow < m_nCacheStart + int(m_aCache.size()))
        return m_aCache[size_t(ARow - m_nCacheStart)];
    FillCacheItem(ARow, m_rTempCacheItem);
    return m_rTempCacheItem;
}

void TPropertyGridData::SetCurrent(TPropertyItem* AProp, int AValueIdx, bool ANotify)
{
    // Stops repeated notifications, including when a handler sets the same position again. The
    // fields are stored before the events, so handlers read the new state.
    if (AProp == m_pCurrentProperty && AValueIdx == m_nCurrentValueIdx)
        return;
    m_pCurrentProperty = AProp;
    m_nCurrentValueIdx = AValueIdx;
    if (OnCurrentChanged)
        OnCurrentChanged(this);
    if (ANotify && OnSelectProperty)
        OnSelectProperty(this);
}

bool TPropertyGridData::KeyLeftRight(bool ARight)
{
    TPropertyItem* current = m_pCurrentProperty;
    if (!current)
        return true;
    if (current->PropType() == TPropItemType::pitCategory) {
        current->SetExpanded(ARight);
        return true;
    }
    // An item that is not listed has row -1 and can only move between its own value columns.
    const int row = current->Row();
    if (ARight) {
        // With three value columns, Right on index 2 goes to index 0 of the next row, and Left on
        // index 0 to index 2 of the previous one. At either end of the list nothing moves.
        if (m_nCurrentValueIdx < m_nValueCount - 1)
            SetCurrent(current, m_nCurrentValueIdx + 1, true);
        else if (row >= 0 && row + 1 < RowCount() && m_oRows[size_t(row + 1)])
            SetCurrent(m_oRows[size_t(row + 1)], 0, true);
    } else {
        if (m_nCurrentValueIdx > 0)
            SetCurrent(current, m_nCurrentValueIdx - 1, true);
        else if (row > 0 && m_oRows[size_t(row - 1)])
            SetCurrent(m_oRows[size_t(row - 1)], m_nValueCount - 1, true);
    }
    return true;
}

// ---- Column widths ----

bool FitValueColumns(std::vector<double>& VRatios, const std::vector<int>& AMinWidths, int AAvailable,
                     std::vector<int>& VWidths)
{
    const size_t count = AMinWidths.size();
    if (count == 0 || AAvailable <= 0)
        return false;
    // Two columns of 50 percent growing to three become 33.3 each, and the new one gets 33.3, so
    // the sum stays 100.
    if (VRatios.size() != count) {
        const size_t old = VRatios.size();
        for (size_t i = 0; i < std::min(old, count); ++i)
            VRatios[i] *= double(old) / double(count);
        VRatios.resize(count, 100.0 / double(count));
    }
    VWidths.assign(count, 0);
    int used = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const int extra = int(VRatios[i] * AAvailable / 100);
        VWidths[i] = AMinWidths[i] + extra;
        used += extra;
    }
    // The last column takes what truncation left over, so the whole width is used: three equal
    // ratios, minimum 40 and 100 available give 73, 73 and 74.
    VWidths[count - 1] = AMinWidths[count - 1] + AAvailable - used;
    return true;
}

void RedistributeColumns(std::vector<int>& VWidths, const std::vector<int>& AMinWidths, int AClientWidth, int AColumn,
                         bool& VRatiosChanged)
{
    VRatiosChanged = false;
    const int count = int(VWidths.size());
    // Positive d is the excess to be taken away, negative d the free space to hand out.
    int d = std::accumulate(VWidths.begin(), VWidths.end(), 0) - AClientWidth;
    auto adjust = [&](int i) {
        // The first column visited receives all the free space, whereas an excess is spread over
        // as many columns as it takes, none going below its minimum.
        if (d < 0) {
            VWidths[size_t(i)] -= d;
            d = 0;
            return true;
        }
        const int take = std::min(std::max(VWidths[size_t(i)] - AMinWidths[size_t(i)], 0), d);
        VWidths[size_t(i)] -= take;
        d -= take;
        return take > 0;
    };
    // With widths 100, 150, 100, minimums of 50, a client width of 300 and AColumn 1, d is 50:
    // column 2 shrinks to 50 and the flag is set.
    for (int i = AColumn + 1; i < count && d != 0; ++i)
        if (adjust(i))
            VRatiosChanged = true;
    for (int i = AColumn - 1; i >= 0 && d != 0; --i)
        adjust(i);
    // What the others could not give comes off the column itself, down to its minimum, so the
    // total may still exceed the client width. Free space is left here only when there is no other
    // column.
    if (d > 0)
        VWidths[size_t(AColumn)] = std::max(VWidths[size_t(AColumn)] - d, AMinWidths[size_t(AColumn)]);
    else if (d < 0)
        VWidths[size_t(AColumn)] -= d;
}

void SaveValueColumnRatios(const std::vector<int>& AValueWidths, std::vector<double>& VRatios)
{
    const int sum = std::accumulate(AValueWidths.begin(), AValueWidths.end(), 0);
    // Avoids a division by zero and keeps the earlier ratios. Otherwise widths 120 and 80 give 60
    // and 40.
    if (sum == 0)
        return;
    VRatios.resize(AValueWidths.size());
    for (size_t i = 0; i < AValueWidths.size(); ++i)
        VRatios[i] = 100.0 * AValueWidths[i] / sum;
}
