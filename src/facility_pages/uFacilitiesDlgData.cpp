/*
 * Holds the facility entries being edited and writes them to the document in one transaction. The
 * editing methods touch only the vector, the current index and the modified flag, and keep the
 * index at -1 when the list is empty. Apply lets ApplyEntries match entries to facilities by id,
 * create the new ones and leave the rest marked as deleted, then removes those.
 */
#include "facility_pages/uFacilitiesDlgData.h"

#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocTrans.h"

#include <QCoreApplication>

#include <algorithm>

void TFacilitiesDlgData::Load(const TDbDoc& ADoc)
{
    m_oFacs.clear();
    for (const auto& pFac : ADoc.m_oFacs)
        m_oFacs.push_back({pFac->m_nDbRecId, pFac->m_sName, pFac->m_sDescription});
    m_fModified = false;
    m_nCurSel = m_oFacs.empty() ? -1 : 0;
}

bool TFacilitiesDlgData::StoreCurrent(const QString& ATitle, const QString& ADescription)
{
    if (m_nCurSel < 0)
        return true;
    if (ATitle.isEmpty())
        return false;
    TFacItem& item = m_oFacs[size_t(m_nCurSel)];
    // Raises the flag only for a real difference, so that walking through the entries does not
    // count as a change.
    if (item.m_sTitle != ATitle || item.m_sDescription != ADescription) {
        item.m_sTitle = ATitle;
        item.m_sDescription = ADescription;
        m_fModified = true;
    }
    return true;
}

QString TFacilitiesDlgData::GenerateNewTitle() const
{
    const QString sBase = QCoreApplication::translate("TfmFacilitiesDlg", "Facility");
    if (FindItemByTitle(sBase) < 0)
        return sBase;
    // With "Facility" and "Facility1" taken, n = 1 is refused and n = 2 gives "Facility2". The
    // list is finite, so a free number is found.
    for (int n = 1;; ++n)
        if (const QString s = sBase + QString::number(n); FindItemByTitle(s) < 0)
            return s;
}

int TFacilitiesDlgData::FindItemByTitle(const QString& ATitle) const
{
    const auto it =
        std::find_if(m_oFacs.begin(), m_oFacs.end(), [&](const TFacItem& A) { return A.m_sTitle == ATitle; });
    return it != m_oFacs.end() ? int(it - m_oFacs.begin()) : -1;
}

// Entries not yet applied all have id 0, so a search for 0 would just give the first of them; Sort
// looks those up by title instead.
int TFacilitiesDlgData::FindItemById(int64_t AId) const
{
    const auto it =
        std::find_if(m_oFacs.begin(), m_oFacs.end(), [&](const TFacItem& A) { return A.m_nDbRecId == AId; });
    return it != m_oFacs.end() ? int(it - m_oFacs.begin()) : -1;
}

void TFacilitiesDlgData::Add()
{
    m_oFacs.push_back({0, GenerateNewTitle(), QString()});
    m_nCurSel = int(m_oFacs.size()) - 1;
    m_fModified = true;
}

void TFacilitiesDlgData::Delete()
{
    if (m_nCurSel < 0)
        return;
    m_oFacs.erase(m_oFacs.begin() + m_nCurSel);
    // The entry that moved into the gap becomes current, or the new last one: deleting index 2 of
    // 3 gives min(2, 1) = 1, and deleting the only entry gives min(0, -1) = -1.
    m_nCurSel = std::min(m_nCurSel, int(m_oFacs.size()) - 1);
    m_fModified = true;
}

void TFacilitiesDlgData::MoveUp()
{
    if (!CanMoveUp())
        return;
    std::swap(m_oFacs[size_t(m_nCurSel)], m_oFacs[size_t(m_nCurSel - 1)]);
    --m_nCurSel;
    m_fModified = true;
}

void TFacilitiesDlgData::MoveDown()
{
    if (!CanMoveDown())
        return;
    std::swap(m_oFacs[size_t(m_nCurSel)], m_oFacs[size_t(m_nCurSel + 1)]);
    ++m_nCurSel;
    m_fModified = true;
}

