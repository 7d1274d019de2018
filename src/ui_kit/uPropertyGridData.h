#pragma once

// The rows of the property grid without a screen: the tree of property items, the listing pass (by
// category or by name, filtered, with categories taken back when nothing below them matched), the
// display values cached per row, the current property, the moves of the Left and Right keys, and
// the sharing of the width between the value columns. The grid widget shows what this lists.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uSet.h"
#include "ui_kit/uTableCtrlTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TPropertyGridData;

enum class TPropItemType : uint8_t
{
    pitCategory,
    pitCheckbox,
    pitCustom
};

enum class TPropItemOption : uint8_t
{
    pioReadOnly,
    pioExpanded
};
using TPropItemOptions = TSet<TPropItemOption, 8>;

class TPropertyItem
{
public:
    explicit TPropertyItem(TPropertyGridData* AGrid = nullptr) : FGrid(AGrid) {}
    virtual ~TPropertyItem();
    TPropertyItem(const TPropertyItem&) = delete;
    TPropertyItem& operator=(const TPropertyItem&) = delete;

    TPropertyGridData* Grid() const { return FGrid; }
    void* UserData() const { return FUserData; }
    void SetUserData(void* Value) { FUserData = Value; }
    const QString& Name() const { return m_sName; }
    void SetName(const QString& Value) { m_sName = Value; }
    TPropItemType PropType() const { return FPropType; }
    void SetPropType(TPropItemType Value);
    TPropItemOptions Options() const { return FOptions; }
    void SetOptions(TPropItemOptions Value);
    bool ReadOnly() const { return FOptions.Contains(TPropItemOption::pioReadOnly); }
    void SetReadOnly(bool Value);
    bool Expanded() const { return FOptions.Contains(TPropItemOption::pioExpanded); }
    void SetExpanded(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }

    TPropertyItem* Parent() const { return m_pParent; }
    int Count() const { return int(m_oItems.size()); }
    TPropertyItem* Items(int AIdx) const { return m_oItems[size_t(AIdx)].get(); }
    // The row in the current listing; -1 when not listed.
    int Row() const { return m_nRow; }
    bool IsDescendantOf(const TPropertyItem* AItem) const;

    // Takes AItem (owned from here on); an index past the end appends. Returns the index used.
    int Add(std::unique_ptr<TPropertyItem> AItem) { return Insert(INT32_MAX, std::move(AItem)); }
    virtual int Insert(int AIdx, std::unique_ptr<TPropertyItem> AItem);
    virtual void Delete(int AIdx);

    // Empty when the item is not listed.
    QString GetDisplayValue(int AValueIdx) const;
    bool GetChecked(int AValueIdx) const;
    void SortByName(bool ARecursive);
    void SetAllExpanded(bool AExpanded);
    void SetAllParentExpanded(bool AExpanded);
    int FindItemByUserData(const void* AUserData) const;
    TPropertyItem* GetItemByUserData(const void* AUserData, bool ARecursive) const;
    // Refills the item's row (when listed).
    void Update();
    void UpdateAllSubItems();
    // Moves this item's content and children into ADest, which loses its own children.
    void AssignTo(TPropertyItem& ADest);

private:
    friend class TPropertyGridData;
    void SetGrid(TPropertyGridData* AGrid);

    TPropertyGridData* FGrid = nullptr;
    void* FUserData = nullptr;
    TPropItemOptions FOptions;
    TPropItemType FPropType = TPropItemType::pitCategory;
    int FImageIndex = -1;
    QString m_sName;
    TPropertyItem* m_pParent = nullptr;
    std::vector<std::unique_ptr<TPropertyItem>> m_oItems;
    int m_nRow = 0;
};

struct TPropCacheItem
{
    QStringList m_aValues;
    int m_nLevel = 0;
};

class TPropertyGridData
{
public:
    using TPropGetValueEvent =
        std::function<void(TPropertyGridData* Sender, TPropertyItem* Item, int ValueIdx, QString& VValue)>;
    using TNotifyEvent = std::function<void(TPropertyGridData* Sender)>;

    TPropertyGridData();
    ~TPropertyGridData();

    TPropertyItem& Root() { return *m_oRoot; }
    int ValueCount() const { return m_nValueCount; }
    void SetValueCount(int Value);
    TPropertyArrangement Arrangement() const { return FArrangement; }
    void SetArrangement(TPropertyArrangement Value);
    const QString& FilterText() const { return FFilterText; }
    void SetFilterText(const QString& Value);
    bool FilterValue() const { return m_fFilterValue; }
    void SetFilterValue(bool Value);

    int BeginUpdate() { return ++m_nUpdateCount; }
    int EndUpdate();
    // A rebuild is needed: now, or at the last EndUpdate.
    void NeedRebuild();
    void NeedCacheRefresh();
    // The listing pass.
    void Rebuild();

