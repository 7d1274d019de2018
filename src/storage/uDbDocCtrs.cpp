// The document's operations on all devices at once: state bits in bulk, the converters' derived values,
// and the removal of controllers with every reference to them.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocDevices.h"
#include "model/uDbFacRows.h"
#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTriggers.h"
#include "storage/uDbDocTrans.h"

#include <algorithm>

// ---- state bits ----

void TDbDoc::ExcludeAllCvtStateFlag(TCvtInfoState AFlag)
{
    // Flag numbers above 15 change nothing; the controller methods further down have their own
    // limit of 31.
    if (static_cast<int>(AFlag) > 15)
        return;
    for (const auto& pCvt : m_oDevs->m_oCvts)
        pCvt->m_nState.Exclude(AFlag);
}

void TDbDoc::AddAllPortStateFlag(TPortInfoState AFlag)
{
    if (static_cast<int>(AFlag) > 15)
        return;
    const TCvtPortToInfoMap& oPorts = m_oDevs->m_oPortMap;
    for (int i = 0; i < oPorts.Count(); ++i)
        oPorts[i]->m_nState.Include(AFlag);
}

void TDbDoc::ExcludeAllCtrStateFlag(TCtrIStateFlag AFlag)
{
    if (static_cast<int>(AFlag) > 31)
        return;
    for (TCtrInfo* pCtr : m_oCtrs)
        pCtr->m_nState.Exclude(AFlag);
}

// Makes ASetFlags mirror AFindFlag: controllers that have AFindFlag gain ASetFlags, the others
// lose them, so leftovers of an earlier call disappear too. With an AFindFlag above 31 nothing
// counts as found, and ASetFlags is taken off the whole list.
void TDbDoc::SetXCtrStateFlag(TCtrIStateFlag AFindFlag, TCtrInfoState ASetFlags)
{
    const bool fValidFlag = static_cast<int>(AFindFlag) <= 31;
    for (TCtrInfo* pCtr : m_oCtrs) {
        if (fValidFlag && pCtr->m_nState.Contains(AFindFlag))
            pCtr->m_nState += ASetFlags;
        else
            pCtr->m_nState -= ASetFlags;
    }
}

void TDbDoc::UpdateCvtsAutoParams()
{
    // One bracket around the loop, so the converters are recalculated within a single update of
    // the document.
    TUpdateGuard<TDbDoc> upd(*this);
    for (const auto& pCvt : m_oDevs->m_oCvts)
        pCvt->UpdateAutoParams(true);
}

// ---- removal ----

namespace {

// Position of one permission entry inside an access right. The index holds good only while entries
// of the same right are deleted from the highest index down.
struct TPermRef
{
    TAccessRight* m_pAr;
    int m_nIdx;
};
struct TMemberRef
{
    TCtrGroup* m_pGroup;
    int m_nIdx;
};

// Memberships of matching controllers in AGroups and below, depth first, each group's last entry first.
void CollectMemberships(const TCtrGroupList& AGroups, const std::function<bool(const TCtrInfo*)>& AMatch,
                        std::vector<TMemberRef>& VRefs)
{
    for (const auto& pGroup : AGroups) {
        // Counting down keeps the collected indexes usable: with matches at 1 and 3 the order is
        // 3, 1, and erasing 3 does not shift 1.
        for (int i = pGroup->CtrCount() - 1; i >= 0; --i)
            if (AMatch(pGroup->m_oCtrs[static_cast<std::size_t>(i)].m_pCtrI))
                VRefs.push_back({pGroup.get(), i});
        CollectMemberships(pGroup->m_oGroups, AMatch, VRefs);
    }
}

} // namespace