void TFacilitiesDlgData::Sort()
{
    if (m_oFacs.empty())
        return;
    // Id and title are copied before sorting, because pCurr points to a slot that may hold another
    // entry afterwards.
    const TFacItem* pCurr = Current();
    const int64_t nId = pCurr != nullptr ? pCurr->m_nDbRecId : 0;
    const QString sTitle = pCurr != nullptr ? pCurr->m_sTitle : QString();
    std::stable_sort(m_oFacs.begin(), m_oFacs.end(), [](const TFacItem& A, const TFacItem& B) {
        return QString::compare(A.m_sTitle, B.m_sTitle, Qt::CaseSensitive) < 0;
    });
    int nIdx = pCurr == nullptr ? -1 : nId != 0 ? FindItemById(nId) : FindItemByTitle(sTitle);
    m_nCurSel = nIdx >= 0 ? nIdx : 0;
    m_fModified = true;
}

// Marks all facilities as deleted, then clears the mark on those the copy still has. With A, B, C
// in the document and C, A in the copy, C moves from 2 to 0, A is then found at 1 and stays, and B
// keeps its mark. Indexes are looked up anew for each entry because earlier moves shift them.
void TFacilitiesDlgData::ApplyEntries(TDbDoc& ADoc, std::vector<size_t>& VCreated)
{
    for (const auto& pFac : ADoc.m_oFacs)
        pFac->m_fDeleted = true;
    for (size_t i = 0; i < m_oFacs.size(); ++i) {
        TFacItem& item = m_oFacs[i];
        const int nPos = int(i);
        const int nIdx = item.m_nDbRecId != 0 ? ADoc.FindFacilityById(item.m_nDbRecId) : -1;
        if (nIdx < 0) {
            TFacility* pNew = ADoc.NewFacility(item.m_sTitle, item.m_sDescription, nPos);
            // The new id is kept at once and the index recorded, so that Apply can take the id
            // back if a later step fails.
            item.m_nDbRecId = pNew->m_nDbRecId;
            VCreated.push_back(i);
            continue;
        }
        TFacility* pFac = ADoc.m_oFacs[size_t(nIdx)].get();
        pFac->m_fDeleted = false;
        const bool fMoved = nIdx != nPos;
        if (fMoved)
            ADoc.MoveFacility(nIdx, nPos);
        pFac->SetProperties(item.m_sTitle, item.m_sDescription, nPos, fMoved);
    }
}

void TFacilitiesDlgData::Apply(TDbDoc& ADoc, const std::function<void(TFacility*)>& ACloseTabs)
{
    // Deleted facilities are kept in it until the transaction is committed.
    TDbDoc::TFacListState before = ADoc.SaveFacListState();
    std::vector<size_t> aCreated;
    try {
        // Both objects are destroyed before the catch block runs, the transaction first, so an
        // uncommitted one has ended before the list is restored.
        TUpdateGuard<TDbDoc> upd(ADoc);
        TDocTrans trans(ADoc.Db());
        ApplyEntries(ADoc, aCreated);
        // Goes backwards because DeleteFacility shortens the list. Tabs are closed first, as their
        // pages hold a plain pointer to the facility.
        for (int i = int(ADoc.m_oFacs.size()) - 1; i >= 0; --i) {
            TFacility* pFac = ADoc.m_oFacs[size_t(i)].get();
            if (!pFac->m_fDeleted)
                continue;
            if (ACloseTabs)
                ACloseTabs(pFac);
            ADoc.DeleteFacility(i, &before);
        }
        trans.Commit();
    } catch (...) {
        // These ids belong to records that were rolled back; with 0 the next Apply creates the
        // entries again.
        for (size_t i : aCreated)
            m_oFacs[i].m_nDbRecId = 0;
        ADoc.RestoreFacListState(before);
        throw;
    }
    m_fModified = false;
}
