/*
 * Condenses the selected rows of the device tree or the controller table into one TConnSelInfo,
 * and computes the layout of the caption strip and splitter. DevSelectInfo and CtrSelectInfo feed
 * each selected row to a TSelInfoBuilder, whose Finish then removes values that have no matching
 * command. A command is offered as soon as one row allows it, whereas a check mark needs every
 * controller that takes the command to agree. The geometry functions are independent of the
 * selection, but CapBtnHitTest and CapBtnRect must keep the same offsets.
 */
#include "main_window/connection_page/uConnectPgSelInfo.h"

#include "foundation/uFileUtils.h"
#include "main_window/connection_page/uConnectPgGroups.h"
#include "main_window/connection_page/uCtrViewData.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

#include <algorithm>

namespace {

using F = TPropFlag;

// Gathers one selection: call an Add method for each row, then Finish once. Rows may come in any
// order, since command flags are only ever added and check marks only ever removed.
class TSelInfoBuilder
{
public:
    TSelInfoBuilder()
    {
        // Both check marks start set, and the first controller that does not fit removes them for
        // good. Finish drops them when no controller offered the command.
        m_r.m_nSelItemFlags = TPropFlags{F::pfLockDoorChecked, F::pfCtrEvacChecked};
        m_r.m_nCtrsScanTypes = {};
    }

    // Keeps the scan parameters shared by all converters of known model. A differing value resets
    // the field, and it stays reset: methods X, Y, X give ctrsmAuto at Y, and the last X then
    // differs from ctrsmAuto and sets it again.
    void MergeScan(const TCvtInfo* ACvt)
    {
        if (!ACvt || ACvt->m_nModel == TCvtModel::CvtModelUndef)
            return;
        // A separate flag is needed because the initial values are also valid settings and cannot
        // show that no converter has been seen yet.
        if (!m_fScanInit) {
            m_r.m_nCtrsScanTypes = ACvt->m_nCtrsScanTypes;
            m_r.m_nCtrScanMethod = ACvt->m_nCtrScanMethod;
            m_fScanInit = true;
            return;
        }
        if (m_r.m_nCtrsScanTypes != ACvt->m_nCtrsScanTypes)
            m_r.m_nCtrsScanTypes = {};
        if (m_r.m_nCtrScanMethod != ACvt->m_nCtrScanMethod)
            m_r.m_nCtrScanMethod = TCtrScanMethod::ctrsmAuto;
    }

    // Rebooting needs an authorisation key other than -1 and a current port of server or client
    // type.
    static bool CvtCanReboot(const TCvtInfo& ACvt)
    {
        const TCvtPortInfo* pPort = ACvt.CurrentPort();
        return ACvt.m_nAuthKey != -1 && pPort &&
               (pPort->m_nPortType == TPortType::ptServer || pPort->m_nPortType == TPortType::ptClient);
    }

    // A converter without a current port offers no commands here, but still counts for the item
    // types, the "Change..." action and the scan parameters.
    void AddCvt(const TCvtInfo& ACvt)
    {
        if (ACvt.CurrentPort()) {
            Add(F::pfCvtSetFW);
            // A version of 0 on either side, or an unknown firmware type, rules out the upgrade;
            // otherwise the installed version must compare lower than the new one.
            if (ACvt.m_nFwType != TCvtFwType::cvtfwUnknown && ACvt.m_nFwVersion != 0 && ACvt.m_nNewFwVersion != 0 &&
                CompareVersions(ACvt.m_nFwVersion, ACvt.m_nNewFwVersion) < 0)
                Add(F::pfCvtUpgradeFW);
            if (ACvt.Activated()) {
                Add(F::pfDisconnect);
                Add(F::pfCloseTab);
            } else {
                Add(F::pfConnect);
            }
            if (CvtCanReboot(ACvt))
                Add(F::pfCvtReboot);
        }
        m_r.m_nSelItemTypes.Include(TDvdItemType::DvdItemCvt);
        m_r.m_fChangeDevice = true;
        MergeScan(&ACvt);
    }

    void AddPort(const TCvtPortInfo& APort)
    {
        if (APort.m_nPortType != TPortType::ptPortUndef) {
            // An inactive port can be connected only if it has a converter record that either uses
            // normal mode or has this very port as its current one.
            const TCvtInfo* pCvt = APort.m_pCvtInfo;
            if (APort.Activated()) {
                Add(F::pfDisconnect);
                Add(F::pfCloseTab);
            } else if (pCvt && (pCvt->UseNormalMode() || pCvt->CurrentPort() == &APort)) {
                Add(F::pfConnect);
            }
        }
        m_r.m_nSelItemTypes.Include(TDvdItemType::DvdItemPort);
        MergeScan(APort.m_pCvtInfo);
    }

