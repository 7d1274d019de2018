// The connection page's device work deleting device-tree objects and controller-table rows.
#include "main_window/connection_page/uConnectPgDevWork.h"

#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocTrans.h"

#include <set>

namespace {

// Removes the selected objects from the document, by two routes. Device-tree objects are released,
// marked, and then removed together by DeleteMarkedDevices. Controller-table rows are first turned
// into steps by CtrDeleteSteps, while the row numbers still hold, and DeleteCtrRows then carries
// them out in one transaction. That second route remembers the groups and controllers already
// gone, since a selection may contain a group together with its own members.
void CollectGroupTree(TCtrGroup* AGroup, std::set<const TCtrGroup*>& VGone)
{
    VGone.insert(AGroup);
    for (const auto& pChild : AGroup->m_oGroups)
        CollectGroupTree(pChild.get(), VGone);
}

// The ports that go with the objects: a converter's all, a port itself.
std::vector<std::pair<TPortType, QString>> PortsOf(const std::vector<TDevRowObject>& AObjects)
{
    std::vector<std::pair<TPortType, QString>> aPorts;
    for (const auto& [nType, pInfo] : AObjects) {
        if (nType == TDvdItemType::DvdItemCvt) {
            for (const auto& pPort : static_cast<TCvtInfo*>(pInfo)->m_oPorts)
                aPorts.emplace_back(pPort->m_nPortType, pPort->m_sPortName);
        } else if (nType == TDvdItemType::DvdItemPort) {
            const auto* pPort = static_cast<TCvtPortInfo*>(pInfo);
            aPorts.emplace_back(pPort->m_nPortType, pPort->m_sPortName);
        }
    }
    return aPorts;
}

} // namespace

bool TConnDevWork::DeleteDevices(const std::vector<TDevRowObject>& AObjects)
{
    if (g_pDbDoc == nullptr || g_pDocDevices == nullptr)
        return false;
    // Checked for the whole list before anything is closed or marked, so one row of no object
    // leaves everything as it was.
    for (const auto& oObject : AObjects)
        if (oObject.first == TDvdItemType::DvdItemUndef)
            return false;
    // A port that goes is let go of first, whatever the page's selection closed: a connect command
    // still pending on it then ends without a holder and cannot record the port again.
    for (const auto& [nType, sName] : PortsOf(AObjects)) {
        // The names were collected beforehand, so each port is looked up afresh; one that
        // disappeared during an earlier close is passed over.
        TCvtPortInfo* pPortI = nullptr;
        if (g_pDocDevices->m_oPortMap.TryGetPort(nType, sName, pPortI))
            ClosePort(pPortI, true, false);
    }
    // Old marks are cleared first, since DeleteMarkedDevices goes by the marks and a leftover one
    // would take an unselected device along.
    ModifyCvtListStates(g_pDocDevices->m_oCvts, {}, {TCvtInfoState::cvisMarked}, {}, {TPortInfoState::pisMarked}, {},
                        TCtrInfoState{TCtrIStateFlag::ctrisMarked});
    for (const auto& [nType, pInfo] : AObjects) {
        switch (nType) {
        case TDvdItemType::DvdItemCvt:
            static_cast<TCvtInfo*>(pInfo)->SetState(TCvtInfoState::cvisMarked, true);
            break;
        case TDvdItemType::DvdItemPort:
            static_cast<TCvtPortInfo*>(pInfo)->SetState(TPortInfoState::pisMarked, true);
            break;
        case TDvdItemType::DvdItemCtr:
            static_cast<TCtrInfo*>(pInfo)->SetState(TCtrIStateFlag::ctrisMarked, true);
            // The handle is released while the controller record, and so its id, still exists.
            m_oHs.CloseCtr(static_cast<TCtrInfo*>(pInfo)->Id(), nullptr);
            break;
        case TDvdItemType::DvdItemUndef:
            return false;
        }
    }
    return g_pDbDoc->DeleteMarkedDevices();
}

std::vector<TConnDevWork::TCtrDeleteStep> TConnDevWork::CtrDeleteSteps(const TCtrViewData& AData,
                                                                       const std::vector<int>& ARows)
{
    std::vector<TCtrDeleteStep> aSteps;
    for (int i : ARows) {
        const TCtrViewData::TVdRec& r = AData.GetRec(i);
        // Three kinds of row: a group, a controller inside a group (level above 0), and a
        // controller at the top level. Only the last asks for the controller itself to go.
        if (r.Group())
            aSteps.push_back({r.Group(), nullptr, nullptr});
        else if (r.m_nLevel != 0)
            aSteps.push_back({nullptr, AData.GetParentGroup(i), r.Ctr()});
        else
            aSteps.push_back({nullptr, nullptr, r.Ctr()});
    }
    return aSteps;
}

// Example: group G holds subgroup H, and H holds controller c. With all three rows selected in
// that order, the step for G records G and H as gone, so the step for H and the membership of c in
// H are both skipped.
void TConnDevWork::DeleteCtrRows(const std::vector<TCtrDeleteStep>& ASteps)
{
    if (g_pDbDoc == nullptr || g_pDocDevices == nullptr)
        return;
    // Declared before the transaction and therefore destroyed after it, so the update ends once
    // the transaction is finished.
    TDocUpdateGuard oUpdate;
    TDocTrans oTrans(g_pDbDoc->Db());
    std::set<const TCtrGroup*> aGoneGroups;
    std::set<const TCtrInfo*> aGoneCtrs;
    for (const TCtrDeleteStep& s : ASteps) {
        if (s.pGroup) {
            if (aGoneGroups.count(s.pGroup))
                continue;
            // The subtree is collected before the removal, while its child pointers can still be
            // followed. The sets are used for comparing addresses, not for reaching the objects.
            CollectGroupTree(s.pGroup, aGoneGroups);
            g_pDocDevices->RemoveCtrGroup(s.pGroup);
        } else if (s.pParent) {
            if (aGoneGroups.count(s.pParent) || aGoneCtrs.count(s.pCtrI))
                continue;
            // Ends the membership in this group; the controller's own record is left in the
            // document.
            s.pParent->RemoveCtr(s.pCtrI);
        } else if (s.pCtrI && !aGoneCtrs.count(s.pCtrI)) {
            // Recorded so that later steps for the same controller, at the top level or as a
            // member, do not touch the removed record.
            aGoneCtrs.insert(s.pCtrI);
            m_oHs.CloseCtr(s.pCtrI->Id(), nullptr);
            g_pDbDoc->RemoveCtrInfo(s.pCtrI);
        }
    }
    oTrans.Commit();
}