    int RowCount() const { return int(m_oRows.size()); }
    TPropertyItem* RowItems(int ARow) const { return m_oRows[size_t(ARow)]; }
    int FindRowByKey(const QString& AKeyName) const;
    int FindRowByUserData(const void* AUserData) const;
    // Partial: the name begins with AText; exact: equals it (both case-sensitive); from AStart to the
    // end, then from 0 when AWrap. -1 when none.
    int FindRow(const QString& AText, bool APartial, int AStart, bool AWrap) const;
    // The list's find over the listed rows in the same order: ifPartialString and ifExactString as
    // FindRow, ifData the row whose item carries AData as user data; ifNearest finds nothing.
    int DataFind(TItemFind AFind, const QString& AText, const void* AData, int AStart, bool AWrap) const;

    // The rows AStart to AEnd are about to be shown: they are cached unless they are already.
    void DataHint(int AStart, int AEnd);
    const TPropCacheItem& RetrieveItem(int ARow);
    int Level(const TPropertyItem* AItem) const;

    TPropertyItem* CurrentProperty() const { return m_pCurrentProperty; }
    int CurrentValueIdx() const { return m_nCurrentValueIdx; }
    void SetCurrent(TPropertyItem* AProp, int AValueIdx, bool ANotify);
    // The Left and Right keys: a category collapses or expands; otherwise the previous or next value
    // column, across rows. True when the key was taken (always, as the grid consumes it).
    bool KeyLeftRight(bool ARight);

    // Called when something about the grid's rows changed (rebuilt or refreshed).
    TNotifyEvent OnRowsChanged;
    // The current property or value index changed (also when its item left the tree).
    TNotifyEvent OnCurrentChanged;
    TNotifyEvent OnSelectProperty;
    TPropGetValueEvent OnGetDisplayValue;

private:
    friend class TPropertyItem;
    void ItemRemoving(TPropertyItem* AItem);
    void NamesChanged() { m_oNames.clear(); }
    bool ListItems(const std::vector<TPropertyItem*>& AItems, bool AHidden, const QString& AFilter, int& VRow,
                   bool AByName);
    bool Matches(TPropertyItem* AItem, const QString& AFilter);
    void FillCacheItem(int ARow, TPropCacheItem& VItem);
    void RefreshCache();

    std::unique_ptr<TPropertyItem> m_oRoot;
    int m_nValueCount = 1;
    TPropertyArrangement FArrangement = TPropertyArrangement::paByCategory;
    QString FFilterText;
    bool m_fFilterValue = false;
    std::vector<TPropertyItem*> m_oRows;
    std::vector<TPropertyItem*> m_oNames;
    int m_nUpdateCount = 0;
    bool m_fNeedRebuild = false;
    bool m_fUpdateCache = false;
    TPropertyItem* m_pCurrentProperty = nullptr;
    int m_nCurrentValueIdx = -1;
    int m_nCacheStart = 0;
    std::vector<TPropCacheItem> m_aCache;
    TPropCacheItem m_rTempCacheItem;
    bool m_fDestroying = false;
};

// Closes a grid update bracket at the end of a scope.
class TPropertyGridUpdate
{
public:
    explicit TPropertyGridUpdate(TPropertyGridData* AGrid) : m_pGrid(AGrid)
    {
        if (m_pGrid)
            m_pGrid->BeginUpdate();
    }
    ~TPropertyGridUpdate()
    {
        if (m_pGrid)
            m_pGrid->EndUpdate();
    }
    TPropertyGridUpdate(const TPropertyGridUpdate&) = delete;
    TPropertyGridUpdate& operator=(const TPropertyGridUpdate&) = delete;

private:
    TPropertyGridData* m_pGrid;
};

// The widths of the value columns that fill AAvailable (client width - first column - the value
// columns' minimum widths) by the ratios (percent); VRatios is resized to the column count first
// (new entries 100 / count, old ones scaled by old count / count). Nothing when there is no room.
bool FitValueColumns(std::vector<double>& VRatios, const std::vector<int>& AMinWidths, int AAvailable,
                     std::vector<int>& VWidths);
// After the user set the width of column AColumn (index into AWidths, 0 the name column): the other
// columns give or take the difference to AClientWidth, right of it first; VRatiosChanged tells whether
// a column right of it changed (the ratios are then saved by the caller).
void RedistributeColumns(std::vector<int>& VWidths, const std::vector<int>& AMinWidths, int AClientWidth, int AColumn,
                         bool& VRatiosChanged);
// The ratio of each value column (AWidths without the name column) in percent; unchanged when they sum to 0.
void SaveValueColumnRatios(const std::vector<int>& AValueWidths, std::vector<double>& VRatios);
