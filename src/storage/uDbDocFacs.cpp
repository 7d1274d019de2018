// The document's facility list and its desktop-reader records.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbFacRows.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

// ---- facilities ----

TFacility* TDbDoc::NewFacility(const QString& AName, const QString& ADescription, int32_t AInsertIdx)
{
    TUpdateGuard<TDbDoc> upd(*this);
    // An index outside the list appends: with 3 facilities both -1 and 7 become 3.
    if (AInsertIdx < 0 || AInsertIdx > static_cast<int32_t>(m_oFacs.size()))
        AInsertIdx = static_cast<int32_t>(m_oFacs.size());
    auto pNew = std::make_unique<TFacility>();
    // The plain pointer stays valid when the list takes over ownership, so it can be returned.
    TFacility* pFac = pNew.get();
    pFac->m_sName = AName;
    pFac->m_sDescription = ADescription;
    // Stored before it joins the list: a refused insert leaves the list as it was.
    if (Db().GetOpened())
        TDbFacRows::AddFacility(Db(), *pFac, AInsertIdx);
    m_oFacs.insert(m_oFacs.begin() + AInsertIdx, std::move(pNew));
    AddUpdateFlag(TDbDocUFlag::ddufFacList);
    return pFac;
}

int TDbDoc::FindFacilityByName(const QString& AName) const
{
    // The comparison is exact, including case. If names repeat, the first facility in list order
    // is returned.
    for (std::size_t i = 0; i < m_oFacs.size(); ++i)
        if (m_oFacs[i]->m_sName == AName)
            return static_cast<int>(i);
    return -1;
}

int TDbDoc::FindFacilityById(int64_t AId) const
{
    for (std::size_t i = 0; i < m_oFacs.size(); ++i)
        if (m_oFacs[i]->m_nDbRecId == AId)
            return static_cast<int>(i);
    return -1;
}

// Deletes a facility after detaching controllers from its areas. With VKeep the facility and the
// old areas are handed over, so that RestoreFacListState can undo the deletion; without it the
// facility is destroyed here. A bad index throws before anything has changed.
void TDbDoc::DeleteFacility(int AIdx, TFacListState* VKeep)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TFacility* pFac = m_oFacs.at(static_cast<std::size_t>(AIdx)).get();
    for (TCtrInfo* pCtr : m_oCtrMap) {
        // Only the side that lies in this facility is cleared: if the inner area belongs to it and
        // the outer area to another, pIn becomes null and pOut stays.
        TArea* pIn = pCtr->m_pInArea && pCtr->m_pInArea->m_pFacility == pFac ? nullptr : pCtr->m_pInArea;
        TArea* pOut = pCtr->m_pOutArea && pCtr->m_pOutArea->m_pFacility == pFac ? nullptr : pCtr->m_pOutArea;
        if (pIn == pCtr->m_pInArea && pOut == pCtr->m_pOutArea)
            continue;
        // Taken before SetAreas overwrites the links, and kept only after that call has succeeded.
        const TFacListState::TCtrAreas was{pCtr, pCtr->m_pInArea, pCtr->m_pOutArea};
        pCtr->SetAreas(pIn, pOut, true);
        if (VKeep != nullptr)
            VKeep->m_aCtrAreas.push_back(was);
    }
    if (Db().GetOpened())
        Db().DeleteRecord(QStringLiteral("fac"), pFac->m_nDbRecId);
    // Must happen while the facility still exists, as the map entries are found through its areas.
    _RemoveFromAreaMap(pFac->m_oAreas);
    if (VKeep != nullptr)
        VKeep->m_aDeleted.push_back(std::move(m_oFacs[static_cast<std::size_t>(AIdx)]));
    // When the facility was handed to VKeep, this slot holds an empty pointer and the erase just
    // closes the gap.
    m_oFacs.erase(m_oFacs.begin() + AIdx);
    AddUpdateFlag(TDbDocUFlag::ddufFacList);
    m_fResetKeyLinks = true;
}

bool TDbDoc::ClearFacilities()
{
    // An empty list returns false without opening an update or touching the database.
    if (m_oFacs.empty())
        return false;
    TUpdateGuard<TDbDoc> upd(*this);
    if (Db().GetOpened())
        Db().DeleteAllRecords(QStringLiteral("fac"));
    // The rows are deleted first, so an exception from the database leaves the list and the area
    // map as they were.
    m_oFacs.clear();
    m_oAreaMap.clear();
    AddUpdateFlag(TDbDocUFlag::ddufFacList);
    return true;
}

void TDbDoc::MoveFacility(int AFrom, int ATo)
{
    const auto nCount = static_cast<int>(m_oFacs.size());
    // Moving to the same place or using an index outside the list does nothing.
    if (AFrom == ATo || AFrom < 0 || ATo < 0 || AFrom >= nCount || ATo >= nCount)
        return;
    TUpdateGuard<TDbDoc> upd(*this);
    auto pFac = std::move(m_oFacs[static_cast<std::size_t>(AFrom)]);
    m_oFacs.erase(m_oFacs.begin() + AFrom);
    // ATo is the final position, counted after the removal: moving 0 to 2 in A, B, C, D gives B,
    // C, A, D.
    m_oFacs.insert(m_oFacs.begin() + ATo, std::move(pFac));
    AddUpdateFlag(TDbDocUFlag::ddufFacList);
}

