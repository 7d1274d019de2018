/*
 * Carries a facility's changes from setter to observers. Setters compare, write the database,
 * change memory and collect flags inside an update bracket; when the outermost bracket closes,
 * EndUpdate runs the pending resorts, publishes the collected flags in m_nU and calls DoNotifyAll.
 * Brackets and flags are passed on to the document behind g_pDbDocBase, and with no document the
 * facility works alone. Sort setters only request a resort, which UpdateAutoParams carries out at
 * that close. The tree operations and path lookups share templates that walk areas, departments
 * and access rights alike.
 */
#include "model/uDbTypesFacility.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesFacTreePath.h"
#include "model/uRecordWriteThrough.h"

#include <exception>

TFacility::TFacility() : m_oPosts(std::make_unique<TPostList>()), m_oKeyMap(std::make_unique<TNumToKeyMap<TFacKey>>())
{
}

TFacility::~TFacility()
{
    // Each lookup map is emptied before the list it belongs to. The access rights go before the
    // departments that point to them, so tearing down a department must not follow m_pAccessRight.
    m_oARMap.clear();
    m_oARs.Clear();
    m_oKeyMap.reset();
    m_oKeys.Clear();
    m_oPosts.reset();
    m_oEmps.Clear();
    m_oDepMap.clear();
    m_oDeps.Clear();
    m_oAreas.Clear();
}

// ---- update bracket ----

void TFacility::BeginUpdate()
{
    // The document's bracket is the outer one: it opens before the facility's count rises and
    // closes after the facility's observers have run.
    if (g_pDbDocBase)
        g_pDbDocBase->BeginUpdate();
    ++m_nUpdate;
}

void TFacility::EndUpdate()
{
    // An unpaired close must not close a bracket of the document that someone else opened.
    if (m_nUpdate <= 0)
        return;
    // The document's bracket is closed whatever the observers do.
    struct TDocClose
    {
        // Comparing with the count at entry detects an exception raised inside this call, even if
        // EndUpdate itself runs during unwinding. In that case a second exception leaving the
        // destructor would terminate the program, so it is swallowed; otherwise the document's
        // error reaches the caller, which noexcept(false) makes possible.
        int m_nUncaught = std::uncaught_exceptions();
        ~TDocClose() noexcept(false)
        {
            if (!g_pDbDocBase)
                return;
            if (std::uncaught_exceptions() > m_nUncaught) {
                try {
                    g_pDbDocBase->EndUpdate();
                } catch (...) {
                }
            } else {
                g_pDbDocBase->EndUpdate();
            }
        }
    } docClose;
    // Closing an inner bracket, say from 2 to 1, closes only the document's matching bracket; the
    // flags go on collecting.
    if (--m_nUpdate == 0) {
        // Sorting comes first so that flags it raises join this round. The set is cleared before
        // DoNotifyAll, so changes made by observers collect for a new round; as the count is
        // already 0, a bracket opened by an observer ends with its own notification and replaces
        // m_nU.
        UpdateAutoParams();
        m_nU = m_nUpdates;
        m_nUpdates.Clear();
        DoNotifyAll();
    }
}

void TFacility::AddUpdateFlag(int AFlag)
{
    // Numbers outside 0 to 15 are kept out of the facility's own set but still go to the document.
    if (AFlag >= 0 && AFlag <= 15)
        m_nUpdates.Include(static_cast<TFacUFlag>(AFlag));
    if (g_pDbDocBase)
        g_pDbDocBase->AddFacUpdateFlag(AFlag);
}

// The facility records only that employees changed; which detail changed is kept by the document.
void TFacility::AddEmpUpdateFlag(TEmpUFlag AFlag)
{
    AddUpdateFlag(TFacUFlag::facufEmp);
    if (g_pDbDocBase)
        g_pDbDocBase->_SetEmpChanged(AFlag);
}

void TFacility::AddKeyUpdateFlag(TFacKeyUFlag AFlag)
{
    AddUpdateFlag(TFacUFlag::facufFacKey);
    if (g_pDbDocBase)
        g_pDbDocBase->_SetFacKeyChanged(AFlag);
}

// ---- document services ----

TDb* TFacility::OpenDb() const
{
    return DocOpenedDb();
}

// Without an open database AProc runs unprotected. On an exception the transaction is ended as
// failed and the error passed on, but memory that AProc has already changed is not restored.
void TFacility::InTransaction(const std::function<void()>& AProc)
{
    TDb* pDb = OpenDb();
    if (!pDb) {
        AProc();
        return;
    }
    TDbTransactionPtr pTrans = pDb->BeginTransaction();
    try {
        AProc();
    } catch (...) {
        if (pTrans)
            pDb->EndTransaction(pTrans, false);
        throw;
    }
    // Stands outside the try block, so a failing commit does not end the same transaction twice.
    pDb->EndTransaction(pTrans, true);
}