// Removes the controllers that AMatch accepts, together with their permissions, group memberships
// and trigger selections. With AOnlyReferences the controllers themselves stay. VIndex ends as the
// lowest removed index, and is left alone if no controller goes. The result tells whether a
// controller was removed; dropping references alone gives false.
bool TDbDoc::_RemoveCtrs(const std::function<bool(const TCtrInfo*)>& AMatch, bool AOnlyReferences, int32_t& VIndex)
{
    TUpdateGuard<TDbDoc> upd(*this);
    // What goes: found first, so that the database can be changed before memory.
    std::vector<TPermRef> aPerms;
    for (const auto& pFac : m_oFacs)
        for (TAccessRight* pAr : pFac->m_oARMap)
            for (int i = pAr->m_oCtrPerms.Count() - 1; i >= 0; --i)
                if (AMatch(pAr->m_oCtrPerms[i].m_pCtrInfo))
                    aPerms.push_back({pAr, i});
    std::vector<TMemberRef> aMembers;
    CollectMemberships(m_oDevs->m_oCtrGroups, AMatch, aMembers);
    std::vector<TCtrTaskTrigger*> aTriggers;
    // Only triggers of the controller type with a controller selected are asked; the null test
    // keeps AMatch from being called without one.
    for (const auto& pTask : m_oTasks)
        for (const auto& pTrig : pTask->m_oTriggers)
            if (auto* p = dynamic_cast<TCtrTaskTrigger*>(pTrig.get()); p && p->SelCtr() && AMatch(p->SelCtr()))
                aTriggers.push_back(p);
    std::vector<int> aCtrIdxs; // last first
    if (!AOnlyReferences)
        for (int i = static_cast<int>(m_oCtrs.size()) - 1; i >= 0; --i)
            if (AMatch(m_oCtrs[static_cast<std::size_t>(i)]))
                aCtrIdxs.push_back(i);

    // 1. every row in one transaction; a refusal leaves memory untouched
    {
        TDocTrans trans(Db());
        if (Db().GetOpened()) {
            TDb& db = Db();
            // The row is found by the record ids of the right and the controller, which are still
            // readable because memory has not been changed yet.
            for (const TPermRef& r : aPerms)
                TDbFacRows::RemoveArCtrPerms(db, r.m_pAr->m_nDbRecId,
                                             r.m_pAr->m_oCtrPerms[r.m_nIdx].m_pCtrInfo->m_nDbRecId);
            for (const TMemberRef& r : aMembers)
                TDbDevRows::RemoveCtrGroupCtr(
                    db, r.m_pGroup->m_nDbRecId,
                    r.m_pGroup->m_oCtrs[static_cast<std::size_t>(r.m_nIdx)].m_pCtrI->m_nDbRecId);
            for (TCtrTaskTrigger* p : aTriggers) {
                // A record id of 0 means there is no row to update; the selection in memory is
                // still cleared in step 2.
                if (p->m_nDbRecId == 0)
                    continue;
                // The cleared selection is written from a copy, so the live trigger keeps its
                // controller if a later statement in the transaction throws.
                std::unique_ptr<TTaskTrigger> pCleared = p->CloneTaskTrigger();
                static_cast<TCtrTaskTrigger&>(*pCleared).SetSelection(TCtrTaskTrigger::TCtrSelType::cstNone, nullptr,
                                                                      nullptr);
                // The copy is all the update call receives, so it has to carry the live trigger's
                // record id.
                pCleared->m_nDbRecId = p->m_nDbRecId;
                TDbTaskRows::UpdateTaskTriggerParams(db, *pCleared);
            }
            for (int i : aCtrIdxs)
                db.DeleteRecord(QStringLiteral("ctr"), m_oCtrs[static_cast<std::size_t>(i)]->m_nDbRecId);
        }
        trans.Commit();
    }

    // 2. memory
    for (const TPermRef& r : aPerms) {
        TFacility& fac = *r.m_pAr->m_pFacility;
        TUpdateGuard<TFacility> facUpd(fac);
        r.m_pAr->m_oCtrPerms.Delete(r.m_nIdx);
        if (AbsSortCol(fac.m_nArSort) == 2)
            fac.m_fSortARs = true;
        fac.AddUpdateFlag(TFacUFlag::facufAR);
    }
    for (const TMemberRef& r : aMembers) {
        // Relies on the order from CollectMemberships: within one group the higher positions are
        // erased first.
        r.m_pGroup->m_oCtrs.erase(r.m_pGroup->m_oCtrs.begin() + r.m_nIdx);
        m_oDevs->AddCtrGroupUpdateFlag(TCtrGrUFlag::ctrgrufCtrList);
    }
    for (TCtrTaskTrigger* p : aTriggers)
        p->SetSelection(TCtrTaskTrigger::TCtrSelType::cstNone, nullptr, nullptr);
    // The task list is flagged once, however many triggers lost their controller.
    if (!aTriggers.empty()) {
        AddUpdateFlag(TDbDocUFlag::ddufTasks);
        if (GetTaskSort() != 0)
            m_fSortTasks = true;
    }
    // Indexes run from last to first, so an erase does not move the controllers still to come.
    for (int i : aCtrIdxs) {
        TCtrInfo* pCtr = m_oCtrs[static_cast<std::size_t>(i)];
        auto it = m_oCtrMap.find(pCtr->m_nId);
        // The map entry goes only if it points to this very controller; an entry of another
        // controller under the same id stays.
        if (it != m_oCtrMap.end() && it.value() == pCtr)
            m_oCtrMap.erase(it);
        AddUpdateFlag(TDbDocUFlag::ddufCtrMap);
        // Fetched now because _RemoveCtr frees pCtr, and the port is still needed for the counts
        // afterwards.
        TCvtPortInfo* pPort = pCtr->m_pPort;
        pPort->AddUpdateFlag(TPortIUFlag::piufCtrList);
        pPort->_RemoveCtr(pCtr); // frees the controller
        m_oCtrs.erase(m_oCtrs.begin() + i);
        AddUpdateFlag(TDbDocUFlag::ddufCtrList);
        // A controller that was present or connected leaves the counts.
        const bool fPresent = pPort->UpdatePresentCtrCount();
        const bool fConnect = pPort->UpdateConnectCtrCount();
        // The converter's totals depend on its ports, so they are recounted only after the port's
        // own count has changed, and only if the port has a converter.
        if (pPort->m_pCvtInfo && (fPresent || fConnect)) {
            TCvtUpdateGuard cvtUpd(*pPort->m_pCvtInfo);
            pPort->m_pCvtInfo->UpdatePresentCtrCount(false);
            pPort->m_pCvtInfo->UpdateConnectCtrCount(false);
        }
        VIndex = i;
    }
    return !aCtrIdxs.empty();
}

int32_t TDbDoc::RemoveCtrInfo(TCtrInfo* ACtrI)
{
    // A controller that is not in the list can still be referenced. In that case only the
    // references are removed and the result is -1.
    const auto it = std::find(m_oCtrs.begin(), m_oCtrs.end(), ACtrI);
    int32_t nIdx = -1;
    _RemoveCtrs([ACtrI](const TCtrInfo* p) { return p == ACtrI; }, it == m_oCtrs.end(), nIdx);
    return nIdx;
}

bool TDbDoc::DeleteCtrWithStateFlag(TCtrIStateFlag AFlag)
{
    // A flag number above 31 matches no controller, so nothing is removed and the result is false.
    const bool fValid = static_cast<int>(AFlag) <= 31;
    int32_t nIdx = -1;
    return _RemoveCtrs([AFlag, fValid](const TCtrInfo* p) { return fValid && p->HasState(AFlag); }, false, nIdx);
}
