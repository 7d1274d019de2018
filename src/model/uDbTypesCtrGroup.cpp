/*
 * Edits the tree of controller groups and keeps the database, the object tree and the document's
 * change flags in step. A typical edit opens a document update, writes the row when a database is
 * open, changes the lists or fields in memory and then raises a flag. Because the write comes
 * first, one that raises leaves the fields and lists it was meant for as they were. Ownership runs
 * downwards through the child lists while the parent pointers run upwards, so a move has to change
 * both. Member controllers are only pointed to and are not freed here.
 */
#include "model/uDbTypesCtrGroup.h"

#include "foundation/uAppSettings.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocBase.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uRecordWriteThrough.h"
#include "model/uTaskTriggers.h"
#include "model/uTaskTypes.h"

#include <QStringList>

namespace {
// Reports a change at the finest level on hand: the exact flag when the device document exists,
// else one general group flag on the base document, else nothing.
void RaiseFlag(TCtrGrUFlag AFlag)
{
    if (g_pDocDevices)
        g_pDocDevices->AddCtrGroupUpdateFlag(AFlag);
    else if (g_pDbDocBase)
        g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufCtrGroup);
}
} // namespace

TCtrGroup::~TCtrGroup() = default;

void TCtrGroup::SetSelected(bool AValue)
{
    AValue ? m_nState.Include(TCtrGroupState::cgsCtrSelected) : m_nState.Exclude(TCtrGroupState::cgsCtrSelected);
}

TCtrGroup* TCtrGroup::NewGroup(const QString& AName, const QString& ADescription, int AInsertIdx)
{
    // With a device document the whole job goes to it, this group being passed as the parent.
    if (g_pDocDevices)
        return g_pDocDevices->NewCtrGroup(AName, ADescription, false, this, AInsertIdx);
    // Without a document the group is only made in memory.
    auto p = std::make_unique<TCtrGroup>();
    p->m_sName = AName;
    p->m_sDescription = ADescription;
    p->m_pParent = this;
    // The plain pointer is taken before the move into the list, since p is empty afterwards.
    TCtrGroup* pGroup = p.get();
    // Positions outside the list append: with 2 children both -1 and 5 become 2.
    if (AInsertIdx < 0 || AInsertIdx > GroupCount())
        AInsertIdx = GroupCount();
    m_oGroups.insert(m_oGroups.begin() + AInsertIdx, std::move(p));
    return pGroup;
}

bool TCtrGroup::SetTitle(const QString& Value)
{
    return WriteThroughFieldIn<TDocUpdateGuard>(
        m_sName, Value, DocOpenedDb(), [&](TDb& db) { TDbDevRows::SetCtrGroupTitle(db, m_nDbRecId, Value); },
        [&] { RaiseFlag(TCtrGrUFlag::ctrgrufName); });
}

bool TCtrGroup::SetDescription(const QString& Value)
{
    return WriteThroughFieldIn<TDocUpdateGuard>(
        m_sDescription, Value, DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetCtrGroupDescription(db, m_nDbRecId, Value); },
        [&] { RaiseFlag(TCtrGrUFlag::ctrgrufXParam); });
}

// Returns false when nothing differs or when the group is named as its own parent. A move places
// the group last among its new siblings; a change of name or description alone leaves its position
// as it is.
bool TCtrGroup::SetProperties(const QString& AName, TCtrGroup* AParent, const QString& ADescription)
{
    if (AName == m_sName && AParent == m_pParent && ADescription == m_sDescription)
        return false;
    TDocUpdateGuard upd;
    if (AParent && (AParent == this || AParent->IsChildOf(this))) {
        if (AParent == this)
            return false; // a group cannot be its own parent
        // Example: with A over B over C, moving A under C first puts C beside A, then A under C,
        // giving C over A over B. Without this step A and C would own each other. The call
        // recurses only once, as this group's own parent cannot lie below C.
        AParent->SetProperties(AParent->m_sName, m_pParent, AParent->m_sDescription);
    }
    // A parent id of 0 stands for the top level.
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::SetCtrGroupProperties(*pDb, m_nDbRecId, AName, AParent ? AParent->m_nDbRecId : 0, ADescription);
    m_sName = AName;
    if (AParent != m_pParent) {
        TCtrGroupList* pOld =
            m_pParent ? &m_pParent->m_oGroups : (g_pDocDevices ? &g_pDocDevices->m_oCtrGroups : nullptr);
        TCtrGroupList* pNew = AParent ? &AParent->m_oGroups : (g_pDocDevices ? &g_pDocDevices->m_oCtrGroups : nullptr);
        // Holds ownership between the two lists; erasing the entry without moving it out first
        // would destroy this group while its own method runs.
        std::unique_ptr<TCtrGroup> pSelf;
        if (pOld) {
            for (auto it = pOld->begin(); it != pOld->end(); ++it)
                if (it->get() == this) {
                    pSelf = std::move(*it);
                    pOld->erase(it);
                    // The erase invalidates the iterator, so the loop must end here.
                    break;
                }
        }
        if (pSelf && pNew)
            pNew->push_back(std::move(pSelf));
        else if (pSelf) {
            // Nowhere to put it: keep it where it was rather than lose it.
            pOld->push_back(std::move(pSelf));
            // The parent pointer has to match the list that really owns the group.
            AParent = m_pParent;
        }
        m_pParent = AParent;
    }
    m_sDescription = ADescription;
    RaiseFlag(TCtrGrUFlag::ctrgrufXParam);
    return true;
}

