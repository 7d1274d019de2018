#pragma once

// The view data of a facility tree table (access rights, areas, departments): the rows of
// TFacTreeRows under the quick search, the cells of the rows the list last asked for prepared once
// from the tree's column table, the tree level, button and connector kinds handed to the list for
// each painted row, and the selection kept in the nodes' selected state. A descendant names its
// table, its top-level list, its column table and how every node of the facility is (un)selected.
// Main thread only.

#include "facility_pages/uFacTreeRows.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <QString>

// The text of a description cell: up to its first line break (CR or LF).
QString FacTreeFirstLine(const QString& AText);
// The comment image of a description cell (image 0 of the table images) when the description has more
// than one line and the settings show comment hints; -1 otherwise.
int8_t FacTreeDescriptionImage(const QString& AText);

template <class TNode, int ACount> struct TFacTreeViewItem : TViewCells<ACount>
{
    // -1 no button, 0 collapsed, 1 expanded.
    int8_t m_nExpColImg = -1;
    TNode* m_pNode = nullptr;
};

template <class TNode, int ACount, class TColumnId>
class TFacTreeViewData : public TCachedViewData<TFacTreeViewItem<TNode, ACount>, TColumnId>
{
public:
    using TItem = TFacTreeViewItem<TNode, ACount>;
    using TColumns = TViewColumnTable<TNode, TItem, ACount, TColumnId>;
    using TBase = TCachedViewData<TItem, TColumnId>;

    int GetCount() override { return m_oRows.Count(); }
    void UpdateAllView() override
    {
        const TQuickSearch search(this->SearchText());
        const TColumnId nCol = this->SearchColId();
        const TColumns& columns = Columns();
        try {
            m_oRows.Build(TopList(), !search.IsEmpty(),
                          [&](const TNode* ANode) { return this->ColumnsMatch(columns, *ANode, search, nCol); });
        } catch (...) {
            this->RefillCache();
            TTableViewData::UpdateAllView();
            throw;
        }
        this->RefillCache();
        TTableViewData::UpdateAllView();
    }
    void GetData(TListItem& AItem) override
    {
        if (!m_oRows.HasRow(AItem.Index))
            return;
        const TItem& rItem = this->RetrieveItem(AItem.Index);
        const int nLevel = m_oRows.Rec(AItem.Index).m_nLevel;
        AItem.SetNode(nLevel, rItem.m_nExpColImg);
        for (int p = 0; p <= nLevel + 1; ++p)
            AItem.SetTreeLine(p, m_oRows.Line(AItem.Index, p));
        this->PutCells(AItem, rItem, [](int, int) {});
    }
    // Start -1 selects or clears every node of the facility, hidden ones too.
    void DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                         TItemStates NewState) override
    {
        const bool fSelected = NewState.Contains(TItemState::isSelected);
        if (StartIndex == -1 && g_nLockCtrlEvents == 0 && OldState.Contains(TItemState::isSelected) != fSelected) {
            SetAllSelected(fSelected);
            return;
        }
        TBase::DataStateChange(ALV, StartIndex, EndIndex, OldState, NewState);
    }

    const TFacTreeRows<TNode>& Rows() const { return m_oRows; }
    TNode* GetNode(int ARow) const { return m_oRows.Node(ARow); }
    int FindItemByNode(const TNode* ANode) const { return m_oRows.FindRow(ANode); }
    // The row of the node with that database id, -1 when none shows it.
    int FindItemById(int64_t ADbRecId) const { return m_oRows.FindRowById(ADbRecId); }
    // The prepared cells of a row (valid until the next call for a row outside the cache).
    const TItem& Item(int ARow) { return this->RetrieveItem(ARow); }

    // The column of the node's name; of the first line of its description with the comment image,
    // searched in the whole description.
    static typename TColumns::TColumn NameColumn()
    {
        return {[](const TNode& A) { return A.m_sName; }};
    }
    static typename TColumns::TColumn DescriptionColumn()
    {
        return {[](const TNode& A) { return FacTreeFirstLine(A.m_sDescription); }, nullptr,
                [](const TNode& A, TItem& VItem, int AColId) {
                    VItem.m_aImg[size_t(AColId)] = FacTreeDescriptionImage(A.m_sDescription);
                },
                [](const TNode& A, const TQuickSearch& ASearch) { return ASearch.CheckStr(A.m_sDescription); }};
    }

protected:
    virtual const TFacOwnList<TNode>& TopList() const = 0;
    virtual const TColumns& Columns() const = 0;
    virtual void SetAllSelected(bool ASelected) = 0;

    void FillRowItem(int ARow, TItem& VItem) override
    {
        VItem.ClearImages();
        VItem.m_nExpColImg = -1;
        VItem.m_pNode = m_oRows.Node(ARow);
        if (VItem.m_pNode == nullptr)
            return;
        this->FillColumns(Columns(), *VItem.m_pNode, VItem);
        VItem.m_nExpColImg = int8_t(m_oRows.ExpColImage(ARow));
    }
    bool GetRowSelected(int ARow) override
    {
        const TNode* p = m_oRows.Node(ARow);
        return p != nullptr && p->Selected();
    }
    void SetRowSelected(int ARow, bool ASelected) override
    {
        if (TNode* p = m_oRows.Node(ARow))
            p->SetSelected(ASelected);
    }
    void ClearAllSelected() override { SetAllSelected(false); }

private:
    TFacTreeRows<TNode> m_oRows;
};