// Records order, names, descriptions and deletion flags. The entries do not own their facilities;
// deleted ones survive only if DeleteFacility receives the same state.
TDbDoc::TFacListState TDbDoc::SaveFacListState() const
{
    TFacListState state;
    for (const auto& pFac : m_oFacs)
        state.m_aFacs.push_back({pFac.get(), pFac->m_sName, pFac->m_sDescription, pFac->m_fDeleted});
    return state;
}

// Rebuilds the list in its saved order from the present facilities and the deleted ones kept in
// AState. The kept facilities and area links are used up in the process.
void TDbDoc::RestoreFacListState(TFacListState& AState)
{
    TUpdateGuard<TDbDoc> upd(*this);
    std::vector<std::unique_ptr<TFacility>> aOld = std::move(m_oFacs);
    m_oFacs.clear();
    for (auto& pFac : AState.m_aDeleted) {
        // DeleteFacility took these areas out of the map, so they go back in before the facility
        // rejoins the others.
        _AddToAreaMap(pFac->m_oAreas);
        aOld.push_back(std::move(pFac));
    }
    AState.m_aDeleted.clear();
    // The links as they were, in memory only: the rolled-back transaction kept them in the database.
    for (auto it = AState.m_aCtrAreas.rbegin(); it != AState.m_aCtrAreas.rend(); ++it)
        it->m_pCtr->SetAreas(it->m_pIn, it->m_pOut, false);
    AState.m_aCtrAreas.clear();
    for (const TFacListState::TEntry& entry : AState.m_aFacs) {
        // The saved pointer is compared but not followed, so an entry whose facility no longer
        // exists is simply passed over.
        auto it = std::find_if(aOld.begin(), aOld.end(), [&](const auto& p) { return p.get() == entry.m_pFac; });
        if (it == aOld.end())
            continue;
        TFacility* pFac = it->get();
        // Unchanged texts raise no flag, so only facilities that really differ report an update.
        if (pFac->m_sName != entry.m_sName) {
            TUpdateGuard<TFacility> facUpd(*pFac);
            pFac->m_sName = entry.m_sName;
            pFac->AddUpdateFlag(TFacUFlag::facufName);
        }
        if (pFac->m_sDescription != entry.m_sDescription) {
            TUpdateGuard<TFacility> facUpd(*pFac);
            pFac->m_sDescription = entry.m_sDescription;
            pFac->AddUpdateFlag(TFacUFlag::facufDescription);
        }
        pFac->m_fDeleted = entry.m_fDeleted;
        m_oFacs.push_back(std::move(*it));
        aOld.erase(it);
    }
    // What is left was added since: its rows went with the transaction.
    for (auto& pFac : aOld)
        _RemoveFromAreaMap(pFac->m_oAreas);
    AddUpdateFlag(TDbDocUFlag::ddufFacList);
}

// ---- reader records ----

bool TDbDoc::SearchRdInfo(TPortType APortType, const QString& APortName, int& VIdx) const
{
    // Binary search, which needs m_oReaders sorted by port type and then by name with case
    // counting. On a miss VIdx is the place where the record belongs, possibly one past the end.
    auto it = std::lower_bound(m_oReaders.begin(), m_oReaders.end(), std::make_pair(APortType, &APortName),
                               [](const TRdInfo& A, const std::pair<TPortType, const QString*>& B) {
                                   if (A.m_nPortType != B.first)
                                       return A.m_nPortType < B.first;
                                   return QString::compare(A.m_sPortName, *B.second, Qt::CaseSensitive) < 0;
                               });
    VIdx = static_cast<int>(it - m_oReaders.begin());
    return it != m_oReaders.end() && it->m_nPortType == APortType && it->m_sPortName == APortName;
}

int TDbDoc::FindRdInfoByPort(TPortType APortType, const QString& APortName) const
{
    int nIdx = 0;
    return SearchRdInfo(APortType, APortName, nIdx) ? nIdx : -1;
}

// Starts a search round: readers found afterwards lose the mark through AddOrUpdateRdInfo or
// SetReaderInfo, and ResetRdInfoPresetFlag treats those still marked as gone.
void TDbDoc::SetAlllRdInfoMark()
{
    for (TRdInfo& r : m_oReaders)
        r.m_fMark = true;
}

