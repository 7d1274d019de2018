/*
 * Keeps a deep copy of a facility's posts, changes it row by row, and carries the result back in a
 * single step. Database ids tie the copy to the facility: id 0 marks a post that the facility does
 * not have yet. The row methods return the row to select next, which the dialog relies on. The
 * view data caches pointers to the copy's posts, so UpdateAllView has to follow each change of the
 * list.
 */
#include "facility_pages/uFacPostsDlgData.h"

#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

void TFacPostsDlgData::Load()
{
    m_oPosts.Clear();
    for (const TPost* p : *m_rFacility.m_oPosts) {
        auto pCopy = std::make_unique<TPost>();
        pCopy->m_nDbRecId = p->m_nDbRecId;
        pCopy->m_sTitle = p->m_sTitle;
        m_oPosts.Add(std::move(pCopy));
    }
}

int TFacPostsDlgData::EmployeeCount(int64_t ADbRecId) const
{
    if (ADbRecId == 0)
        return 0;
    int n = 0;
    // Counts the facility's saved assignments, so unsaved edits in the copy do not alter the
    // number; employees without a post are skipped.
    for (const TEmployee* p : m_rFacility.m_oEmps)
        n += p->m_pPost != nullptr && p->m_pPost->m_nDbRecId == ADbRecId ? 1 : 0;
    return n;
}

int TFacPostsDlgData::Rename(int ARow, const QString& ATitle)
{
    TPost* pPost = Post(ARow);
    if (pPost == nullptr)
        return ARow;
    int nNew = ARow;
    if (Count() >= 2) {
        // Searched before the title is changed, while the list is still in order. The index found
        // still counts the post itself, hence one less when moving down: with A, C, E and row 0
        // retitled D, Find gives 2, the post moves to 1 and the order is C, D, E.
        m_oPosts.Find(ATitle, nNew);
        if (nNew > ARow)
            --nNew;
    }
    pPost->m_sTitle = ATitle;
    if (nNew != ARow)
        m_oPosts.Move(ARow, nNew);
    return nNew;
}

int TFacPostsDlgData::Add()
{
    return m_oPosts.Insert(std::make_unique<TPost>());
}

QString TFacPostsDlgData::DeleteQuestion(int ARow) const
{
    const TPost* pPost = Post(ARow);
    if (pPost == nullptr || pPost->m_sTitle.isEmpty())
        return {};
    return QCoreApplication::translate("TfmFacPostsDlg", "Delete \"%1\"?").arg(pPost->m_sTitle);
}

int TFacPostsDlgData::Delete(int ARow)
{
    if (Post(ARow) == nullptr)
        return -1;
    m_oPosts.Delete(ARow);
    // Count is already the new one: deleting row 2 of three gives min(2, 1) = 1, deleting the only
    // row gives min(0, -1) = -1.
    return std::min(ARow, Count() - 1);
}

void TFacPostsDlgData::Apply()
{
    // Matched by index on failure, so the steps below may change ids in the copy but not its order
    // or length.
    std::vector<int64_t> aIdsBefore;
    for (const TPost* p : m_oPosts)
        aIdsBefore.push_back(p->m_nDbRecId);
    TPostList& rFacPosts = *m_rFacility.m_oPosts;
    try {
        TUpdateGuard<TFacility> upd(m_rFacility);
        m_rFacility.InTransaction([&] {
            // The pairs by id: renamed, or deleted with their titles cleared.
            std::vector<int64_t> aKept;
            for (TPost* p : m_oPosts) {
                if (p->m_nDbRecId == 0)
                    continue;
                // Looked up anew for each post, as a deletion shifts the indexes.
                const int nIdx = rFacPosts.FindByDbRecId(p->m_nDbRecId);
                if (nIdx >= 0 && p->m_sTitle.isEmpty())
                    m_rFacility.DeletePost(nIdx);
                else if (nIdx >= 0) {
                    rFacPosts[nIdx]->SetTitle(p->m_sTitle);
                    aKept.push_back(p->m_nDbRecId);
                    continue;
                }
                // Reached when the title was cleared or the facility no longer has the post; in
                // the second case the title is created anew below.
                p->m_nDbRecId = 0;
            }
            // The facility's posts that the copy no longer holds.
            for (int i = rFacPosts.Count() - 1; i >= 0; --i)
                if (std::find(aKept.begin(), aKept.end(), rFacPosts[i]->m_nDbRecId) == aKept.end())
                    m_rFacility.DeletePost(i);
            // Comes after the deletions, since the new ids are not in aKept and would be deleted
            // by that loop.
            for (TPost* p : m_oPosts)
                if (p->m_nDbRecId == 0 && !p->m_sTitle.isEmpty())
                    p->m_nDbRecId = m_rFacility.NewPost(p->m_sTitle)->m_nDbRecId;
        });
    } catch (...) {
        // Ids given to new posts belong to rolled back records; keeping them would break the
        // pairing at the next try.
        for (int i = 0; i < m_oPosts.Count(); ++i)
            m_oPosts[i]->m_nDbRecId = aIdsBefore[size_t(i)];
        throw;
    }
}

// ---- the table ----

void TPostViewData::UpdateAllView()
{
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TPostViewData::FillRowItem(int ARow, TPostViewItem& VItem)
{
    // Emptied first, so a row without a post shows nothing left over from an earlier fill.
    VItem.ClearImages();
    VItem.m_pRec = m_rData.Post(ARow);
    VItem.m_aText.fill(QString());
    if (VItem.m_pRec == nullptr)
        return;
    VItem.m_aText[1] = QString::number(ARow + 1);
    VItem.m_aText[2] = VItem.m_pRec->m_sTitle;
    VItem.m_aText[3] = QString::number(m_rData.EmployeeCount(VItem.m_pRec->m_nDbRecId));
}

void TPostViewData::GetData(TListItem& AItem)
{
    const TPostViewItem& rItem = RetrieveItem(AItem.Index);
    if (rItem.m_pRec != nullptr)
        PutCells(AItem, rItem, [](int, int) {});
}