// Returns false without raising a flag when the state is already as asked.
bool TCtrGroup::SetCollapseFlag(bool ACollapsed)
{
    if (ACollapsed == Collapsed())
        return false;
    TDocUpdateGuard upd;
    ACollapsed ? m_nState.Include(TCtrGroupState::cgsCollapsed) : m_nState.Exclude(TCtrGroupState::cgsCollapsed);
    RaiseFlag(TCtrGrUFlag::ctrgrufXParam);
    if (g_pAppSettings && g_pAppSettings->m_fTablesCollapse && g_pDbDocBase)
        g_pDbDocBase->SetModified(true);
    return true;
}

void TCtrGroup::ExpandParents()
{
    TDocUpdateGuard upd;
    // Starts at the parent, so this group's own state stays as it is.
    for (TCtrGroup* p = m_pParent; p; p = p->m_pParent)
        p->SetCollapseFlag(false);
}

void TCtrGroup::ExpandBranch()
{
    TDocUpdateGuard upd;
    ForEachInSubtree([](TCtrGroup* p) { p->SetCollapseFlag(false); });
}

// Index must be a valid child position; it is not checked. The order matters: the triggers and the
// document's id map hold or lead to pointers into the subtree, so both are cleared while those
// groups still exist, and the erase that frees them comes last.
void TCtrGroup::DeleteGroup(int Index)
{
    TDocUpdateGuard upd;
    TCtrGroup* pChild = Group(Index);
    if (g_pDocDevices)
        g_pDocDevices->RemoveCtrGroupTreeFromTasks(pChild);
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::RemoveCtrGroup(*pDb, pChild->m_nDbRecId);
    // The whole subtree is taken out of the map, not just the child, because the erase below frees
    // all of it.
    if (g_pDocDevices)
        pChild->ForEachInSubtree([](TCtrGroup* p) { g_pDocDevices->m_oCtrGroupMap.remove(p->m_nDbRecId); });
    m_oGroups.erase(m_oGroups.begin() + Index);
    RaiseFlag(TCtrGrUFlag::ctrgrufXParam);
}

// Shared by AddCtr and InsertCtr. An AIdx outside 0 to the member count appends, so with 3 members
// 7 becomes 3. The position is not passed to the database, only the pair of ids.
void TCtrGroup::InsertMember(int AIdx, TCtrInfo* ACtrI)
{
    TDocUpdateGuard upd;
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::AddCtrGroupCtr(*pDb, m_nDbRecId, ACtrI->m_nDbRecId);
    if (AIdx < 0 || AIdx > CtrCount())
        AIdx = CtrCount();
    m_oCtrs.insert(m_oCtrs.begin() + AIdx, TCGCtr{ACtrI, {}});
    RaiseFlag(TCtrGrUFlag::ctrgrufCtrList);
}

int TCtrGroup::AddCtr(TCtrInfo* ACtrI)
{
    const int nIdx = CtrCount();
    InsertMember(nIdx, ACtrI);
    return nIdx;
}

void TCtrGroup::InsertCtr(int AIdx, TCtrInfo* ACtrI)
{
    InsertMember(AIdx, ACtrI);
}