    void AddCtr(const TCtrInfo& ACtr)
    {
        const TCvtPortInfo* pPort = ACtr.m_pPort;
        if (pPort && pPort->m_nPortType != TPortType::ptPortUndef)
            Add(F::pfConnect);
        if (ACtr.TabOpened()) {
            Add(F::pfDisconnect);
            Add(F::pfCloseTab);
        } else {
            Add(F::pfOpenTab);
        }
        // Commands need an active port and a controller that is present or set as always present.
        if (pPort && pPort->Activated() && (ACtr.IsPresent() || ACtr.AlwaysPresent()))
            AddCtrCommands(ACtr);
        m_r.m_nSelItemTypes.Include(TDvdItemType::DvdItemCtr);
        m_r.m_fChangeDevice = true;
        MergeScan(pPort ? pPort->m_pCvtInfo : nullptr);
    }

    // Must run after the last row. Without it an empty selection, or one of converters only, would
    // keep the check marks set by the constructor.
    TConnSelInfo Finish()
    {
        if (!Has(F::pfCtrCmd))
            m_r.m_nSelItemFlags.Exclude(F::pfLockDoorChecked);
        if (!Has(F::pfCtrEvacCmd))
            m_r.m_nSelItemFlags.Exclude(F::pfCtrEvacChecked);
        if (!Has(F::pfCtrModeCmd))
            m_r.m_nCtrMode = TCtrMode::cmInactive;
        return m_r;
    }

    TConnSelInfo m_r;

private:
    void Add(F AFlag) { m_r.m_nSelItemFlags.Include(AFlag); }
    bool Has(F AFlag) const { return m_r.m_nSelItemFlags.Contains(AFlag); }

    void AddCtrCommands(const TCtrInfo& ACtr)
    {
        using S = TCtrIStateFlag;
        Add(F::pfCtrCmd);
        // One controller whose lock state is unknown or off is enough to clear the check mark for
        // the whole selection.
        if (!(ACtr.HasState(S::ctrisLockDoorValid) && ACtr.HasState(S::ctrisLockDoor)))
            m_r.m_nSelItemFlags.Exclude(F::pfLockDoorChecked);
        const TCtrFlags c = ACtr.CtrFlags();
        if (c.Contains(TCtrFlag::ctrfElectro))
            Add(F::pfCtrEcCmd);
        if (c.Contains(TCtrFlag::ctrfModes)) {
            // The flag doubles as a sign that an earlier controller supplied the mode, so it must
            // be tested before it is added below. Two controllers with different modes give
            // cmInactive.
            if (!Has(F::pfCtrModeCmd))
                m_r.m_nCtrMode = ACtr.m_nCtrMode;
            else if (m_r.m_nCtrMode != ACtr.m_nCtrMode)
                m_r.m_nCtrMode = TCtrMode::cmInactive;
            Add(F::pfCtrModeCmd);
        }
        if (c.Contains(TCtrFlag::ctrfOldEmergOpen) || c.Contains(TCtrFlag::ctrfExtAsk)) {
            Add(F::pfCtrEvacCmd);
            // Either the older emergency opening or the fire mode keeps the check mark; a
            // controller with neither removes it.
            if (!ACtr.HasState(S::ctrisOldEmergOpen) && !ACtr.HasState(S::ctrisFireMode))
                m_r.m_nSelItemFlags.Exclude(F::pfCtrEvacChecked);
        }
        if (c.Contains(TCtrFlag::ctrfExtAsk))
            Add(F::pfCtrSecurityCmd);
        if (ACtr.m_nSn >= 0) {
            Add(F::pfCtrSetFW);
            if (ACtr.m_nFwType != TCtrFwType::ctrfwUnknown && ACtr.m_nFwVersion != 0 && ACtr.m_nNewFwVersion != 0 &&
                CompareVersions(ACtr.m_nFwVersion, ACtr.m_nNewFwVersion) < 0)
                Add(F::pfCtrUpgradeFW);
        }
        if (!ACtr.TabOpened())
            Add(F::pfConnect);
    }

    bool m_fScanInit = false;
};

} // namespace

