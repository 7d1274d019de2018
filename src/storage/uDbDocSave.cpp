// What the document's Save writes: the collapsed states of the tree nodes and the current pages of the
// controller and facility tabs, each only where it differs from the stored value. The stored-value
// mirrors are updated through VMirrors once the whole save has committed.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

namespace {

// Writes one tree node's collapsed flag under the tag ATag, and only when it differs from the
// stored copy in m_fDbCollapsed. Areas, departments and access rights share it because each has
// m_fCollapsed, m_fDbCollapsed and m_nDbRecId.
template <class TNode>
void SaveNodeCollapsed(TDb& ADb, const QString& ATag, TNode* ANode, std::vector<std::function<void()>>& VMirrors)
{
    if (ANode->m_fCollapsed == ANode->m_fDbCollapsed)
        return;
    const bool fValue = ANode->m_fCollapsed;
    ADb.SetCollapsed(ATag, ANode->m_nDbRecId, fValue);
    // The node is captured by raw pointer, so it must live until Save runs the mirrors. The value
    // is captured by copy, so the mirror records what was written even if the flag changes in
    // between.
    VMirrors.push_back([ANode, fValue] { ANode->m_fDbCollapsed = fValue; });
}

} // namespace

// Runs inside the transaction Save has begun, which is why the mirrors are queued and not applied
// at the end: Save may still fail in a later step.
void TDbDoc::_SaveCollapsedStates(std::vector<std::function<void()>>& VMirrors)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TDbTransactionPtr pTrans = Db().BeginTransaction();
    for (const auto& pCvt : m_oDevs->m_oCvts) {
        TCvtInfo* pC = pCvt.get();
        const bool fCvt = pC->DevCollapsed();
        if (fCvt != pC->HasState(TCvtInfoState::cvisDbDevCollapsed)) {
            Db().SetCollapsed(QStringLiteral("cvt"), pC->m_nDbRecId, fCvt);
            VMirrors.push_back([pC, fCvt] { pC->SetState(TCvtInfoState::cvisDbDevCollapsed, fCvt); });
        }
        // The ports are compared even when their converter's own state is unchanged.
        for (const auto& pPort : pC->m_oPorts) {
            TCvtPortInfo* pP = pPort.get();
            const bool fPort = pP->DevCollapsed();
            if (fPort == pP->HasState(TPortInfoState::pisDbDevCollapsed))
                continue;
            Db().SetCollapsed(QStringLiteral("port"), pP->m_nDbRecId, fPort);
            VMirrors.push_back([pP, fPort] { pP->SetState(TPortInfoState::pisDbDevCollapsed, fPort); });
        }
    }
    // One map holds the areas of all facilities, as Load fills it for each in turn, so no facility
    // loop is needed here.
    for (TArea* pArea : m_oAreaMap)
        SaveNodeCollapsed(Db(), QStringLiteral("area"), pArea, VMirrors);
    for (const auto& pFac : m_oFacs) {
        for (TDepartment* pDep : pFac->m_oDepMap)
            SaveNodeCollapsed(Db(), QStringLiteral("dep"), pDep, VMirrors);
        for (TAccessRight* pAr : pFac->m_oARMap)
            SaveNodeCollapsed(Db(), QStringLiteral("ar"), pAr, VMirrors);
    }
    _SaveCtrGroupsCollapsed(m_oDevs->m_oCtrGroups, VMirrors);
    Db().EndTransaction(pTrans, true);
}

// Depth first, a group before its subgroups; an empty list ends the recursion. It begins no
// transaction and relies on the one its caller holds.
void TDbDoc::_SaveCtrGroupsCollapsed(TCtrGroupList& AList, std::vector<std::function<void()>>& VMirrors)
{
    for (const auto& pGroup : AList) {
        TCtrGroup* pG = pGroup.get();
        const bool fValue = pG->Collapsed();
        if (fValue != pG->m_nState.Contains(TCtrGroupState::cgsDbCollapsed)) {
            Db().SetCollapsed(QStringLiteral("ctrgr"), pG->m_nDbRecId, fValue);
            // The stored state is a member of the set m_nState, so the mirror includes or excludes
            // it.
            VMirrors.push_back([pG, fValue] {
                if (fValue)
                    pG->m_nState.Include(TCtrGroupState::cgsDbCollapsed);
                else
                    pG->m_nState.Exclude(TCtrGroupState::cgsDbCollapsed);
            });
        }
        _SaveCtrGroupsCollapsed(pG->m_oGroups, VMirrors);
    }
}

void TDbDoc::_SaveCtrCurrPages(std::vector<std::function<void()>>& VMirrors)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TDbTransactionPtr pTrans = Db().BeginTransaction();
    for (TCtrInfo* pCtr : m_oCtrMap) {
        if (pCtr->m_nDbCurrPageN == pCtr->m_nCurrPageN)
            continue;
        const uint8_t nPage = pCtr->m_nCurrPageN;
        // Pages 0 to 127 keep their value in this cast.
        Db().SetCtrCurrPageN(pCtr->m_nDbRecId, static_cast<int8_t>(nPage));
        VMirrors.push_back([pCtr, nPage] { pCtr->m_nDbCurrPageN = nPage; });
    }
    Db().EndTransaction(pTrans, true);
}

void TDbDoc::_SaveFacCurrPages(std::vector<std::function<void()>>& VMirrors)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TDbTransactionPtr pTrans = Db().BeginTransaction();
    for (const auto& pFac : m_oFacs) {
        if (pFac->m_nDbCurrPageN == pFac->m_nCurrPageN)
            continue;
        // The mirror captures the facility itself and not pFac, which is a reference to the list's
        // element.
        TFacility* pF = pFac.get();
        const uint8_t nPage = pF->m_nCurrPageN;
        TDbFacRows::SetFacCurrPageN(Db(), pF->m_nDbRecId, static_cast<int8_t>(nPage));
        VMirrors.push_back([pF, nPage] { pF->m_nDbCurrPageN = nPage; });
    }
    Db().EndTransaction(pTrans, true);
}
