// The controller-scan parameters (device types and method) of the converters selected in the device
// tree.

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <functional>

namespace {

// Gives the converter of every selected device-tree row (the row's, its port's, its controller's
// port's) new scan parameters; converters of unknown model are passed over. True when one changed.
bool SetSelectedCvtsScanParams(const TDevViewData& AData,
                               const std::function<bool(TCvtInfo&)>& ASet)
{
    bool fChanged = false;
    TDocUpdateGuard upd;
    const int n = const_cast<TDevViewData&>(AData).GetCount();
    for (int i = 0; i < n; ++i) {
        const TDevViewData::TDvdRec& r = AData.GetRec(i);
        TCtrInfo* pCtr = r.Ctr();
        TCvtPortInfo* pPort = pCtr ? pCtr->m_pPort : r.Port();
        TCvtInfo* pCvt = pPort ? pPort->m_pCvtInfo : r.Cvt();
        const bool fSelected = r.Cvt() ? r.Cvt()->DevSelected() : r.Port() ? r.Port()->DevSelected()
                                                                            : pCtr && pCtr->DevSelected();
        if (fSelected && pCvt && pCvt->m_nModel != TCvtModel::CvtModelUndef)
            fChanged |= ASet(*pCvt);
    }
    return fChanged;
}

} // namespace

void TfmConnectPg::SetCtrsScanTypes(TCvtScanDevices Value)
{
    // The observers hear of it at the next closed settings update.
    if (SetSelectedCvtsScanParams(m_oDevVD, [Value](TCvtInfo& c) { return c.SetScanParams(Value, c.m_nCtrScanMethod); }))
        g_pAppSettings->AddUpdateFlag(TAppSetUFlag::asufCtrSearch);
}

void TfmConnectPg::SetCtrScanMethod(TCtrScanMethod Value)
{
    if (SetSelectedCvtsScanParams(m_oDevVD, [Value](TCvtInfo& c) { return c.SetScanParams(c.m_nCtrsScanTypes, Value); })) {
        g_pAppSettings->BeginUpdate();
        g_pAppSettings->AddUpdateFlag(TAppSetUFlag::asufCtrSearch);
        g_pAppSettings->EndUpdate();
    }
}
