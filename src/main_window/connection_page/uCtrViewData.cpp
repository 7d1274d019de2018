/*
 * Builds the rows of the controller table, fills their cells and colours, and writes selection
 * changes back to the document. BuildRows lays out the group tree and then the flat list as
 * records holding bare pointers into the document; FillRowItem turns a record into a cached item,
 * and GetData hands that item to the list. UpdateDraw refreshes only the colours of items already
 * cached. A controller can have a row under a group and another in the flat list, and the two keep
 * separate selection flags. The lookups of a row's group depend on the row order and levels that
 * BuildRows and AddGroupRecs produce.
 */
#include "main_window/connection_page/uCtrViewData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "ui_kit/uKitLook.h"

namespace {

using C = TCtrColumnId;
using S = TCtrIStateFlag;

// The two option sets are declared before the table because the table is initialised from them.
// All three are built once, on the first call.
TMyColumnOptions CtrColumnOptions(int AColId)
{
    using O = TMyColumnOption;
    static const TMyColumnOptions c_nCheckBox = CheckBoxColumnOptions();
    static const TMyColumnOptions c_nModeImage{O::mcoDrawSmallImage, O::mcoOnlyImages};
    static const TViewColumnOptions<C> c_oOptions{{{C::cciQuickEvent, c_nCheckBox},
                                                   {C::cciEventLog, c_nCheckBox},
                                                   {C::cciAutoSyncClock, c_nCheckBox},
                                                   {C::cciAutoConnect, c_nCheckBox},
                                                   {C::cciLockDoor, c_nModeImage},
                                                   {C::cciAlarm, c_nModeImage},
                                                   {C::cciEcPower, c_nModeImage}},
                                                  {O::mcoDrawSmallImage}};
    return c_oOptions.Of(AColId);
}

// A present device gets its own colour. An absent one turns grey only when its presence is known
// and it is not marked as always present; otherwise it keeps the normal window text colour. So a
// device whose presence has not been established yet is not shown as missing.
TColor PresenceColor(bool APresent, bool APresenceKnown, bool AAlwaysPresent)
{
    if (APresent)
        return kPresentTextColor;
    return APresenceKnown && !AAlwaysPresent ? clGrayText : clWindowText;
}

} // namespace

// m_pObj is a void pointer, so m_nType is the only guard of this cast. A record whose type and
// pointer disagree would be read as the wrong class.
TCtrGroup* TCtrViewRec::Group() const
{
    return m_nType == TCtrViewObjType::vdoCtrGroup ? static_cast<TCtrGroup*>(m_pObj) : nullptr;
}

TCtrInfo* TCtrViewRec::Ctr() const
{
    return m_nType == TCtrViewObjType::vdoCtrInfo ? static_cast<TCtrInfo*>(m_pObj) : nullptr;
}

// The order of the tests matters: a member row has both a controller and a member entry, and the
// entry's flag must win. Otherwise selecting a controller in the flat list would also show it as
// selected inside its groups.
bool TCtrViewRec::Selected() const
{
    if (const TCtrGroup* pGroup = Group())
        return pGroup->Selected();
    if (m_pCGCtr)
        return m_pCGCtr->m_nState.Contains(TCGCtrState::cgcsCtrSelected);
    // Ctr() cannot be null here, because a record that is not a group is a controller.
    return Ctr()->CtrSelected();
}

// ---- rows ----------------------------------------------------------------------------------------

void TCtrViewData::AddRec(TVdObjType AType, void* AObj, TCtrGroup::TCGCtr* ACGCtr, int ALevel)
{
    // The record borrows its pointers, so it is good only while the objects and the group's member
    // entries stay where they are. ACGCtr is null for group rows and for the flat list. The level
    // is stored in eight bits, so nesting has to stay within 127.
    TVdRec r;
    r.m_nType = AType;
    r.m_pObj = AObj;
    r.m_pCGCtr = ACGCtr;
    r.m_nLevel = int8_t(ALevel);
    m_aRecs.push_back(r);
}

