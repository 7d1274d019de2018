#pragma once

// The view data of a cached table: the rows the list last asked for are filled once into a cache,
// the columns are built from (and stored back to) the table's settings entry, and the quick-search
// text and column are kept here. A descendant says which table it is, fills one row's cells
// (FillRowItem) and rebuilds its row list in UpdateAllView. Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uListItem.h"
#include "ui_kit/uTableCtrlTypes.h"
#include "ui_kit/uTableViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// The columns a table shows: the visible columns' mask (bit id - 1) and the column id by native index.
struct TViewColumnLayout
{
    uint64_t m_nVisCols = 0; // 64 bits: the controller table has 37 columns
    std::vector<int> m_aColTags;

    bool Visible(int AColId) const { return AColId >= 1 && AColId <= 64 && (m_nVisCols >> (AColId - 1)) & 1; }
};

// ASave false: rebuilds the list's columns from the table's settings entry (the list emptied first,
// an empty caption taken from ACaptionOf) with each column's cell options from AOptionsOf (column id,
// native index), and fills VLayout. ASave true: stores the list's widths, alignment and order back
// into the settings, marked modified when they differ.
void UpdateViewColumnState(TCustomListView* ALV, bool ASave, TMyTableId ATable,
                           const std::function<TMyColumnOptions(int AColId, int AIndex)>& AOptionsOf,
                           const std::function<QString(int AColId)>& ACaptionOf, TViewColumnLayout& VLayout);

// Whether AChanged(column id) holds for any column the list shows.
bool AnyListColumn(TCustomListView* ALV, const std::function<bool(int AColId)>& AChanged);

// The cells of the rows the list last asked for, filled once per hinted range.
template <class TItem> class TViewRowCache
{
public:
    // Makes the cache cover rows AStart to AEnd; false when it covered them already.
    bool Cover(int AStart, int AEnd)
    {
        if (AEnd < AStart || (m_nStart >= 0 && AStart >= m_nStart && AEnd < m_nStart + int(m_aItems.size())))
            return false;
        m_nStart = AStart;
        m_aItems.resize(size_t(AEnd - AStart + 1));
        return true;
    }
    // Cuts the cache to the rows below ACount, then fills every cached row with AFill (row, item).
    template <class F> void Refill(int ACount, F&& AFill)
    {
        if (m_nStart < 0)
            return;
        const int nAvail = std::max(0, ACount - m_nStart);
        if (int(m_aItems.size()) > nAvail)
            m_aItems.resize(size_t(nAvail));
        for (size_t i = 0; i < m_aItems.size(); ++i)
            AFill(m_nStart + int(i), m_aItems[i]);
    }
    // The cached item of ARow, or null.
    TItem* Find(int ARow)
    {
        const int n = ARow - m_nStart;
        return m_nStart >= 0 && n >= 0 && n < int(m_aItems.size()) ? &m_aItems[size_t(n)] : nullptr;
    }
    void Clear()
    {
        m_nStart = -1;
        m_aItems.clear();
    }
    std::vector<TItem>& Items() { return m_aItems; }

private:
    int m_nStart = -1;
    std::vector<TItem> m_aItems;
};

