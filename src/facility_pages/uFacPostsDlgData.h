#pragma once

// What the posts dialog edits, without its controls: a working copy of a facility's posts (database id
// and title, kept in the post list's title order) in which posts are added, renamed and deleted, and
// the apply that makes the facility's posts equal to the copy's titles; and the table that shows the
// copy with the number of the facility's employees holding each post. Main thread only.

#include "foundation/uGuiTypes.h"
#include "model/uDbTypesFacPeople.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <QString>

class TFacility;

class TFacPostsDlgData
{
public:
    explicit TFacPostsDlgData(TFacility& AFacility) : m_rFacility(AFacility) {}

    // The copy taken anew: every post of the facility in its order, with its id and title.
    void Load();

    TFacility& Facility() const { return m_rFacility; }
    const TPostList& Posts() const { return m_oPosts; }
    int Count() const { return m_oPosts.Count(); }
    TPost* Post(int ARow) const { return ARow >= 0 && ARow < Count() ? m_oPosts[ARow] : nullptr; }
    // The number of the facility's employees holding the facility post of that id; 0 for id 0.
    int EmployeeCount(int64_t ADbRecId) const;

    // The row's title as typed; the post moves to its sorted place (when the copy has two posts or
    // more). The row it ends on.
    int Rename(int ARow, const QString& ATitle);
    // A post without a title and id, at its sorted place; its row.
    int Add();
    // The question before deleting the row's post; empty when none is asked (an empty title).
    QString DeleteQuestion(int ARow) const;
    // Deletes the row's post from the copy; the row selected after it (-1 when the copy is empty).
    int Delete(int ARow);

    // Makes the facility's posts equal to the copy in one update and one transaction: the posts are
    // paired by database id (renamed, or deleted when their title was cleared), the facility's posts
    // the copy no longer holds are deleted, and the copy's new posts with a title are created, their
    // ids kept in the copy. On failure the transaction is rolled back, the copy keeps the ids it had
    // and the error passes on.
    void Apply();

private:
    TFacility& m_rFacility;
    TPostList m_oPosts;
};

constexpr int kPostColumnCount = 3;

struct TPostViewItem : TViewCells<kPostColumnCount>
{
    TPost* m_pRec = nullptr;
};

// The copy's rows: "#", "Position", "NoE" (the number of employees).
class TPostViewData : public TCachedViewData<TPostViewItem>
{
public:
    explicit TPostViewData(const TFacPostsDlgData& AData) : m_rData(AData) {}

    int GetCount() override { return m_rData.Count(); }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;
    // The list's rows are the copy's; no selection state is kept.
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    const TPostViewItem& Item(int ARow) { return RetrieveItem(ARow); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiPosts; }
    void FillRowItem(int ARow, TPostViewItem& VItem) override;
    bool GetRowSelected(int) override { return false; }
    void SetRowSelected(int, bool) override {}
    void ClearAllSelected() override {}

private:
    const TFacPostsDlgData& m_rData;
};
