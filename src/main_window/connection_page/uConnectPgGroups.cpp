/*
 * Turns the selection flags that the rows and groups carry into changes of group membership. A
 * drop from the device tree first lists the controllers behind the selected rows, then adds them
 * to the target. A drop from the controller table reads only its flat rows from the table; member
 * entries and groups are found by walking the group tree itself. Both drops do their writing
 * between creating a TCtrGroupsChange and its Commit, so an exception on the way leaves the change
 * uncommitted.
 */
#include "main_window/connection_page/uConnectPgGroups.h"

#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

#include <QSet>

namespace {

// Appends in port order and skips what VSeen already holds, so callers must pass the same set and
// vector throughout one collection. A null port adds nothing, which lets the caller hand over
// CurrentPort() unchecked.
void AddPortCtrs(const TCvtPortInfo* APort, QSet<const TCtrInfo*>& VSeen, std::vector<TCtrInfo*>& VCtrs)
{
    if (!APort)
        return;
    for (const auto& p : APort->m_oCtrs)
        if (!VSeen.contains(p.get())) {
            VSeen.insert(p.get());
            VCtrs.push_back(p.get());
        }
}

TCtrGroupList* TopGroups()
{
    return g_pDocDevices ? &g_pDocDevices->m_oCtrGroups : nullptr;
}

// Walks the groups as a drop does: each list from its last group to its first, a group's members
// before its child groups; the selected groups are collected, to be moved once the walk is over.
void MoveSelectedMembers(TCtrGroupList& AGroups, TCtrGroup* ATarget, std::vector<TCtrGroup*>& VMoved)
{
    // The recursion only notes groups in VMoved: giving a group a new parent here would change the
    // very lists being walked.
    for (int i = int(AGroups.size()) - 1; i >= 0; --i) {
        TCtrGroup* pGroup = AGroups[size_t(i)].get();
        // The target's own members stay put; they would pass the membership test below and then be
        // deleted from the group they belong in.
        if (pGroup != ATarget)
            for (int j = pGroup->CtrCount() - 1; j >= 0; --j) {
                // This is a reference into the list that DeleteCtr shortens, so it must not be
                // used after that call. Going from the last index down keeps the entries still to
                // be visited at their places.
                const TCtrGroup::TCGCtr& e = pGroup->m_oCtrs[size_t(j)];
                if (!e.m_nState.Contains(TCGCtrState::cgcsCtrSelected))
                    continue;
                // A controller the target already has is only taken out of this group, so two
                // selected entries of one controller end as a single member.
                if (ATarget && ATarget->IndexOfCtr(e.m_pCtrI) < 0)
                    ATarget->AddCtr(e.m_pCtrI);
                pGroup->DeleteCtr(j);
            }
        MoveSelectedMembers(pGroup->m_oGroups, ATarget, VMoved);
        // Child groups are noted before their parent: with A holding B and both selected, VMoved
        // gets B, then A.
        if (pGroup->Selected())
            VMoved.push_back(pGroup);
    }
}

} // namespace

bool DevRowSelected(const TDevViewData& AData, int ARow)
{
    const TDevViewData::TDvdRec& r = AData.GetRec(ARow);
    if (const TCvtInfo* p = r.Cvt())
        return p->DevSelected();
    if (const TCvtPortInfo* p = r.Port())
        return p->DevSelected();
    if (const TCtrInfo* p = r.Ctr())
        return p->DevSelected();
    return false;
}

bool CtrRowSelected(const TCtrViewData& AData, int ARow)
{
    const TCtrViewData::TVdRec& r = AData.GetRec(ARow);
    if (const TCtrGroup* p = r.Group())
        return p->Selected();
    // A member row answers by its entry's own flag, not by the controller's, so the entry must be
    // tested before Ctr().
    if (r.m_pCGCtr)
        return r.m_pCGCtr->m_nState.Contains(TCGCtrState::cgcsCtrSelected);
    return r.Ctr() && r.Ctr()->CtrSelected();
}

bool CtrSelectionHasGroupRows(const TCtrViewData& AData)
{
    const int n = const_cast<TCtrViewData&>(AData).GetCount();
    for (int i = 0; i < n; ++i) {
        const TCtrViewData::TVdRec& r = AData.GetRec(i);
        if ((r.Group() || r.m_pCGCtr) && CtrRowSelected(AData, i))
            return true;
    }
    return false;
}