// Appends to m_aRecs and does not clear it. Group rows must come first, because GetGroup and
// GetParentGroup take the first level 0 controller they meet as a sign that they are in the flat
// list.
void TCtrViewData::BuildRows(const TQuickSearch& ASearch)
{
    // AddGroupRecs reads g_pAppSettings without a test of its own, so this check protects it too.
    if (!g_pDbDoc || !g_pDocDevices || !g_pAppSettings)
        return;
    using F = TCtrFilterFlag;
    const TCtrFilterFlags nFlags = g_pAppSettings->m_nCtrFilterFlags;
    const bool fFilter = nFlags.Contains(F::cffEnabled);
    // With the filter off the groups are always listed; cffGroups has a say only while the filter
    // is on.
    if (!fFilter || nFlags.Contains(F::cffGroups))
        AddGroupRecs(g_pDocDevices->m_oCtrGroups, 0, false, ASearch);
    // An upper bound for the flat part, as the filter and the search can only drop rows.
    m_aRecs.reserve(m_aRecs.size() + g_pDbDoc->m_oCtrs.size());
    for (TCtrInfo* pCtr : g_pDbDoc->m_oCtrs) {
        if (fFilter) {
            if (pCtr->Hidden() && !nFlags.Contains(F::cffHiddenCtrs))
                continue;
            // An absent controller still gets a row if it is marked as always present or is
            // activated.
            if (!nFlags.Contains(F::cffNotPresentCtrs) && !pCtr->AlwaysPresent() && !pCtr->IsPresent() &&
                !pCtr->Activated())
                continue;
            const TCvtInfo* pCvt = pCtr->m_pPort ? pCtr->m_pPort->m_pCvtInfo : nullptr;
            // No port, a port without a converter and a converter of undefined model all count as
            // unknown.
            if (!nFlags.Contains(F::cffUnknownCvt) && (!pCvt || pCvt->m_nModel == TCvtModel::CvtModelUndef))
                continue;
        }
        if (ASearch.IsEmpty() || CtrRowMatchesSearch(*pCtr, ASearch, SearchColId()))
            AddRec(TVdObjType::vdoCtrInfo, pCtr, nullptr, 0);
    }
}

// Walks the tree depth first. For an expanded group the order is the group row, its subgroups with
// all their rows, then its own members. A top group at level 0 thus has subgroups at level 1,
// their members at level 2 and its own members at level 1.
void TCtrViewData::AddGroupRecs(TCtrGroupList& AGroups, int ALevel, bool AHidden, const TQuickSearch& ASearch)
{
    using F = TDevFilterFlag;
    const TDevFilterFlags nDevFlags = g_pAppSettings->m_nDevFilterFlags;
    const bool fDevFilter = nDevFlags.Contains(F::dffEnabled);
    for (auto& pGroup : AGroups) {
        if (!AHidden)
            AddRec(TVdObjType::vdoCtrGroup, pGroup.get(), nullptr, ALevel);
        // Below a collapsed group the recursion still runs, but AHidden stays true all the way
        // down, so it adds no rows.
        AddGroupRecs(pGroup->m_oGroups, ALevel + 1, AHidden || pGroup->Collapsed(), ASearch);
        if (AHidden || pGroup->Collapsed())
            continue;
        // Taken by reference because the address of the entry goes into the record; the address of
        // a copy would dangle after the loop step.
        for (TCtrGroup::TCGCtr& rMember : pGroup->m_oCtrs) {
            const TCtrInfo& rCtr = *rMember.m_pCtrI;
            // Members are checked against m_nDevFilterFlags, whereas the flat list uses
            // m_nCtrFilterFlags. The same controller can therefore be missing in one part and
            // present in the other.
            if (fDevFilter) {
                if (rCtr.Hidden() && !nDevFlags.Contains(F::dffHiddenCtrs))
                    continue;
                if (!nDevFlags.Contains(F::dffNotPresentCtrs) && !rCtr.AlwaysPresent() && !rCtr.IsPresent() &&
                    !rCtr.Activated())
                    continue;
            }
            if (!ASearch.IsEmpty() && !CtrRowMatchesSearch(rCtr, ASearch, SearchColId()))
                continue;
            AddRec(TVdObjType::vdoCtrInfo, rMember.m_pCtrI, &rMember, ALevel + 1);
        }
    }
}

// ---- cells ---------------------------------------------------------------------------------------

TMyColumnOptions TCtrViewData::ColumnOptions(int AColId, int) const
{
    return CtrColumnOptions(AColId);
}

