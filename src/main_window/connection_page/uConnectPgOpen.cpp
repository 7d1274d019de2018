// The connection page opening the selected rows: converter ports and controller tabs, connecting and
// toggling rows (the device work is TConnDevWork's); controller tabs marked as they open and close.
#include "main_window/connection_page/ConnectPg.h"

#include "devices/uCvtAppCmd.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "main_window/uDevPageLinks.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uTableCtrl.h"

namespace {

// Bit of m_nIdleFlags asking for work at the next idle. It is added with |= so that bits already
// waiting in the field survive.
constexpr uint32_t kIdleOpenSelectInfo = 0x1;

// Marks the controller of a controller tab's page; false for other tabs.
bool MarkCtrTabOpened(TDocTabData* ATab, bool AOpened)
{
    // The tab type is tested before the view is fetched, which also covers a null ATab. The cast
    // gives null when the view does not implement ICtrPageLink, and the tab is then treated like
    // one of another type.
    const auto* pLink = ATab && ATab->m_nType == TDocTabType::DocTabController
                            ? dynamic_cast<const ICtrPageLink*>(ATab->GetView())
                            : nullptr;
    if (pLink == nullptr || pLink->LinkCtrInfo() == nullptr)
        return false;
    pLink->LinkCtrInfo()->SetState(TCtrIStateFlag::ctrisTabOpened, AOpened);
    return true;
}

} // namespace

// The result tells whether a controller row was selected, not whether OpenCtr succeeded: its
// outcome is not looked at. Converter and port rows in a mixed selection are passed over.
bool TfmConnectPg::DevOpenCtr(bool AConnect, bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        if (r.m_nType != TDvdItemType::DvdItemCtr)
            continue;
        fAny = true;
        m_oDevWork.OpenCtr(r.Ctr(), AConnect, AActivateTab, false);
    }
    SetIdleIfCurrent(TTableId::tiDevs);
    return fAny;
}

// Every table other than the device tree is handled as the controller table.
bool TfmConnectPg::OpenItemTab(bool AActivateTab)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevOpenItemTab(AActivateTab) : CtrOpenItemTab(AActivateTab);
}

// Selected port rows are ignored here. A converter counts only when OpenCvt reports true, a
// controller as soon as it is selected.
bool TfmConnectPg::DevOpenItemTab(bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        if (r.m_nType == TDvdItemType::DvdItemCvt) {
            // The call stands left of || on purpose: with fAny first, short-circuiting would leave
            // every converter after the first opened one unopened.
            fAny = m_oDevWork.OpenCvt(r.Cvt(), false, true) || fAny;
        } else if (r.m_nType == TDvdItemType::DvdItemCtr) {
            m_oDevWork.OpenCtr(r.Ctr(), false, AActivateTab, false);
            fAny = true;
        }
    }
    return fAny;
}

// Rows without a controller give a null Ctr() and are skipped, so a selection made only of them
// returns false.
bool TfmConnectPg::CtrOpenItemTab(bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedCtrRows(m_oCtrVD))
        if (TCtrInfo* pCtrI = m_oCtrVD.GetRec(i).Ctr()) {
            m_oDevWork.OpenCtr(pCtrI, false, AActivateTab, false);
            fAny = true;
        }
    return fAny;
}

bool TfmConnectPg::ConnectItem(bool AForce, bool AActivateTab)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevConnectItem(AForce, AActivateTab)
                                              : CtrConnectItem(AForce, AActivateTab);
}