template <class TItem, class TColumnId = int> class TCachedViewData : public TTableViewData
{
public:
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void DataHint(int AStartIndex, int AEndIndex) override
    {
        if (m_oCache.Cover(AStartIndex, AEndIndex))
            RefillCache();
    }
    // Builds the columns, empties the cache and reloads; or stores the layout (ASave).
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override
    {
        UpdateViewColumnState(
            ALV, ASave, TableId(), [this](int AColId, int AIndex) { return ColumnOptions(AColId, AIndex); },
            [this](int AColId) { return ColumnCaption(AColId); }, m_oLayout);
        if (!ASave) {
            m_oCache.Clear();
            UpdateAllView();
        }
    }

    // The cells of a row: the cached ones, or a temporary item filled now (valid until the next call).
    const TItem& RetrieveItem(int ARow)
    {
        if (const TItem* p = m_oCache.Find(ARow))
            return *p;
        FillRowItem(ARow, m_rTempItem);
        return m_rTempItem;
    }

    // The quick search: the text and the column it looks in (the undefined id: any visible column).
    // A change rebuilds the rows.
    const QString& SearchText() const { return m_sSearchText; }
    void SetSearchText(const QString& Value)
    {
        if (m_sSearchText == Value)
            return;
        m_sSearchText = Value;
        UpdateAllView();
    }
    TColumnId SearchColId() const { return m_nSearchColId; }
    void SetSearchColId(TColumnId Value)
    {
        if (m_nSearchColId == Value)
            return;
        m_nSearchColId = Value;
        UpdateAllView();
    }
    uint64_t VisibleColumns() const { return m_oLayout.m_nVisCols; }

protected:
    virtual TMyTableId TableId() const = 0;
    // The cell options of a column (by its id and native index); none by default.
    virtual TMyColumnOptions ColumnOptions(int /*AColId*/, int /*AIndex*/) const { return {}; }
    // The caption of a column whose settings entry has none.
    virtual QString ColumnCaption(int /*AColId*/) const { return {}; }
    // Fills the cells of row ARow (a row out of range: the item emptied).
    virtual void FillRowItem(int ARow, TItem& VItem) = 0;

    void RefillCache()
    {
        m_oCache.Refill(GetCount(), [this](int ARow, TItem& VItem) { FillRowItem(ARow, VItem); });
    }
    std::vector<TItem>& CachedItems() { return m_oCache.Items(); }
    bool Visible(int AColId) const { return m_oLayout.Visible(AColId); }
    // The column id of each native index.
    const std::vector<int>& ColumnTags() const { return m_oLayout.m_aColTags; }

    // The visible cells of a row of AObj from its row type's column table.
    template <class TObj, int ACount, class TId>
    void FillColumns(const TViewColumnTable<TObj, TItem, ACount, TId>& ATable, const TObj& AObj, TItem& VItem) const
    {
        ATable.Fill(AObj, VItem, [this](int AColId) { return Visible(AColId); });
    }
    // Whether a row of AObj passes the search in column ACol (the undefined id: any visible column).
    template <class TObj, int ACount, class TId>
    bool ColumnsMatch(const TViewColumnTable<TObj, TItem, ACount, TId>& ATable, const TObj& AObj,
                      const TQuickSearch& ASearch, TColumnId ACol) const
    {
        return ATable.MatchesIn(AObj, ASearch, int(ACol), [this](int AColId) { return Visible(AColId); });
    }

    // Puts cells kept by column id (m_aText, m_aImg, m_aState arrays indexed by id, m_nIconImg) into the
    // list item in native column order: the first column as the caption with the row's icon. ACell
    // (native index, column id) adds what a table shows beyond that.
    template <class TCells, class FCell> void PutCells(TListItem& VItem, const TCells& ACells, FCell&& ACell) const
    {
        VItem.SubItems.clear();
        VItem.SubItemImages.clear();
        const int nColumns = int(ACells.m_aText.size()) - 1;
        for (size_t n = 0; n < ColumnTags().size(); ++n) {
            const int nTag = ColumnTags()[n];
            const bool fKnown = nTag >= 1 && nTag <= nColumns;
            const QString sText = fKnown ? ACells.m_aText[size_t(nTag)] : QString();
            const int nImg = fKnown ? ACells.m_aImg[size_t(nTag)] : -1;
            if (fKnown) {
                if (ACells.m_aState[size_t(nTag)] != c_nStateNone)
                    VItem.SetStateImage(int(n), ACells.m_aState[size_t(nTag)]);
                ACell(int(n), nTag);
            }
            if (n == 0) {
                VItem.Caption = sText;
                VItem.ImageIndex = ACells.m_nIconImg;
            } else {
                VItem.SubItems << sText;
                VItem.SubItemImages.push_back(nImg);
            }
        }
    }

private:
    TViewRowCache<TItem> m_oCache;
    TItem m_rTempItem;
    TViewColumnLayout m_oLayout;
    QString m_sSearchText;
    TColumnId m_nSearchColId{};
};

// A cached table whose rows are records (TRec, whose Selected() tells the row's selection) in a list
// rebuilt whole on every change: a descendant adds the rows that pass its filter and the quick search
// in BuildRows, and may finish them in RowsBuilt.
template <class TItem, class TColumnId, class TRec> class TCachedRowsViewData : public TCachedViewData<TItem, TColumnId>
{
public:
    using TViewItem = TItem;
    static constexpr int kColumnCount = TItem::kColumnCount;

    int GetCount() override { return int(m_aRecs.size()); }
    const TRec& GetRec(int AIdx) const { return m_aRecs[size_t(AIdx)]; }

    // Rebuilds the rows; the cache is refilled and the list told also when building raises.
    void UpdateAllView() override
    {
        m_aRecs.clear();
        const TQuickSearch search(this->SearchText());
        try {
            BuildRows(search);
        } catch (...) {
            FinishRows();
            throw;
        }
        FinishRows();
    }

protected:
    bool GetRowSelected(int ARow) override { return HasRow(ARow) && m_aRecs[size_t(ARow)].Selected(); }
    virtual void BuildRows(const TQuickSearch& ASearch) = 0;
    virtual void RowsBuilt() {}
    bool HasRow(int ARow) const { return ARow >= 0 && ARow < int(m_aRecs.size()); }

    std::vector<TRec> m_aRecs;

private:
    void FinishRows()
    {
        RowsBuilt();
        this->RefillCache();
        TTableViewData::UpdateAllView();
    }
};