void TCtrViewData::FillRowItem(int ARow, TViewItem& VItem)
{
    // Every field is reset before the first return, so that a missing row or a group row does not
    // show what the item held before.
    VItem.m_pRec = nullptr;
    VItem.m_fNewVersionHighlight = false;
    VItem.m_fBold = false;
    VItem.m_fClockOutOfSync = false;
    VItem.m_nTextColor = clNone;
    VItem.m_nBkColor = clNone;
    VItem.m_nCvtTextColor = clNone;
    VItem.m_nCvtImg = -1;
    VItem.ClearImages();
    // Only a mode column that is off clears its entry, so images of the other columns stay in
    // colour.
    VItem.m_aEnabled.fill(true);
    if (!HasRow(ARow))
        return;
    const TVdRec& rRec = m_aRecs[size_t(ARow)];
    // Points into m_aRecs, so an item must not be used after the vector has changed.
    VItem.m_pRec = &rRec;
    if (const TCtrGroup* pGroup = rRec.Group()) {
        // The image at kGroup is the collapsed group and the next one the expanded group.
        VItem.m_nIconImg = int8_t(ConnImg::kGroup + (pGroup->Collapsed() ? 0 : 1));
        FillGroupCells(*pGroup, VItem);
        return;
    }
    VItem.m_nIconImg = int8_t(ConnImg::kDevType + 2);
    FillRowColors(*rRec.Ctr(), VItem);
    FillCtrCells(*rRec.Ctr(), VItem);
}

void TCtrViewData::FillRowColors(const TCtrInfo& ACtrI, TViewItem& VItem) const
{
    VItem.m_nTextColor = PresenceColor(ACtrI.IsPresent(), ACtrI.HasState(S::ctrisPresentInit), ACtrI.AlwaysPresent());
    VItem.m_fBold = ACtrI.TabOpened();
    const TCvtPortInfo* pPort = ACtrI.m_pPort;
    const TCvtInfo* pCvt = pPort ? pPort->m_pCvtInfo : nullptr;
    // A selection in the device tree marks a controller at any of three levels: the controller
    // itself, its port or its converter.
    const bool fDevSelected = ACtrI.DevSelected() || (pPort && pPort->DevSelected()) || (pCvt && pCvt->DevSelected());
    // The mark is left out while this table is the active one.
    VItem.m_nBkColor = !m_fActiveTable && fDevSelected ? kSelectedBkColor : clNone;
    // Must be reset here as well, since UpdateDraw calls this on items already filled, and a
    // converter that has gone would otherwise leave its colour behind.
    VItem.m_nCvtTextColor = clNone;
    if (pCvt && pCvt->m_nModel != TCvtModel::CvtModelUndef)
        VItem.m_nCvtTextColor =
            PresenceColor(pCvt->IsPresent(), pCvt->HasState(TCvtInfoState::cvisPresentInit), pCvt->AlwaysPresent());
}

// Group rows are skipped, as they keep the clNone colours from FillRowItem. Items filled for a
// missing row have a null m_pRec.
void TCtrViewData::UpdateDraw()
{
    for (TViewItem& rItem : CachedItems())
        if (rItem.m_pRec && rItem.m_pRec->Ctr())
            FillRowColors(*rItem.m_pRec->Ctr(), rItem);
}

void TCtrViewData::GetData(TListItem& AItem)
{
    if (!HasRow(AItem.Index))
        return;
    const TViewItem& rItem = RetrieveItem(AItem.Index);
    // m_pRec is set here, because HasRow was checked first.
    AItem.SetNode(rItem.m_pRec->m_nLevel, -1);
    PutCells(AItem, rItem, [&](int AIndex, int ATag) {
        // ATag is the column id that indexes the item's arrays, while AIndex is the cell position
        // in the list. Cells without an image are left alone.
        if (rItem.m_aImg[size_t(ATag)] >= 0 && !rItem.m_aEnabled[size_t(ATag)])
            AItem.SetCellEnabled(AIndex, false);
    });
}

// ---- groups of rows ------------------------------------------------------------------------------

TCtrGroup* TCtrViewData::GetGroup(int AIdx) const
{
    // The start is clamped to the last row: with 5 rows and AIdx 9 the walk begins at row 4. An
    // empty table starts at -1 and returns null.
    for (int i = std::min(AIdx, int(m_aRecs.size()) - 1); i >= 0; --i) {
        const TVdRec& r = m_aRecs[size_t(i)];
        if (r.Group())
            return r.Group();
        // Tested after the group check, because top groups are at level 0 too. A controller at
        // level 0 belongs to the flat list.
        if (r.m_nLevel == 0)
            return nullptr;
    }
    return nullptr;
}