// AForce stands in for presence. Without it an absent port is skipped and does not count, while an
// absent controller still goes to OpenCtr, only with its connect argument false. Converters of
// unknown model, and ports of undefined type, are left alone even when forced.
bool TfmConnectPg::DevConnectItem(bool AForce, bool AActivateTab)
{
    bool fAny = false;
    for (int i : SelectedDevRows(m_oDevVD)) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(i);
        switch (r.m_nType) {
        case TDvdItemType::DvdItemCvt:
            if (r.Cvt()->m_nModel != TCvtModel::CvtModelUndef)
                fAny = m_oDevWork.OpenCvt(r.Cvt(), AForce || r.Cvt()->IsPresent(), false) || fAny;
            break;
        case TDvdItemType::DvdItemPort:
            if (r.Port()->m_nPortType != TPortType::ptPortUndef && (AForce || r.Port()->IsPresent())) {
                m_oDevWork.OpenCvtPort(r.Port(), true, false, true);
                fAny = true;
            }
            break;
        case TDvdItemType::DvdItemCtr:
            // A controller needs a port of a defined type to be opened from here; one without it
            // leaves fAny unchanged.
            if (r.Ctr()->m_pPort && r.Ctr()->m_pPort->m_nPortType != TPortType::ptPortUndef) {
                m_oDevWork.OpenCtr(r.Ctr(), AForce || r.Ctr()->IsPresent(), AActivateTab, false);
                fAny = true;
            }
            break;
        case TDvdItemType::DvdItemUndef:
            break;
        }
    }
    return fAny;
}

// Unlike DevConnectItem, this does not look at the controller's port. The idle request is made
// first, so it is set even when no controller is selected.
bool TfmConnectPg::CtrConnectItem(bool AForce, bool AActivateTab)
{
    SetIdleIfCurrent(TTableId::tiCtrs);
    bool fAny = false;
    for (int i : SelectedCtrRows(m_oCtrVD))
        if (TCtrInfo* pCtrI = m_oCtrVD.GetRec(i).Ctr()) {
            m_oDevWork.OpenCtr(pCtrI, AForce || pCtrI->IsPresent(), AActivateTab, false);
            fAny = true;
        }
    return fAny;
}

// Works on the row AIdx, whatever is selected. An index outside the table, such as -1, returns
// false before GetRec is reached.
bool TfmConnectPg::DevToggleItem(int AIdx, bool AForce)
{
    if (AIdx < 0 || AIdx >= m_oDevVD.GetCount())
        return false;
    const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(AIdx);
    switch (r.m_nType) {
    case TDvdItemType::DvdItemCvt:
        return m_oDevWork.ToggleCvt(r.Cvt(), AForce);
    case TDvdItemType::DvdItemPort:
        return m_oDevWork.TogglePort(r.Port(), AForce);
    case TDvdItemType::DvdItemCtr:
        return m_oDevWork.ToggleCtr(r.Ctr(), AForce, true);
    case TDvdItemType::DvdItemUndef:
        break;
    }
    return false;
}

bool TfmConnectPg::CtrToggleItem(int AIdx, bool AForce)
{
    if (AIdx < 0 || AIdx >= m_oCtrVD.GetCount())
        return false;
    TCtrInfo* pCtrI = m_oCtrVD.GetRec(AIdx).Ctr();
    return pCtrI != nullptr && m_oDevWork.ToggleCtr(pCtrI, AForce, true);
}

// A controller can be shown in both tables, so both are redrawn once its mark changes. The idle
// request is made for every kind of tab.
void TfmConnectPg::DocTabOpened(TDocTabData* ATab)
{
    if (MarkCtrTabOpened(ATab, true)) {
        m_pLvDevices->viewport()->update();
        RedrawCtrTable();
    }
    m_nIdleFlags |= kIdleOpenSelectInfo;
}

// This has to run while the tab still has its view, because MarkCtrTabOpened reaches the
// controller through it.
void TfmConnectPg::DocTabPreClose(TDocTabData* ATab)
{
    if (MarkCtrTabOpened(ATab, false)) {
        m_pLvDevices->viewport()->update();
        RedrawCtrTable();
        m_oDevWork.PostCheckEnableScanCtrs();
    }
    m_nIdleFlags |= kIdleOpenSelectInfo;
}

// A request for the table that is not current is dropped, as the selection summary follows the
// current one.
void TfmConnectPg::SetIdleIfCurrent(TTableId ATableId)
{
    if (m_nCurrTableId == ATableId)
        m_nIdleFlags |= kIdleOpenSelectInfo;
}
