/*
 * Turns the document's tree of converters, ports and controllers into a flat list of records, and
 * serves that list to the device list view. BuildRows appends a parent's record before those of
 * its children and counts the children in m_nSubItems. RowsBuilt needs that finished order,
 * because it works out the tree lines from neighbouring rows. GetData then fetches the cached item
 * that FillRowItem prepared and copies its node, lines and cells to the list. Records hold plain
 * pointers into the model, so CheckDbChange reports true for list changes, and the Find methods
 * compare addresses.
 */
#include "main_window/connection_page/uDevViewData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

#include <stdexcept>

namespace {

using D = TDevColumnId;
using TLK = TTreeLineKind;

TMyColumnOptions DevColumnOptions(int AColId)
{
    using O = TMyColumnOption;
    // Declared before the table because the table's initialiser reads it. Both statics are built
    // on the first call and reused afterwards.
    static const TMyColumnOptions c_nCheckBox = CheckBoxColumnOptions();
    static const TViewColumnOptions<D> c_oOptions{{{D::dciAutoConnect, c_nCheckBox},
                                                   {D::dciAlwaysPresent, c_nCheckBox},
                                                   {D::dciHidden, c_nCheckBox},
                                                   {D::dciStatus, {O::mcoDrawSmallImage}},
                                                   {D::dciDescription, {O::mcoDrawSmallImage}}},
                                                  {O::mcoDrawStateImage, O::mcoDrawSmallImage}};
    return c_oOptions.Of(AColId);
}

} // namespace

TCvtInfo* TDevViewData::TDvdRec::Cvt() const
{
    // m_pInfo is a void pointer, so the row type is the only evidence of what it points to. The
    // cast is valid because BuildRows stores a TCvtInfo pointer exactly when it passes DvdItemCvt;
    // a new row type must keep that pairing.
    return m_nType == TDvdItemType::DvdItemCvt ? static_cast<TCvtInfo*>(m_pInfo) : nullptr;
}

TCvtPortInfo* TDevViewData::TDvdRec::Port() const
{
    return m_nType == TDvdItemType::DvdItemPort ? static_cast<TCvtPortInfo*>(m_pInfo) : nullptr;
}

TCtrInfo* TDevViewData::TDvdRec::Ctr() const
{
    return m_nType == TDvdItemType::DvdItemCtr ? static_cast<TCtrInfo*>(m_pInfo) : nullptr;
}

bool TDevViewData::TDvdRec::Selected() const
{
    // Each case calls the accessor that matches its type, so the result is not null there. A row
    // of undefined type counts as not selected.
    switch (m_nType) {
    case TDvdItemType::DvdItemCvt:
        return Cvt()->DevSelected();
    case TDvdItemType::DvdItemPort:
        return Port()->DevSelected();
    case TDvdItemType::DvdItemCtr:
        return Ctr()->DevSelected();
    case TDvdItemType::DvdItemUndef:
        break;
    }
    return false;
}

void TDevViewData::TDvdRec::SetTreeLine(int APos, TTreeLineKind AKind)
{
    // Clears the three bits of the position before writing the new kind, so a position can be set
    // again. Position 2 gives a shift of 6 and touches bits 6 to 8 only. The 16-bit field holds
    // positions 0 to 4, and a kind must fit in 0 to 7 or it would spill into the next position.
    const int nShift = 3 * APos;
    m_nTreeLines = uint16_t((m_nTreeLines & ~(7u << nShift)) | (uint32_t(AKind) << nShift));
}

// ---- rows ----------------------------------------------------------------------------------------

int TDevViewData::AddRec(TDvdItemType AType, void* AInfo, int AInfoIdx, int ALevel)
{
    // Growing may move the records, so callers keep the returned index and not a reference across
    // calls.
    if (m_aRecs.size() == m_aRecs.capacity())
        m_aRecs.reserve(m_aRecs.size() + 16);
    TDvdRec r;
    r.m_nType = AType;
    r.m_pInfo = AInfo;
    r.m_nInfoIdx = AInfoIdx;
    r.m_nLevel = int8_t(ALevel);
    m_aRecs.push_back(r);
    return int(m_aRecs.size()) - 1;
}