void TFacility::SetResetKeyLinks()
{
    if (g_pDbDocBase)
        g_pDbDocBase->m_fResetKeyLinks = true;
}

QHash<int64_t, TArea*>* TFacility::DocAreaMap()
{
    return g_pDbDocBase ? &g_pDbDocBase->m_oAreaMap : nullptr;
}

// Collapsing counts as a modification only while the setting m_fTablesCollapse is on; otherwise it
// leaves the document's state alone.
void TFacility::CollapseChanged()
{
    if (g_pDbDocBase && g_pAppSettings && g_pAppSettings->m_fTablesCollapse)
        g_pDbDocBase->SetModified(true);
}

// ---- properties ----

bool TFacility::SetProperties(const QString& AName, const QString& ADescription, int32_t AListOrder, bool AOrderChanged)
{
    // A changed order alone is enough to write the row, though AListOrder is not stored in memory
    // here and raises no flag.
    return WriteThrough(
        *this, AName != m_sName || ADescription != m_sDescription || AOrderChanged, OpenDb(),
        [&](TDb& db) { TDbFacRows::SetFacProperties(db, m_nDbRecId, AName, ADescription, AListOrder); },
        [&] {
            if (AName != m_sName) {
                m_sName = AName;
                AddUpdateFlag(TFacUFlag::facufName);
            }
            if (ADescription != m_sDescription) {
                m_sDescription = ADescription;
                AddUpdateFlag(TFacUFlag::facufDescription);
            }
        });
}

// Needs no bracket or database: the page only marks the document modified, and only if the
// settings save hfFacCurrPage.
bool TFacility::SetCurrPageN(uint8_t AValue)
{
    if (AValue == m_nCurrPageN)
        return false;
    m_nCurrPageN = AValue;
    if (g_pDbDocBase && g_pAppSettings && g_pAppSettings->m_nSaveParams.Contains(THistoryFlag::hfFacCurrPage))
        g_pDbDocBase->SetModified(true);
    return true;
}

// ---- sort columns ----

void TFacility::SetSort(int32_t& VField, bool& VResort, int32_t AValue, const char* ATag, TFacUFlag AListFlag)
{
    // VField and VResort must be the sort column and resort flag of the same list. Column 0 means
    // unsorted: it is stored, but the list keeps its present order and no list flag is raised.
    WriteThroughField(
        *this, VField, AValue, OpenDb(),
        [&](TDb& db) { TDbFacRows::SetFacSort(db, m_nDbRecId, QString::fromLatin1(ATag), AValue); },
        [&] {
            if (AValue != 0) {
                AddUpdateFlag(AListFlag);
                VResort = true;
            }
        });
}

void TFacility::SetAreaSort(int32_t AValue)
{
    SetSort(m_nAreaSort, m_fSortAreas, AValue, "area", TFacUFlag::facufAreaList);
}

void TFacility::SetDepSort(int32_t AValue)
{
    SetSort(m_nDepSort, m_fSortDeps, AValue, "dep", TFacUFlag::facufDepList);
}

void TFacility::SetEmpSort(int32_t AValue)
{
    SetSort(m_nEmpSort, m_fSortEmps, AValue, "emp", TFacUFlag::facufEmpList);
}

void TFacility::SetKeySort(int32_t AValue)
{
    SetSort(m_nKeySort, m_fSortKeys, AValue, "card", TFacUFlag::facufKeyList);
}

void TFacility::SetArSort(int32_t AValue)
{
    SetSort(m_nArSort, m_fSortARs, AValue, "ar", TFacUFlag::facufArList);
}

// Each request is cleared before its sort runs, so one raised during sorting stays pending instead
// of being lost. A request for an empty list or for column 0 is dropped.
void TFacility::UpdateAutoParams()
{
    if (m_fSortAreas) {
        m_fSortAreas = false;
        if (!m_oAreas.IsEmpty() && m_nAreaSort != 0)
            SortAreas();
    }
    if (m_fSortDeps) {
        m_fSortDeps = false;
        if (!m_oDeps.IsEmpty() && m_nDepSort != 0)
            SortDeps();
    }
    if (m_fSortEmps) {
        m_fSortEmps = false;
        if (!m_oEmps.IsEmpty() && m_nEmpSort != 0)
            SortEmps();
    }
    if (m_fSortKeys) {
        m_fSortKeys = false;
        if (!m_oKeys.IsEmpty() && m_nKeySort != 0)
            SortKeys();
    }
    if (m_fSortARs) {
        m_fSortARs = false;
        if (!m_oARs.IsEmpty() && m_nArSort != 0)
            SortARs();
    }
}

// Only sets the requests; the sorting waits for the outermost EndUpdate. Lists with column 0 lose
// any request still pending.
void TFacility::RequestSortAll()
{
    m_fSortAreas = m_nAreaSort != 0;
    m_fSortDeps = m_nDepSort != 0;
    m_fSortEmps = m_nEmpSort != 0;
    m_fSortKeys = m_nKeySort != 0;
    m_fSortARs = m_nArSort != 0;
}