TCtrGroup* TCtrViewData::GetParentGroup(int AIdx) const
{
    if (!HasRow(AIdx))
        return nullptr;
    const int nLevel = m_aRecs[size_t(AIdx)].m_nLevel;
    if (nLevel == 0)
        return nullptr;
    // The level has to be compared, because subgroups stand between a group and its own members.
    // For the rows G (0), Sub (1), a controller (2) and a controller (1), the last one passes over
    // Sub and finds G.
    for (int i = AIdx - 1; i >= 0; --i) {
        const TVdRec& r = m_aRecs[size_t(i)];
        if (r.m_nLevel == nLevel - 1 && r.Group())
            return r.Group();
        if (r.m_nLevel == 0)
            return nullptr;
    }
    return nullptr;
}

TCtrGroup* TCtrViewData::GetCtrGroup(int AIdx) const
{
    return HasRow(AIdx) ? m_aRecs[size_t(AIdx)].Group() : nullptr;
}

TCtrInfo* TCtrViewData::GetCtrInfo(int AIdx) const
{
    return HasRow(AIdx) ? m_aRecs[size_t(AIdx)].Ctr() : nullptr;
}

// ---- selection, layout, changes -------------------------------------------------------------------

void TCtrViewData::SetRowSelected(int ARow, bool ASelected)
{
    if (!HasRow(ARow))
        return;
    const TVdRec& r = m_aRecs[size_t(ARow)];
    if (r.Group()) {
        r.Group()->SetSelected(ASelected);
        return;
    }
    // A member row changes only its own entry; the controller's flag and the port's count stay as
    // they are.
    if (r.m_pCGCtr) {
        if (ASelected)
            r.m_pCGCtr->m_nState.Include(TCGCtrState::cgcsCtrSelected);
        else
            r.m_pCGCtr->m_nState.Exclude(TCGCtrState::cgcsCtrSelected);
        return;
    }
    // The port's count moves only with a real change of the flag, so a row reported twice
    // cannot make it drift.
    TCtrInfo* pCtr = r.Ctr();
    if (pCtr->CtrSelected() == ASelected)
        return;
    pCtr->SetState(S::ctrisCtrSelected, ASelected);
    if (pCtr->m_pPort)
        pCtr->m_pPort->m_nCtrSelected += ASelected ? 1 : -1;
}

void TCtrViewData::ClearAllSelected()
{
    if (!g_pDbDoc)
        return;
    g_pDbDoc->SetAllCtrGroupAndCtrSelectFlag(false);
    // The flags are cleared in bulk, without passing through SetRowSelected, so the counts of the
    // ports do not follow by themselves. They have to be zeroed below, or the next selection would
    // add to an old count.
    g_pDbDoc->ExcludeAllCtrStateFlag(S::ctrisCtrSelected);
    if (g_pDocDevices)
        for (const auto& pCvt : g_pDocDevices->m_oCvts)
            for (const auto& pPort : pCvt->m_oPorts)
                pPort->m_nCtrSelected = 0;
}

int TCtrViewData::GetSort()
{
    return g_pAppSettings ? g_pAppSettings->m_nCtrSort : 0;
}

// Returns true when a change can affect which rows exist or what a column of the list shows.
bool TCtrViewData::CheckDbChange(TCustomListView* ALV, const TDbDoc::TUpdateInfo& AInfo)
{
    using U = TDbDoc::TDbDocUFlag;
    const auto& f = AInfo.m_nFlags;
    if (f.Contains(U::ddufCtrList) || f.Contains(U::ddufCtrGroup) || f.Contains(U::ddufCtrGroupList))
        return true;
    if (f.Contains(U::ddufCtrInfo)) {
        const TCtrIUFlags c = AInfo.m_nCtrInfo;
        // These four flags count even if no matching column is in the list, because BuildRows
        // filters on the port, presence, activation and hidden state.
        return c.Contains(TCtrIUFlag::ciufPort) || c.Contains(TCtrIUFlag::ciufPresent) ||
               c.Contains(TCtrIUFlag::ciufActivated) || c.Contains(TCtrIUFlag::ciufHidden) ||
               AnyListColumn(ALV, [&](int col) { return TCtrInfo::IsCtrColumnChanged(C(col), c); });
    }
    return false;
}