std::vector<TCtrInfo*> SelectedDevRowCtrs(const TDevViewData& AData)
{
    std::vector<TCtrInfo*> aCtrs;
    QSet<const TCtrInfo*> oSeen;
    const int n = const_cast<TDevViewData&>(AData).GetCount();
    for (int i = 0; i < n; ++i) {
        if (!DevRowSelected(AData, i))
            continue;
        const TDevViewData::TDvdRec& r = AData.GetRec(i);
        if (const TCvtInfo* pCvt = r.Cvt()) {
            // With ports P1 and P2 and P2 current, the advanced mode yields the controllers of
            // both, any other mode those of P2 alone.
            if (pCvt->m_nCvtMode == TCvtMode::CvtModeAdvanced)
                for (const auto& pPort : pCvt->m_oPorts)
                    AddPortCtrs(pPort.get(), oSeen, aCtrs);
            else
                AddPortCtrs(pCvt->CurrentPort(), oSeen, aCtrs);
        } else if (const TCvtPortInfo* pPort = r.Port()) {
            AddPortCtrs(pPort, oSeen, aCtrs);
        } else if (TCtrInfo* pCtr = r.Ctr()) {
            // Selecting a converter together with one of its controllers must not list that
            // controller twice; it keeps the place it got first.
            if (!oSeen.contains(pCtr)) {
                oSeen.insert(pCtr);
                aCtrs.push_back(pCtr);
            }
        }
    }
    return aCtrs;
}

int AddCtrsToGroup(TCtrGroup& AGroup, const std::vector<TCtrInfo*>& ACtrs)
{
    int nAdded = 0;
    // Membership is looked up again for each item, so repeats in ACtrs are harmless: a group
    // holding c1 that is given c1, c2, c2 gains c2 and the result is 1.
    for (TCtrInfo* p : ACtrs)
        if (AGroup.IndexOfCtr(p) < 0) {
            AGroup.AddCtr(p);
            ++nAdded;
        }
    return nAdded;
}

void DropDevRowsOnGroup(const TDevViewData& AData, TCtrGroup* ATarget)
{
    if (!ATarget)
        return;
    const std::vector<TCtrInfo*> aCtrs = SelectedDevRowCtrs(AData);
    TCtrGroupsChange oChange;
    AddCtrsToGroup(*ATarget, aCtrs);
    oChange.Commit();
}

void DropCtrRowsOnGroup(const TCtrViewData& AData, TCtrGroup* ATarget)
{
    TCtrGroupList* pTop = TopGroups();
    if (!pTop)
        return;
    std::vector<TCtrInfo*> aFlat;
    const int n = const_cast<TCtrViewData&>(AData).GetCount();
    for (int i = 0; i < n; ++i) {
        const TCtrViewData::TVdRec& r = AData.GetRec(i);
        // A row with m_pCGCtr is a group's member entry and is left to the walk, which also
        // removes it from its old group.
        if (r.Ctr() && !r.m_pCGCtr && r.Ctr()->CtrSelected())
            aFlat.push_back(r.Ctr());
    }
    TCtrGroupsChange oChange;
    std::vector<TCtrGroup*> aMoved;
    if (ATarget) {
        AddCtrsToGroup(*ATarget, aFlat);
        MoveSelectedMembers(*pTop, ATarget, aMoved);
        // Skipped are the target itself and a group the target lies under, since either move would
        // put a group beneath itself. If A and its child B are both selected, B moves first and
        // then A, so both end directly under the target.
        for (TCtrGroup* pGroup : aMoved)
            if (pGroup != ATarget && !ATarget->IsChildOf(pGroup))
                pGroup->SetProperties(pGroup->m_sName, ATarget, pGroup->m_sDescription);
    } else {
        MoveSelectedMembers(*pTop, nullptr, aMoved);
        // A group without a parent is already top-level and needs no write.
        for (TCtrGroup* pGroup : aMoved)
            if (pGroup->m_pParent)
                pGroup->SetProperties(pGroup->m_sName, nullptr, pGroup->m_sDescription);
    }
    oChange.Commit();
}