// Walks converters, ports and controllers once, applying filter, search and collapsed state
// together. It only appends, so rows already in m_aRecs would stay in front of the new ones.
// Without a document or settings it adds nothing.
void TDevViewData::BuildRows(const TQuickSearch& ASearch)
{
    if (!g_pDocDevices || !g_pAppSettings)
        return;
    using F = TDevFilterFlag;
    const TDevFilterFlags nFlags = g_pAppSettings->m_nDevFilterFlags;
    const bool fFilter = nFlags.Contains(F::dffEnabled);
    const bool fSearch = !ASearch.IsEmpty();
    const TCvtList& aCvts = g_pDocDevices->m_oCvts;
    m_aRecs.reserve(aCvts.size());
    for (size_t i = 0; i < aCvts.size(); ++i) {
        TCvtInfo& rCvt = *aCvts[i];
        // A converter without ports gets no row, even with the filter off.
        if (rCvt.PortCount() == 0)
            continue;
        const bool fDefined = rCvt.m_nModel != TCvtModel::CvtModelUndef;
        if (fFilter) {
            if (rCvt.Hidden() && !nFlags.Contains(F::dffHiddenCvts))
                continue;
            // A defined converter that is absent still passes if it is marked always present or is
            // activated.
            if (fDefined && !nFlags.Contains(F::dffNotPresentCvts) && !rCvt.AlwaysPresent() && !rCvt.IsPresent() &&
                !rCvt.Activated())
                continue;
            if (!fDefined && !nFlags.Contains(F::dffUnknownCvt))
                continue;
        }
        // The row goes in before the search has decided about it, because a match further down
        // must keep its converter visible. The index is kept to count children and to drop the row
        // later.
        const int nCvtRow = AddRec(TDvdItemType::DvdItemCvt, &rCvt, int(i), 0);
        const bool fCvtRemovable = fSearch && !CvtMatchesSearch(rCvt, ASearch, SearchColId());
        bool fShowPorts = true;
        // A defined converter with a single port gets no row for a port of defined type; its
        // controllers hang directly below the converter. With several ports, the filter flag for
        // the converter's mode decides.
        if (fDefined)
            fShowPorts = rCvt.PortCount() > 1 &&
                         (!fFilter || nFlags.Contains(rCvt.UseNormalMode() ? F::dffNormPorts : F::dffAdvPorts));
        const bool fCvtCollapsed = rCvt.DevCollapsed();
        for (int j = 0; j < rCvt.PortCount(); ++j) {
            TCvtPortInfo& rPort = *rCvt.m_oPorts[size_t(j)];
            const bool fPortDefined = rPort.m_nPortType != TPortType::ptPortUndef;
            // A port of undefined type is shown whatever the filter says.
            const bool fPortVisible =
                !fPortDefined || (fShowPorts && (!fFilter || nFlags.Contains(F::dffNotPresentPorts) ||
                                                 rPort.AlwaysPresent() || rPort.IsPresent() || rPort.Activated()));
            int nParent = nCvtRow;
            bool fParentCollapsed = fCvtCollapsed;
            int nPortRow = -1;
            bool fPortRemovable = false;
            if (fPortVisible) {
                const bool fMatch = !fSearch || PortMatchesSearch(rPort, ASearch, SearchColId());
                // Counted even when the converter is collapsed, so that it keeps its expand button
                // and survives the search. Under a collapsed converter the controllers are counted
                // on it too: with no filter or search, 2 ports of 3 controllers each give 8, while
                // the same converter opened counts 2.
                if (fMatch)
                    ++m_aRecs[size_t(nCvtRow)].m_nSubItems;
                if (!fCvtCollapsed) {
                    nPortRow = AddRec(TDvdItemType::DvdItemPort, &rPort, j, 1);
                    fPortRemovable = !fMatch;
                    nParent = nPortRow;
                    fParentCollapsed = rPort.DevCollapsed();
                }
            }
            const int nCtrLevel = fShowPorts && fPortVisible ? 2 : 1;
            for (int k = 0; k < rPort.CtrCount(); ++k) {
                TCtrInfo& rCtr = *rPort.m_oCtrs[size_t(k)];
                // Controllers on a port of undefined type skip the filter, but not the search
                // below.
                if (fPortDefined && fFilter) {
                    const bool fShown = nFlags.Contains(F::dffNotPresentCtrs) || rCtr.AlwaysPresent() ||
                                        rCtr.IsPresent() || rCtr.Activated();
                    if (!fShown || (rCtr.Hidden() && !nFlags.Contains(F::dffHiddenCtrs)))
                        continue;
                }
                if (fSearch && !CtrMatchesSearch(rCtr, ASearch, SearchColId()))
                    continue;
                // Counting comes before the collapsed test, so a match inside a collapsed parent
                // still keeps that parent's row.
                ++m_aRecs[size_t(nParent)].m_nSubItems;
                if (!fParentCollapsed)
                    AddRec(TDvdItemType::DvdItemCtr, &rCtr, k, nCtrLevel);
            }
            // A port that fails the search stays only if one of its controllers was counted, and
            // is then added to the converter's count, which was skipped above. With a count of 0
            // no controller row was added after it, so the port is the last row and cutting the
            // list there removes nothing else.
            if (fPortRemovable) {
                if (m_aRecs[size_t(nPortRow)].m_nSubItems == 0)
                    m_aRecs.resize(size_t(nPortRow));
                else
                    ++m_aRecs[size_t(nCvtRow)].m_nSubItems;
            }
        }
        // The same reasoning holds here: every port or controller row kept below the converter has
        // raised a count, so at 0 the converter's row is the last one.
        if (fCvtRemovable && m_aRecs[size_t(nCvtRow)].m_nSubItems == 0)
            m_aRecs.resize(size_t(nCvtRow));
    }
}

