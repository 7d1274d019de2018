#pragma once

// The task dialog's trigger and action tables: their detail texts, their data sources (one row per
// item of the dialog's own list, in list order; no sorting, searching or filtering; the selection
// mirrored in the items' tfSelected flag) and the reordering by a drop. Main thread only.

#include "model/uTaskTypes.h"
#include "ui_kit/uCachedViewData.h"

#include <QString>

class TKeyFormat;

// The detail column of a trigger: the controller selection, and for a controller event its events,
// direction and conditions ("; " between parts), the start of a date-and-time trigger; key numbers are
// shown in AKeyFmt (null: the key's own hexadecimal text).
QString TaskTriggerDetail(const TTaskTrigger& ATrigger, const TKeyFormat* AKeyFmt);
// The detail column of an action (the program with its arguments, the sound file, the subject, ...).
QString TaskActionDetail(const TTaskAction& AAction);

// Moves the items with tfSelected in front of the item at ADropRow (out of range: to the end), keeping
// their order. True when an item changed its place; no item is freed.
template <class TList> bool MoveSelectedItems(TList& AList, int ADropRow)
{
    if (ADropRow < 0 || ADropRow > AList.Count())
        ADropRow = AList.Count();
    std::vector<decltype(AList.Extract(0))> aTaken;
    std::vector<int> aOldPos;
    for (int i = 0; i < AList.Count();) {
        if (AList[i]->Selected()) {
            aOldPos.push_back(i + int(aTaken.size()));
            aTaken.push_back(AList.Extract(i));
            if (i < ADropRow)
                --ADropRow;
        } else {
            ++i;
        }
    }
    bool fMoved = false;
    for (size_t n = 0; n < aTaken.size(); ++n) {
        const int nPos = ADropRow + int(n);
        fMoved = fMoved || nPos != aOldPos[n];
        AList.Insert(nPos, std::move(aTaken[n]));
    }
    return fMoved;
}

// The cells of one row by column id (1 "#", 2 the kind, 3 the detail) and the item it shows.
template <class TItem> struct TTaskItemViewItem : TViewCells<3>
{
    TItem* m_pRec = nullptr;
};

// The data source of one of the two tables over the dialog's list (not owned).
template <class TList, class TItem> class TTaskItemViewData : public TCachedViewData<TTaskItemViewItem<TItem>>
{
public:
    using TViewItem = TTaskItemViewItem<TItem>;
    static constexpr int kColIdx = 1;
    static constexpr int kColKind = 2;
    static constexpr int kColDetail = 3;

    TTaskItemViewData(TList& AList, TMyTableId ATable) : m_rList(AList), m_nTable(ATable) {}

    int GetCount() override { return m_rList.Count(); }
    void GetData(TListItem& AItem) override
    {
        const TViewItem& rItem = this->RetrieveItem(AItem.Index);
        if (rItem.m_pRec != nullptr)
            this->PutCells(AItem, rItem, [](int, int) {});
    }
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void UpdateAllView() override
    {
        this->RefillCache();
        TTableViewData::UpdateAllView();
    }
    TItem* GetItem(int ARow) const { return ARow >= 0 && ARow < m_rList.Count() ? m_rList[ARow] : nullptr; }
    // The number of items with tfSelected.
    int SelectedCount() const
    {
        int n = 0;
        for (const auto& p : m_rList)
            n += p->Selected() ? 1 : 0;
        return n;
    }
    // The detail text of an item (the key format of the triggers' key numbers may change).
    virtual QString Detail(const TItem& AItem) const = 0;
    virtual QString KindName(const TItem& AItem) const = 0;

protected:
    TMyTableId TableId() const override { return m_nTable; }
    void FillRowItem(int ARow, TViewItem& VItem) override
    {
        VItem.ClearImages();
        VItem.m_pRec = GetItem(ARow);
        if (VItem.m_pRec == nullptr)
            return;
        if (this->Visible(kColIdx))
            VItem.m_aText[kColIdx] = QString::number(ARow + 1);
        if (this->Visible(kColKind))
            VItem.m_aText[kColKind] = KindName(*VItem.m_pRec);
        if (this->Visible(kColDetail))
            VItem.m_aText[kColDetail] = Detail(*VItem.m_pRec);
    }
    bool GetRowSelected(int ARow) override
    {
        const TItem* p = GetItem(ARow);
        return p != nullptr && p->Selected();
    }
    void SetRowSelected(int ARow, bool ASelected) override
    {
        if (TItem* p = GetItem(ARow))
            p->SetSelected(ASelected);
    }
    void ClearAllSelected() override { m_rList.ResetFlagForAll(TTaskFlag::tfSelected); }

private:
    TList& m_rList;
    TMyTableId m_nTable;
};

class TTaskTrigViewData : public TTaskItemViewData<TTaskTriggerList, TTaskTrigger>
{
public:
    explicit TTaskTrigViewData(TTaskTriggerList& AList);
    QString Detail(const TTaskTrigger& AItem) const override;
    QString KindName(const TTaskTrigger& AItem) const override;
    // The format the key numbers of event conditions are shown in (null: hexadecimal).
    const TKeyFormat* m_pKeyFmt = nullptr;

protected:
    QString ColumnCaption(int AColId) const override;
};

class TTaskActViewData : public TTaskItemViewData<TTaskActionList, TTaskAction>
{
public:
    explicit TTaskActViewData(TTaskActionList& AList);
    QString Detail(const TTaskAction& AItem) const override;
    QString KindName(const TTaskAction& AItem) const override;

protected:
    QString ColumnCaption(int AColId) const override;
};
