/*
 * Records a facility's names, sort settings, trees, flat lists and key index, with the
 * controllers' area links, and puts them all back on request. The constructor takes the snapshot
 * and Restore applies it, in memory only. Objects keep their addresses: Restore moves the live
 * items into a pool keyed by address, refills the lists in the recorded order and writes the old
 * values into the same objects. What stays in the pool was created after the snapshot and is
 * freed. This needs every recorded item to be still owned by its list or tree when Restore runs.
 */
#include "model/uDbTypesFacMemento.h"

#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The pointers own nothing; they serve as the recorded order and as keys into the pool.
template <class T> std::vector<T*> ItemsOf(const TFacOwnList<T>& AList)
{
    std::vector<T*> a;
    a.reserve(size_t(AList.Count()));
    for (T* p : AList)
        a.push_back(p);
    return a;
}

// Takes every item out of AList into APool (keyed by address), the children of tree nodes too.
template <class T> void Harvest(TFacOwnList<T>& AList, std::unordered_map<T*, std::unique_ptr<T>>& APool)
{
    while (!AList.IsEmpty()) {
        // Taking the last item means that the erase has nothing to shift.
        std::unique_ptr<T> p = AList.Extract(AList.Count() - 1);
        // The three flat types are left out and only tree nodes recurse. Without this, freeing a
        // new node would also free older nodes that had been moved under it.
        if constexpr (!std::is_same_v<T, TEmployee> && !std::is_same_v<T, TFacKey> && !std::is_same_v<T, TPost>)
            Harvest(p->Children(), APool);
        T* pRaw = p.get();
        APool.emplace(pRaw, std::move(p));
    }
}

// Puts the items of AOrder back into AList from APool, in that order.
template <class T>
void Refill(TFacOwnList<T>& AList, const std::vector<T*>& AOrder, std::unordered_map<T*, std::unique_ptr<T>>& APool)
{
    AList.Reserve(int(AOrder.size()));
    for (T* p : AOrder) {
        // Each pointer of AOrder must be in the pool, as the result is used unchecked. Erasing the
        // entry afterwards leaves just the items that no list claimed.
        auto it = APool.find(p);
        AList.TFacOwnList<T>::Add(std::move(it->second));
        APool.erase(it);
    }
}

// One tree: each node's own fields and its children in order.
template <class TNode> class TTreeShot
{
public:
    void Take(const TFacOwnList<TNode>& ATop)
    {
        m_aTop = ItemsOf(ATop);
        TNode::EnumAll(ATop, [&](TNode* p) {
            TNodeShot s;
            s.m_pNode = p;
            s.m_sName = p->m_sName;
            s.m_sDescription = p->m_sDescription;
            s.m_pParent = p->m_pParent;
            s.m_fCollapsed = p->m_fCollapsed;
            s.m_fDbCollapsed = p->m_fDbCollapsed;
            s.m_nState = p->m_nState;
            s.m_aKids = ItemsOf(TNode::ChildrenOf(p));
            // These members exist only in the one node type, so the choice has to be made at
            // compile time.
            if constexpr (std::is_same_v<TNode, TArea>)
                s.m_nCount = p->m_nControllers;
            if constexpr (std::is_same_v<TNode, TDepartment>) {
                s.m_nCount = p->m_nEmployees;
                s.m_pAccessRight = p->m_pAccessRight;
            }
            if constexpr (std::is_same_v<TNode, TAccessRight>)
                s.m_oPerms = p->m_oCtrPerms;
            m_aNodes.push_back(std::move(s));
            return true;
        });
    }

    // Rebuilds the tree; returns the nodes created since the snapshot (to be dropped from the maps).
    std::unordered_map<TNode*, std::unique_ptr<TNode>> Restore(TFacOwnList<TNode>& ATop)
    {
        std::unordered_map<TNode*, std::unique_ptr<TNode>> pool;
        Harvest(ATop, pool);
        // Since the pool holds nodes of all levels, the order of refilling is free. Say A had
        // child B, then B was moved to the top and C was created: the pool holds A, B and C, the
        // top list takes A, A takes B, and C is returned.
        Refill(ATop, m_aTop, pool);
        for (const TNodeShot& s : m_aNodes) {
            TNode* p = s.m_pNode;
            p->m_sName = s.m_sName;
            p->m_sDescription = s.m_sDescription;
            p->m_pParent = s.m_pParent;
            p->m_fCollapsed = s.m_fCollapsed;
            p->m_fDbCollapsed = s.m_fDbCollapsed;
            p->m_nState = s.m_nState;
            if constexpr (std::is_same_v<TNode, TArea>)
                p->m_nControllers = s.m_nCount;
            if constexpr (std::is_same_v<TNode, TDepartment>) {
                p->m_nEmployees = s.m_nCount;
                p->m_pAccessRight = s.m_pAccessRight;
            }
            if constexpr (std::is_same_v<TNode, TAccessRight>)
                p->m_oCtrPerms = s.m_oPerms;
            // The child list is empty at this point, because Harvest emptied it before pooling the
            // node.
            Refill(p->Children(), s.m_aKids, pool);
        }
        return pool;
    }

private:
    struct TNodeShot
    {
        TNode* m_pNode = nullptr;
        QString m_sName;
        QString m_sDescription;
        TNode* m_pParent = nullptr;
        bool m_fCollapsed = false;
        bool m_fDbCollapsed = false;
        uint8_t m_nState = 0;
        std::vector<TNode*> m_aKids;
        TArCtrPermsList m_oPerms;
        // Controllers of an area or employees of a department, depending on the tree; it stays 0
        // for access rights.
        int32_t m_nCount = 0;
        TAccessRight* m_pAccessRight = nullptr;
    };
    std::vector<TNode*> m_aTop;
    std::vector<TNodeShot> m_aNodes;
};