// ---- tree-wide flags ----

namespace {
// Selection lives in memory only, so no bracket is opened and no flag raised; observers do not
// hear of it from here.
template <class TNode> void SetAllSelect(const TFacOwnList<TNode>& AList, bool AValue)
{
    TNode::EnumAll(AList, [&](TNode* p) {
        p->SetSelected(AValue);
        return true;
    });
}

template <class TNode> void SetCollapse(TFacility& AFac, const TFacOwnList<TNode>& AList, bool AValue, bool ASelOnly)
{
    if (AList.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(AFac);
    TNode::EnumAll(AList, [&](TNode* p) {
        if (!ASelOnly || p->Selected())
            p->SetCollapseFlag(AValue);
        // Unselected nodes return true as well, because selected ones may lie below or beside
        // them.
        return true;
    });
}

// A selected node inside another selected branch is expanded twice; the second pass changes
// nothing, as SetCollapseFlag returns early on an equal value.
template <class TNode> void ExpandSel(TFacility& AFac, const TFacOwnList<TNode>& AList)
{
    if (AList.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(AFac);
    TNode::EnumAll(AList, [&](TNode* p) {
        if (p->Selected())
            p->ExpandBranch();
        return true;
    });
}
} // namespace

void TFacility::SetAllAreaSelectFlag(bool AValue)
{
    SetAllSelect(m_oAreas, AValue);
}

void TFacility::SetAllDepSelectFlag(bool AValue)
{
    SetAllSelect(m_oDeps, AValue);
}

void TFacility::SetAllArSelectFlag(bool AValue)
{
    SetAllSelect(m_oARs, AValue);
}

void TFacility::SetAllAreaCollapseFlag(bool AValue)
{
    SetCollapse(*this, m_oAreas, AValue, false);
}

void TFacility::SetAllDepCollapseFlag(bool AValue)
{
    SetCollapse(*this, m_oDeps, AValue, false);
}

void TFacility::SetAllArCollapseFlag(bool AValue)
{
    SetCollapse(*this, m_oARs, AValue, false);
}

void TFacility::SetSelAreaCollapseFlag(bool AValue)
{
    SetCollapse(*this, m_oAreas, AValue, true);
}

void TFacility::SetSelDepCollapseFlag(bool AValue)
{
    SetCollapse(*this, m_oDeps, AValue, true);
}

void TFacility::SetSelArCollapseFlag(bool AValue)
{
    SetCollapse(*this, m_oARs, AValue, true);
}

void TFacility::ExpandBranchSelArea()
{
    ExpandSel(*this, m_oAreas);
}

void TFacility::ExpandBranchSelDep()
{
    ExpandSel(*this, m_oDeps);
}

void TFacility::ExpandBranchSelAr()
{
    ExpandSel(*this, m_oARs);
}

// ---- paths ----

namespace {
// Walks the path from the top level; VNode holds the last node found.
template <class TNode> bool FindByPath(const TFacOwnList<TNode>& ATop, const QString& APath, TNode*& VNode)
{
    // For "A\B\C" with C absent the result is false and VNode is B. A path without any names gives
    // true with VNode null, so callers must test the node too.
    VNode = nullptr;
    const TFacOwnList<TNode>* pLevel = &ATop;
    for (const QString& sSeg : APath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const int i = TNode::FindByName(*pLevel, sSeg);
        if (i < 0)
            return false;
        VNode = (*pLevel)[i];
        pLevel = &TNode::ChildrenOf(VNode);
    }
    return true;
}
} // namespace

bool TFacility::FindAreaByPath(const QString& APath, TArea*& VArea) const
{
    return FindByPath(m_oAreas, APath, VArea);
}

bool TFacility::FindAccessRightByPath(const QString& APath, TAccessRight*& VRight) const
{
    return FindByPath(m_oARs, APath, VRight);
}

TDepartment* TFacility::GetDepartmentByPath(const QString& APath, bool ACreate)
{
    // A plain lookup has no depth limit; it simply fails at the first unknown name.
    if (ACreate)
        CheckTreePathDepth(APath);
    TDepartment* pDep = nullptr;
    const TDepList* pLevel = &m_oDeps;
    // With only "Sales" present, "Sales\East" finds Sales and creates East below it. At the first
    // level pDep is still null, so a new department goes to the top. A path without names returns
    // null even when creating.
    for (const QString& sSeg : APath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const int i = TDepartment::FindByName(*pLevel, sSeg);
        if (i >= 0)
            pDep = (*pLevel)[i];
        else if (ACreate)
            pDep = NewDepartment(sSeg, QString(), false, pDep, nullptr, -1);
        else
            return nullptr;
        pLevel = &pDep->m_oDeps;
    }
    return pDep;
}