TConnSelInfo DevSelectInfo(const TDevViewData& AData)
{
    TSelInfoBuilder b;
    const int n = const_cast<TDevViewData&>(AData).GetCount();
    int nSelected = 0;
    const TCvtInfo* pOnlyCvt = nullptr;
    for (int i = 0; i < n; ++i) {
        if (!DevRowSelected(AData, i))
            continue;
        ++nSelected;
        const TDevViewData::TDvdRec& r = AData.GetRec(i);
        if (const TCvtInfo* pCvt = r.Cvt()) {
            pOnlyCvt = pCvt;
            b.AddCvt(*pCvt);
        } else if (const TCvtPortInfo* pPort = r.Port()) {
            b.AddPort(*pPort);
        } else if (const TCtrInfo* pCtr = r.Ctr()) {
            b.AddCtr(*pCtr);
        }
    }
    // pOnlyCvt is the last converter met, so only a count of 1 proves that it is the whole
    // selection. Opening a converter's tab is offered for a single row only.
    if (nSelected == 1 && pOnlyCvt) {
        b.m_r.m_nSelItemFlags.Include(TPropFlag::pfOpenTab);
        if (TSelInfoBuilder::CvtCanReboot(*pOnlyCvt))
            b.m_r.m_nSelItemFlags.Include(TPropFlag::pfCvtReboot);
    }
    b.m_r.m_fAnySelected = nSelected > 0;
    return b.Finish();
}

TConnSelInfo CtrSelectInfo(const TCtrViewData& AData)
{
    TSelInfoBuilder b;
    const int n = const_cast<TCtrViewData&>(AData).GetCount();
    for (int i = 0; i < n; ++i) {
        if (!CtrRowSelected(AData, i))
            continue;
        b.m_r.m_fAnySelected = true;
        if (const TCtrInfo* pCtr = AData.GetRec(i).Ctr())
            b.AddCtr(*pCtr);
    }
    // The value AddCtr gave m_fChangeDevice is replaced after Finish, so a selected group row
    // alone enables "Change..." in this table.
    TConnSelInfo r = b.Finish();
    r.m_fChangeDevice = r.m_fAnySelected;
    return r;
}

// The buttons are measured from the right edge, with 4-pixel gaps that hit nothing. For a strip at
// 0, 0 of 200 by 20, r is 192: maximise covers X 176 to 191, restore 156 to 171, minimise 136 to
// 151, and all of them Y 6 to 13.
TCapBtnId CapBtnHitTest(const QRect& ARect, int X, int Y)
{
    // QRect's bottom is its last row: the spec's bottom edge is one past it.
    const int nTop = (ARect.top() + ARect.top() + ARect.height() - kCapBtnHeight) / 2;
    if (Y < nTop || Y >= nTop + kCapBtnHeight)
        return TCapBtnId::cbiUndef;
    const int r = ARect.left() + ARect.width() - 8;
    if (X >= r)
        return TCapBtnId::cbiUndef;
    if (X >= r - 16)
        return TCapBtnId::cbiMaximize;
    if (X >= r - 20)
        return TCapBtnId::cbiUndef;
    if (X >= r - 36)
        return TCapBtnId::cbiRestore;
    if (X >= r - 40)
        return TCapBtnId::cbiUndef;
    if (X >= r - 56)
        return TCapBtnId::cbiMinimize;
    return TCapBtnId::cbiUndef;
}

// Uses the offsets of CapBtnHitTest, so a change in one must be made in the other. cbiUndef gives
// an empty rectangle.
QRect CapBtnRect(const QRect& ARect, TCapBtnId AId)
{
    const int nTop = (ARect.top() + ARect.top() + ARect.height() - kCapBtnHeight) / 2;
    const int r = ARect.left() + ARect.width() - 8;
    int nLeft = 0;
    switch (AId) {
    case TCapBtnId::cbiMaximize:
        nLeft = r - 16;
        break;
    case TCapBtnId::cbiRestore:
        nLeft = r - 36;
        break;
    case TCapBtnId::cbiMinimize:
        nLeft = r - 56;
        break;
    case TCapBtnId::cbiUndef:
        return {};
    }
    return {nLeft, nTop, kCapBtnWidth, kCapBtnHeight};
}

int SplitDragHeight(int AWanted, int AClientHeight, int AStripHeight)
{
    if (AWanted < 50)
        return 50;
    // The lower limit is applied last and wins in a small window. With a client height of 400 and
    // a strip of 20 the result is at most 330; with a client height of 100 the upper limit would
    // be 30, so 50 is returned.
    return std::max(50, std::min(AWanted, AClientHeight - AStripHeight - 50));
}