// Drops the created nodes from a record-id map.
template <class TNode, class TPool> void Unmap(QHash<int64_t, TNode*>* AMap, const TPool& ACreated)
{
    // Areas may come without a map; then there is nothing to drop.
    if (!AMap)
        return;
    for (const auto& e : ACreated) {
        auto it = AMap->find(e.first->m_nDbRecId);
        // The entry goes only if it holds this very node, so another node filed under the same id
        // stays.
        if (it != AMap->end() && it.value() == e.first)
            AMap->erase(it);
    }
}

// A flat list: each item copied whole, and the list order.
template <class T> class TListShot
{
public:
    // m_aOrder and m_aCopies run in parallel: the copy at i belongs to the pointer at i.
    void Take(const TFacOwnList<T>& AList)
    {
        m_aOrder = ItemsOf(AList);
        m_aCopies.reserve(m_aOrder.size());
        for (T* p : m_aOrder)
            m_aCopies.push_back(*p);
    }
    void Restore(TFacOwnList<T>& AList)
    {
        std::unordered_map<T*, std::unique_ptr<T>> pool;
        Harvest(AList, pool);
        Refill(AList, m_aOrder, pool);
        // Assigning into the original object keeps pointers to it from elsewhere valid. Items
        // created since the snapshot are freed with the pool when this method ends.
        for (std::size_t i = 0; i < m_aOrder.size(); ++i)
            *m_aOrder[i] = m_aCopies[i];
    }

private:
    std::vector<T*> m_aOrder;
    std::vector<T> m_aCopies;
};

struct TCtrAreas
{
    TCtrInfo* m_pCtr;
    TArea* m_pIn;
    TArea* m_pOut;
};

} // namespace

struct TFacMemento::TData
{
    QString m_sName;
    QString m_sDescription;
    // Areas, departments, employees, keys, rights: the constructor and Restore must list them in
    // this same order, as must the resort flags.
    int32_t m_aSorts[5];
    bool m_aResorts[5];
    TTreeShot<TArea> m_oAreas;
    TTreeShot<TDepartment> m_oDeps;
    TTreeShot<TAccessRight> m_oARs;
    TListShot<TEmployee> m_oEmps;
    TListShot<TFacKey> m_oKeys;
    TListShot<TPost> m_oPosts;
    std::vector<TFacKey*> m_aKeyIndex;
    std::vector<TCtrAreas> m_aCtrAreas;
    // Areas of other facilities that the controllers lead into: their counts follow the controllers.
    std::vector<std::pair<TArea*, int32_t>> m_aForeignAreas;
};

