// The connection page closing the selected rows of either table (the device work is TConnDevWork's).
#include "main_window/connection_page/ConnectPg.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgRows.h"
#include "main_window/uDevPageLinks.h"
#include "storage/uDbDoc.h"

bool TfmConnectPg::CloseItems(bool AForce)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevCloseItems(AForce) : CtrCloseItems(AForce);
}

// Closes the selected devices in row order and stops at the first one that refuses. Those closed
// before it stay closed, and false tells the caller that the rest were not tried.
bool TfmConnectPg::DevCloseItems(bool AForce)
{
    SetIdleIfCurrent(TTableId::tiDevs);
    // The objects first: closing may rebuild the rows.
    for (const auto& [nType, pInfo] : DevRowObjects(m_oDevVD, SelectedDevRows(m_oDevVD))) {
        bool fOk = true;
        // The object comes without its type, so the row type alone decides the cast and must match
        // the object.
        switch (nType) {
        case TDvdItemType::DvdItemCvt:
            fOk = m_oDevWork.CloseCvt(static_cast<TCvtInfo*>(pInfo), AForce);
            break;
        case TDvdItemType::DvdItemPort:
            fOk = m_oDevWork.ClosePort(static_cast<TCvtPortInfo*>(pInfo), AForce, false);
            break;
        case TDvdItemType::DvdItemCtr:
            fOk = m_oDevWork.CloseCtr(static_cast<TCtrInfo*>(pInfo), AForce);
            break;
        // A row without a device has nothing to close and counts as a success.
        case TDvdItemType::DvdItemUndef:
            break;
        }
        if (!fOk)
            return false;
    }
    return true;
}

// Gathers the controllers before closing anything, leaving out rows without one, and then closes
// only their tabs.
bool TfmConnectPg::CtrCloseItems(bool AForce)
{
    SetIdleIfCurrent(TTableId::tiCtrs);
    std::vector<TCtrInfo*> aCtrs;
    for (int i : SelectedCtrRows(m_oCtrVD))
        if (TCtrInfo* pCtrI = m_oCtrVD.GetRec(i).Ctr())
            aCtrs.push_back(pCtrI);
    for (TCtrInfo* pCtrI : aCtrs) {
        // The tab is looked up again for each controller, because closing one can shift the
        // indices of the others. A controller without a tab counts as closed.
        const int nIdx = Host().FindCtrTab(pCtrI);
        if (nIdx >= 0 && !Host().CloseTab(nIdx, !AForce, true, false))
            return false;
    }
    return true;
}