void TDevViewData::RowsBuilt()
{
    int nCvtCount = 0;
    for (const TDvdRec& r : m_aRecs)
        nCvtCount += r.m_nType == TDvdItemType::DvdItemCvt;
    // Walking backwards tells for each row whether another port row of its converter follows.
    std::vector<bool> aPortAfter(m_aRecs.size());
    bool fPortAfter = false;
    // The value is stored before the row's own type is looked at, so a port does not count itself.
    // Rows converter, port, controller, port give true, true, true, false. The reset at a
    // converter keeps its ports from affecting the converter before it.
    for (size_t i = m_aRecs.size(); i-- > 0;) {
        aPortAfter[i] = fPortAfter;
        if (m_aRecs[i].m_nType == TDvdItemType::DvdItemCvt)
            fPortAfter = false;
        else if (m_aRecs[i].m_nType == TDvdItemType::DvdItemPort)
            fPortAfter = true;
    }
    int nCvt = -1;
    for (size_t i = 0; i < m_aRecs.size(); ++i) {
        TDvdRec& r = m_aRecs[i];
        // SetTreeLine replaces one position only, so old lines must be wiped first.
        r.m_nTreeLines = 0;
        const TDvdRec* pNext = i + 1 < m_aRecs.size() ? &m_aRecs[i + 1] : nullptr;
        const bool fNextCtr = pNext && pNext->m_nType == TDvdItemType::DvdItemCtr;
        if (r.m_nType == TDvdItemType::DvdItemCvt) {
            ++nCvt;
            TLK k = TLK::tlkMid;
            if (nCvtCount == 1)
                k = TLK::tlkSingle;
            else if (nCvt == 0)
                k = TLK::tlkFirst;
            else if (nCvt == nCvtCount - 1)
                k = TLK::tlkLast;
            r.SetTreeLine(0, k);
            // The connector to the children depends on the next row, so a collapsed converter gets
            // none.
            if (pNext && pNext->m_nType != TDvdItemType::DvdItemCvt)
                r.SetTreeLine(1, TLK::tlkChild);
            continue;
        }
        // nCvt is still the index of the converter that owns this row, since children follow their
        // converter directly.
        const bool fMoreCvts = nCvt < nCvtCount - 1;
        r.SetTreeLine(0, fMoreCvts ? TLK::tlkHorz : TLK::tlkNoLine);
        if (r.m_nType == TDvdItemType::DvdItemPort) {
            r.SetTreeLine(1, aPortAfter[i] ? TLK::tlkMid : TLK::tlkLast);
            if (fNextCtr)
                r.SetTreeLine(2, TLK::tlkChild);
        } else if (r.m_nLevel == 2) {
            r.SetTreeLine(1, aPortAfter[i] ? TLK::tlkHorz : TLK::tlkNoLine);
            r.SetTreeLine(2, fNextCtr ? TLK::tlkMid : TLK::tlkLast);
        } else {
            // A controller at level 1 has no port level to draw, so position 1 carries its own
            // line.
            r.SetTreeLine(1, fNextCtr ? TLK::tlkMid : TLK::tlkLast);
        }
    }
}