void TCtrGroup::DeleteCtr(int Index)
{
    TDocUpdateGuard upd;
    // The controller's id is read from the entry, so the row has to go before the entry is erased.
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::RemoveCtrGroupCtr(*pDb, m_nDbRecId, m_oCtrs[static_cast<std::size_t>(Index)].m_pCtrI->m_nDbRecId);
    m_oCtrs.erase(m_oCtrs.begin() + Index);
    RaiseFlag(TCtrGrUFlag::ctrgrufCtrList);
}

int TCtrGroup::RemoveCtr(TCtrInfo* ACtrI)
{
    const int nIdx = IndexOfCtr(ACtrI);
    if (nIdx >= 0)
        DeleteCtr(nIdx);
    return nIdx;
}

void TCtrGroup::ClearCtrs()
{
    // An empty group causes no write and no flag.
    if (m_oCtrs.empty())
        return;
    TDocUpdateGuard upd;
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::ClearCtrGroupCtrs(*pDb, m_nDbRecId);
    m_oCtrs.clear();
    RaiseFlag(TCtrGrUFlag::ctrgrufCtrList);
}

int TCtrGroup::IndexOfCtr(const TCtrInfo* ACtrI) const
{
    for (std::size_t i = 0; i < m_oCtrs.size(); ++i)
        if (m_oCtrs[i].m_pCtrI == ACtrI)
            return static_cast<int>(i);
    return -1;
}

// Looks at the direct members first and stops at the first hit, so deeper groups are searched only
// when needed.
bool TCtrGroup::ContainCtr(const TCtrInfo* ACtrI, bool ARecursively) const
{
    if (IndexOfCtr(ACtrI) >= 0)
        return true;
    if (ARecursively)
        for (const auto& p : m_oGroups)
            if (p->ContainCtr(ACtrI, true))
                return true;
    return false;
}

int TCtrGroup::_FindCtrInGroupListRecursively(const TCtrGroupList& AGroups, const TCtrInfo* ACtrI)
{
    for (std::size_t i = 0; i < AGroups.size(); ++i)
        if (AGroups[i]->ContainCtr(ACtrI, true))
            return static_cast<int>(i);
    return -1;
}

bool TCtrGroup::IsChildOf(const TCtrGroup* AGroup) const
{
    // The walk starts at the parent, so a group is not a child of itself; callers that want to
    // include it compare separately.
    for (const TCtrGroup* p = m_pParent; p; p = p->m_pParent)
        if (p == AGroup)
            return true;
    return false;
}

int TCtrGroup::FindGroupByName(const QString& AName) const
{
    for (std::size_t i = 0; i < m_oGroups.size(); ++i)
        if (m_oGroups[i]->m_sName == AName)
            return static_cast<int>(i);
    return -1;
}

QString TCtrGroup::GetPath() const
{
    QString s = m_sName;
    // Each ancestor is put in front: from C below B below A the text grows from "C" to "B\C" to
    // "A\B\C".
    for (const TCtrGroup* p = m_pParent; p; p = p->m_pParent)
        s = p->m_sName + QLatin1Char('\\') + s;
    return s;
}

// Must run while the groups are still alive and linked, since the test follows their parent
// pointers.
std::vector<TCtrTaskTrigger*> ClearCtrGroupTreeFromTasks(TTaskList& ATasks, TCtrGroup* AGroup)
{
    std::vector<TCtrTaskTrigger*> aChanged;
    for (int i = 0; i < ATasks.Count(); ++i) {
        TTaskTriggerList& oTriggers = ATasks[i]->m_oTriggers;
        for (int j = 0; j < oTriggers.Count(); ++j) {
            // The list can hold other kinds of trigger; the cast gives null for them and they are
            // skipped.
            auto* pTrig = dynamic_cast<TCtrTaskTrigger*>(oTriggers[j]);
            if (!pTrig || pTrig->m_nSelType != TCtrTaskTrigger::TCtrSelType::cstGroup || !pTrig->m_pSelGroup)
                continue;
            if (pTrig->m_pSelGroup == AGroup || pTrig->m_pSelGroup->IsChildOf(AGroup)) {
                pTrig->SetSelection(TCtrTaskTrigger::TCtrSelType::cstNone, nullptr, nullptr);
                aChanged.push_back(pTrig);
            }
        }
    }
    return aChanged;
}