// Notes that a reader was found on a port without touching known model data. A new port gets a
// record with an undefined model and serial number -1. The returned index is valid until the list
// next changes.
int TDbDoc::AddOrUpdateRdInfo(TPortType APortType, const QString& APortName)
{
    int nIdx = 0;
    if (SearchRdInfo(APortType, APortName, nIdx)) {
        TRdInfo& r = m_oReaders[static_cast<std::size_t>(nIdx)];
        r.m_fMark = false;
        if (!r.m_fPresent) {
            TUpdateGuard<TDbDoc> upd(*this);
            r.m_fPresent = true;
            AddUpdateFlag(TDbDocUFlag::dduRdList);
        }
    } else {
        _InsertRdInfo(nIdx, APortType, APortName, TRdModel::rmModelUndef, -1, 0, 0);
    }
    return nIdx;
}

// Returns true when a record was added or changed, false when the reader was already known with
// the same data and present.
bool TDbDoc::SetReaderInfo(TPortType APortType, const QString& APortName, TRdModel AModel, int32_t ASn,
                           uint32_t AFwVersion, TDateTime AFwBuild)
{
    int nIdx = 0;
    if (SearchRdInfo(APortType, APortName, nIdx))
        return SetReaderInfo(m_oReaders[static_cast<std::size_t>(nIdx)], AModel, ASn, AFwVersion, AFwBuild);
    _InsertRdInfo(nIdx, APortType, APortName, AModel, ASn, AFwVersion, AFwBuild);
    return true;
}

bool TDbDoc::SetReaderInfo(TRdInfo& ARdInfo, TRdModel AModel, int32_t ASn, uint32_t AFwVersion, TDateTime AFwBuild)
{
    // Cleared before the comparison, so that a reader with unchanged data also counts as found in
    // this round.
    ARdInfo.m_fMark = false;
    if (ARdInfo.m_nModel == AModel && ARdInfo.m_nSn == ASn && ARdInfo.m_nFwVersion == AFwVersion &&
        ARdInfo.m_dtFwBuild == AFwBuild && ARdInfo.m_fPresent)
        return false;
    TUpdateGuard<TDbDoc> upd(*this);
    // The row first, so that a refused write leaves the record as it was.
    if (Db().GetOpened() && ARdInfo.m_nDbRecId != 0)
        TDbTaskRows::SetReaderInfo(Db(), ARdInfo.m_nDbRecId, AModel, ASn, AFwVersion, AFwBuild);
    ARdInfo.m_nModel = AModel;
    ARdInfo.m_nSn = ASn;
    ARdInfo.m_nFwVersion = AFwVersion;
    ARdInfo.m_dtFwBuild = AFwBuild;
    ARdInfo.m_fPresent = true;
    AddUpdateFlag(TDbDocUFlag::dduRdList);
    return true;
}

// AIdx must be the position that SearchRdInfo gave for this port; any other would break the sort
// order its search depends on.
void TDbDoc::_InsertRdInfo(int AIdx, TPortType APortType, const QString& APortName, TRdModel AModel, int32_t ASn,
                           uint32_t AFwVersion, TDateTime AFwBuild)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TRdInfo r;
    r.m_nPortType = APortType;
    r.m_sPortName = APortName;
    r.m_nModel = AModel;
    r.m_nSn = ASn;
    r.m_nFwVersion = AFwVersion;
    r.m_dtFwBuild = AFwBuild;
    r.m_fPresent = true;
    // The row is written before the insert, so an exception leaves the list unchanged.
    if (Db().GetOpened())
        TDbTaskRows::AddReader(Db(), r);
    m_oReaders.insert(m_oReaders.begin() + AIdx, std::move(r));
    AddUpdateFlag(TDbDocUFlag::dduRdList);
}

void TDbDoc::ResetRdInfoPresetFlag(bool AClearNoPresent)
{
    if (m_oReaders.empty())
        return;
    TUpdateGuard<TDbDoc> upd(*this);
    bool fLost = false;
    // Only readers that were present until now count as lost; without one the method ends here and
    // older absent records stay, even with AClearNoPresent.
    for (TRdInfo& r : m_oReaders)
        if (r.m_fMark && r.m_fPresent) {
            r.m_fPresent = false;
            fLost = true;
        }
    if (!fLost)
        return;
    AddUpdateFlag(TDbDocUFlag::dduRdList);
    if (!AClearNoPresent)
        return;
    if (!Db().GetOpened()) {
        // Removes all absent records, including those lost in earlier rounds.
        std::erase_if(m_oReaders, [](const TRdInfo& r) { return !r.m_fPresent; });
        return;
    }
    // The rows go in one transaction; the list changes only when it commits.
    TDbTransactionPtr pTrans = Db().BeginTransaction();
    // A record without a row has nothing to delete in the database; it leaves the list with the
    // others below.
    for (auto it = m_oReaders.rbegin(); it != m_oReaders.rend(); ++it)
        if (!it->m_fPresent && it->m_nDbRecId != 0)
            Db().DeleteRecord(QStringLiteral("rd"), it->m_nDbRecId);
    Db().EndTransaction(pTrans, true);
    std::erase_if(m_oReaders, [](const TRdInfo& r) { return !r.m_fPresent; });
}