TFacMemento::TFacMemento(TFacility& AFac) : m_oFac(AFac), m_oData(std::make_unique<TData>())
{
    TData& d = *m_oData;
    d.m_sName = AFac.m_sName;
    d.m_sDescription = AFac.m_sDescription;
    const int32_t aSorts[5] = {AFac.m_nAreaSort, AFac.m_nDepSort, AFac.m_nEmpSort, AFac.m_nKeySort, AFac.m_nArSort};
    const bool aResorts[5] = {AFac.m_fSortAreas, AFac.m_fSortDeps, AFac.m_fSortEmps, AFac.m_fSortKeys, AFac.m_fSortARs};
    std::copy(std::begin(aSorts), std::end(aSorts), d.m_aSorts);
    std::copy(std::begin(aResorts), std::end(aResorts), d.m_aResorts);
    d.m_oAreas.Take(AFac.m_oAreas);
    d.m_oDeps.Take(AFac.m_oDeps);
    d.m_oARs.Take(AFac.m_oARs);
    d.m_oEmps.Take(AFac.m_oEmps);
    d.m_oKeys.Take(AFac.m_oKeys);
    d.m_oPosts.Take(*AFac.m_oPosts);
    d.m_aKeyIndex.assign(AFac.m_oKeyMap->begin(), AFac.m_oKeyMap->end());
    // Without a document there are no controllers to record, and both lists stay empty.
    if (g_pDbDocBase) {
        for (TCtrInfo* pCtr : g_pDbDocBase->m_oCtrs) {
            d.m_aCtrAreas.push_back({pCtr, pCtr->m_pInArea, pCtr->m_pOutArea});
            // Areas of this facility are skipped, as their counts are in the area tree's snapshot.
            // A foreign area may be recorded repeatedly, each time with the same count.
            for (TArea* pArea : {pCtr->m_pInArea, pCtr->m_pOutArea})
                if (pArea && pArea->m_pFacility != &AFac)
                    d.m_aForeignAreas.emplace_back(pArea, pArea->m_nControllers);
        }
    }
}

// Defined here because the unique_ptr can only destroy TData where that type is complete.
TFacMemento::~TFacMemento() = default;

void TFacMemento::Restore()
{
    TData& d = *m_oData;
    TFacility& f = m_oFac;
    f.m_sName = d.m_sName;
    f.m_sDescription = d.m_sDescription;
    int32_t* aSorts[5] = {&f.m_nAreaSort, &f.m_nDepSort, &f.m_nEmpSort, &f.m_nKeySort, &f.m_nArSort};
    bool* aResorts[5] = {&f.m_fSortAreas, &f.m_fSortDeps, &f.m_fSortEmps, &f.m_fSortKeys, &f.m_fSortARs};
    for (int i = 0; i < 5; ++i) {
        *aSorts[i] = d.m_aSorts[i];
        *aResorts[i] = d.m_aResorts[i];
    }

    // Controllers first: they may point at areas about to be freed.
    for (const TCtrAreas& c : d.m_aCtrAreas) {
        c.m_pCtr->m_pInArea = c.m_pIn;
        c.m_pCtr->m_pOutArea = c.m_pOut;
    }
    for (const auto& a : d.m_aForeignAreas)
        a.first->m_nControllers = a.second;

    // The flat lists before the trees: employees refer to departments and rights that may go.
    d.m_oKeys.Restore(f.m_oKeys);
    // The index is refilled only after the keys have their old numbers back.
    f.m_oKeyMap->Clear();
    f.m_oKeyMap->AddRange(d.m_aKeyIndex);
    d.m_oEmps.Restore(f.m_oEmps);
    d.m_oPosts.Restore(*f.m_oPosts);
    // The returned pool lives until the end of the statement, so Unmap can still read the new
    // nodes' record ids; then they are freed.
    Unmap(TFacility::DocAreaMap(), d.m_oAreas.Restore(f.m_oAreas));
    Unmap(&f.m_oDepMap, d.m_oDeps.Restore(f.m_oDeps));
    Unmap(&f.m_oARMap, d.m_oARs.Restore(f.m_oARs));

    // What changed since the snapshot is not tracked, so all these flags are raised.
    for (TFacUFlag flag :
         {TFacUFlag::facufName, TFacUFlag::facufDescription, TFacUFlag::facufAreaList, TFacUFlag::facufDepList,
          TFacUFlag::facufEmpList, TFacUFlag::facufPostList, TFacUFlag::facufKeyList, TFacUFlag::facufArList})
        f.AddUpdateFlag(flag);
    f.SetResetKeyLinks();
}