// ---- cells ---------------------------------------------------------------------------------------

TMyColumnOptions TDevViewData::ColumnOptions(int AColId, int) const
{
    return DevColumnOptions(AColId);
}

void TDevViewData::FillRowItem(int ARow, TViewItem& VItem)
{
    // Resets the item first, so a row outside the list ends with a null m_pRec and no expand
    // image.
    VItem.ClearImages();
    VItem.m_aText[size_t(D::dciStatus)].clear();
    VItem.m_nExpColImg = -1;
    VItem.m_pRec = nullptr;
    if (!HasRow(ARow))
        return;
    TDvdRec& rRec = m_aRecs[size_t(ARow)];
    // Points into m_aRecs, so the item must not outlive a rebuild of the rows.
    VItem.m_pRec = &rRec;
    switch (rRec.m_nType) {
    case TDvdItemType::DvdItemCvt:
        FillCvtItem(*rRec.Cvt(), VItem, rRec);
        break;
    case TDvdItemType::DvdItemPort:
        FillPortItem(*rRec.Port(), VItem);
        break;
    case TDvdItemType::DvdItemCtr:
        FillCtrItem(*rRec.Ctr(), VItem, rRec);
        break;
    case TDvdItemType::DvdItemUndef:
        break;
    }
    if (rRec.m_nType != TDvdItemType::DvdItemCtr && rRec.m_nSubItems > 0) {
        // Cvt() is null for a port row, which leads to the port's own flag. Image 0 means
        // collapsed, 1 open, and -1 no button.
        const bool fCollapsed = rRec.Cvt() ? rRec.Cvt()->DevCollapsed() : rRec.Port()->DevCollapsed();
        VItem.m_nExpColImg = fCollapsed ? 0 : 1;
    }
}

void TDevViewData::GetData(TListItem& AItem)
{
    if (!HasRow(AItem.Index))
        return;
    const TViewItem& rItem = RetrieveItem(AItem.Index);
    const TDvdRec& rRec = *rItem.m_pRec;
    AItem.SetNode(rRec.m_nLevel, rItem.m_nExpColImg);
    // Goes one position past the row's level to include the connector to its children: a converter
    // at level 0 sends positions 0 and 1.
    for (int p = 0; p <= rRec.m_nLevel + 1; ++p)
        AItem.SetTreeLine(p, rRec.TreeLine(p));
    PutCells(AItem, rItem, [](int, int) {});
}

// ---- selection, layout, changes -------------------------------------------------------------------

void TDevViewData::SetRowSelected(int ARow, bool ASelected)
{
    if (!HasRow(ARow))
        return;
    const TDvdRec& r = m_aRecs[size_t(ARow)];
    switch (r.m_nType) {
    case TDvdItemType::DvdItemCvt:
        r.Cvt()->SetDevSelected(ASelected);
        break;
    case TDvdItemType::DvdItemPort:
        r.Port()->SetDevSelected(ASelected);
        break;
    case TDvdItemType::DvdItemCtr:
        r.Ctr()->SetState(TCtrIStateFlag::ctrisDevSelected, ASelected);
        break;
    case TDvdItemType::DvdItemUndef:
        break;
    }
}

