/*
 * Keeps the device lists and the controller-group tree of the open document in step with the
 * database. Load empties everything, reads the converters with their ports and controllers, and
 * only then the groups, which are matched against those controllers. A group change stores or
 * deletes the row when a database is open, then updates the tree and the id map, and ends by
 * flagging the document. The document base may be absent, so it is checked before each use.
 */
#include "model/uDbDocDevices.h"

#include "database/uDb.h"
#include "foundation/Zyb.Application.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocBase.h"

#include <QStringList>
#include <algorithm>

TDbDocDevices* g_pDocDevices = nullptr;

QString DocComputerName()
{
    return GetComputerNameStr();
}

TDbDocDevices::TDbDocDevices() = default;

TDbDocDevices::~TDbDocDevices()
{
    // Reset before Clear, so whatever runs while the records are freed already finds no device
    // lists. The comparison leaves the pointer alone when it refers to another instance.
    if (g_pDocDevices == this)
        g_pDocDevices = nullptr;
    Clear();
}

void TDbDocDevices::Clear()
{
    // Groups refer to controllers: they go first.
    m_oCtrGroupMap.clear();
    m_oCtrGroups.clear();
    // The indexes go before m_oCvts, which owns the converters and ports they lead to.
    m_oPortMap.Clear();
    m_oCvtMap.clear();
    m_oCvts.clear();
}

void TDbDocDevices::Load(TDb& ADb, bool ALoadConnectDates, bool ALoadCollapse,
                         const std::function<void(TDb&, TCvtPortInfo&)>& ALoadCtrs,
                         const QHash<int64_t, TCtrInfo*>* ACtrsByRecId)
{
    Clear();
    TDbDevRows::GetDevices(ADb, DocComputerName(), ALoadConnectDates, ALoadCollapse, m_oCvts, m_oCvtMap, m_oPortMap,
                           ALoadCtrs);
    for (auto& pCvt : m_oCvts)
        pCvt->UpdateAutoParams(true);
    // A named local, because GetCtrGroups takes whichever map is chosen without a copy.
    // ACtrsByRecId is read only now, after GetDevices has let ALoadCtrs fill it.
    const QHash<int64_t, TCtrInfo*> oNone;
    TDbDevRows::GetCtrGroups(ADb, m_oCtrGroups, m_oCtrGroupMap, ACtrsByRecId ? *ACtrsByRecId : oNone);
}

void TDbDocDevices::RequestDevSort()
{
    if (g_pDbDocBase)
        g_pDbDocBase->m_fSortDevs = true;
}

// ---- controller groups ----

TCtrGroup* TDbDocDevices::NewCtrGroup(const QString& AName, const QString& ADescription, bool /*ACollapsed*/,
                                      TCtrGroup* AParent, int AInsertIdx)
{
    TDocUpdateGuard upd;
    TCtrGroupList& oList = GroupListOf(AParent);
    // With three groups, -1 and 7 both become 3, the end; 3 itself is kept.
    if (AInsertIdx < 0 || AInsertIdx > static_cast<int>(oList.size()))
        AInsertIdx = static_cast<int>(oList.size());
    auto pNew = std::make_unique<TCtrGroup>();
    TCtrGroup* pGroup = pNew.get();
    pGroup->m_sName = AName;
    pGroup->m_sDescription = ADescription;
    pGroup->m_pParent = AParent;
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::AddCtrGroup(*pDb, *pGroup); // a failure frees the group with pNew
    oList.insert(oList.begin() + AInsertIdx, std::move(pNew));
    // Groups with id 0 stay out of the map: they would share one key and replace each other.
    if (pGroup->m_nDbRecId != 0)
        m_oCtrGroupMap.insert(pGroup->m_nDbRecId, pGroup);
    if (g_pDbDocBase)
        g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufCtrGroupList);
    return pGroup;
}

void TDbDocDevices::DeleteCtrGroup(int AIdx)
{
    RemoveCtrGroup(m_oCtrGroups[static_cast<std::size_t>(AIdx)].get());
}

bool TDbDocDevices::RemoveCtrGroup(TCtrGroup* AGroup)
{
    TCtrGroupList& oList = GroupListOf(AGroup->m_pParent);
    auto it = std::find_if(oList.begin(), oList.end(), [AGroup](const auto& p) { return p.get() == AGroup; });
    if (it == oList.end())
        return false;
    TDocUpdateGuard upd;
    // Tasks and map are cleaned while the subtree still exists; the erase below frees it, and
    // AGroup must not be used afterwards.
    RemoveCtrGroupTreeFromTasks(AGroup);
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::RemoveCtrGroup(*pDb, AGroup->m_nDbRecId);
    AGroup->ForEachInSubtree([this](TCtrGroup* p) { m_oCtrGroupMap.remove(p->m_nDbRecId); });
    oList.erase(it);
    if (g_pDbDocBase)
        g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufCtrGroupList);
    return true;
}

bool TDbDocDevices::RemoveCtrGroupTreeFromTasks(TCtrGroup* AGroup)
{
    if (!m_fnRemoveCtrGroupFromTasks)
        return false;
    bool fChanged = false;
    // The |= has no short circuit, so the callback runs for each group even after one has reported
    // a change.
    AGroup->ForEachInSubtree([this, &fChanged](TCtrGroup* p) { fChanged |= m_fnRemoveCtrGroupFromTasks(p); });
    return fChanged;
}

void TDbDocDevices::_RemoveCtrFromGroups(TCtrGroupList& AGroups, TCtrInfo* ACtrI)
{
    for (auto& pGroup : AGroups) {
        // Backwards, so a deletion moves only entries already visited.
        for (int i = pGroup->CtrCount() - 1; i >= 0; --i)
            if (pGroup->m_oCtrs[static_cast<std::size_t>(i)].m_pCtrI == ACtrI)
                pGroup->DeleteCtr(i);
        _RemoveCtrFromGroups(pGroup->m_oGroups, ACtrI);
    }
}

void TDbDocDevices::AddCtrGroupUpdateFlag(TCtrGrUFlag AFlag)
{
    m_nCtrGrUpdates.Include(AFlag);
    if (g_pDbDocBase)
        g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufCtrGroup);
}

TCtrGroup* TDbDocDevices::FindCtrGroupByPath(const QString& APath) const
{
    const TCtrGroupList* pList = &m_oCtrGroups;
    TCtrGroup* pFound = nullptr;
    // "\A\\B" yields A, then B below it. An empty path skips the loop and gives null.
    for (const QString& sName : APath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        auto it = std::find_if(pList->begin(), pList->end(), [&sName](const auto& p) { return p->m_sName == sName; });
        if (it == pList->end())
            return nullptr;
        pFound = it->get();
        pList = &pFound->m_oGroups;
    }
    return pFound;
}