void TDevViewData::ClearAllSelected()
{
    if (!g_pDocDevices)
        return;
    // Passes the document's whole converter list and not the rows, so objects without a row
    // because of filter, search or collapsing are covered too.
    ModifyCvtListStates(g_pDocDevices->m_oCvts, {}, {TCvtInfoState::cvisDevSelected}, {},
                        {TPortInfoState::pisDevSelected}, {}, {TCtrIStateFlag::ctrisDevSelected});
}

int TDevViewData::GetSort()
{
    return g_pAppSettings ? g_pAppSettings->m_nDevSort : 0;
}

bool TDevViewData::CheckDbChange(TCustomListView* ALV, const TDbDoc::TUpdateInfo& AInfo)
{
    using U = TDbDoc::TDbDocUFlag;
    const auto& f = AInfo.m_nFlags;
    if (f.Contains(U::ddufCvtList))
        return true;
    if (f.Contains(U::ddufCvtInfo)) {
        const TCvtIUFlags c = AInfo.m_nCvtInfo;
        // These flags feed the decisions in BuildRows, so they force a rebuild even when no column
        // shows them. Other changes matter only if a column of the list displays them.
        if (c.Contains(TCvtIUFlag::cviufPresent) || c.Contains(TCvtIUFlag::cviufActivated) ||
            c.Contains(TCvtIUFlag::cviufPortList) || c.Contains(TCvtIUFlag::cviufDevCollapsed) ||
            c.Contains(TCvtIUFlag::cviufHidden) ||
            AnyListColumn(ALV, [&](int col) { return TCvtInfo::IsDevColumnChanged(D(col), c); }))
            return true;
    }
    if (f.Contains(U::ddufPortInfo)) {
        const TPortIUFlags p = AInfo.m_nPortInfo;
        if (p.Contains(TPortIUFlag::piufPresent) || p.Contains(TPortIUFlag::piufActivated) ||
            p.Contains(TPortIUFlag::piufCtrList) || p.Contains(TPortIUFlag::piufDevCollapsed) ||
            AnyListColumn(ALV, [&](int col) { return TCvtPortInfo::IsDevColumnChanged(D(col), p); }))
            return true;
    }
    if (f.Contains(U::ddufCtrInfo)) {
        const TCtrIUFlags c = AInfo.m_nCtrInfo;
        if (c.Contains(TCtrIUFlag::ciufPort) || c.Contains(TCtrIUFlag::ciufPresent) ||
            c.Contains(TCtrIUFlag::ciufActivated) || c.Contains(TCtrIUFlag::ciufHidden) ||
            AnyListColumn(ALV, [&](int col) { return TCtrInfo::IsDevColumnChanged(D(col), c); }))
            return true;
    }
    return false;
}

int TDevViewData::FindCvt(const TCvtInfo* ACvtI) const
{
    // Compares addresses. Rows never store a null pointer, so a null argument gives -1.
    for (size_t i = 0; i < m_aRecs.size(); ++i)
        if (m_aRecs[i].m_nType == TDvdItemType::DvdItemCvt && m_aRecs[i].m_pInfo == ACvtI)
            return int(i);
    return -1;
}

int TDevViewData::FindPort(const TCvtPortInfo* APortI) const
{
    for (size_t i = 0; i < m_aRecs.size(); ++i)
        if (m_aRecs[i].m_nType == TDvdItemType::DvdItemPort && m_aRecs[i].m_pInfo == APortI)
            return int(i);
    return -1;
}

int TDevViewData::FindObject(const TCvtInfo* ACvtI, const TCvtPortInfo* APortI) const
{
    const int r = FindCvt(ACvtI);
    if (!APortI || r == -1)
        return r;
    // A converter's rows are contiguous, so the scan starts just below it and stops at the next
    // converter.
    for (size_t i = size_t(r) + 1; i < m_aRecs.size(); ++i) {
        if (m_aRecs[i].m_nType == TDvdItemType::DvdItemCvt)
            break;
        if (m_aRecs[i].m_nType == TDvdItemType::DvdItemPort && m_aRecs[i].m_pInfo == APortI)
            return int(i);
    }
    return r;
}
