// The editing operations of the connection page's tables: the in-cell table mode, select all, the
// properties dialogs ("Change..." on a converter, controller or group row, adding a group) and the
// controller clipboard (copy, cut, paste at the focused row).

#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/CtrGroupDlg.h"
#include "main_window/connection_page/uConnectPgClipboard.h"
#include "main_window/converter_page/uConverterDlg.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QItemSelectionModel>

bool TfmConnectPg::EditTableMode()
{
    // Works as a switch: a second call while a cell is being edited ends the editing and reports
    // success.
    if (m_oLvEditor->Editing()) {
        m_oLvEditor->StopCellEdit(true);
        return true;
    }
    TListView* pList = m_oLvEditor->ListView();
    // Without a focused row there is no cell to start in.
    if (!pList || pList->ItemIndex() < 0)
        return false;
    return m_oLvEditor->TryStartCellEdit(pList->ItemIndex(), -1);
}

void TfmConnectPg::EditSelectAll()
{
    TListView* pList = CurrentList();
    std::vector<int> aRows(size_t(pList->GetItemCount()));
    for (size_t i = 0; i < aRows.size(); ++i)
        aRows[i] = int(i);
    // The focused row keeps the focus. Without one it goes to row 0, and an empty table gets -1:
    // three rows and no focus give rows 0, 1 and 2 with the focus on 0.
    pList->SelectRows(aRows, pList->ItemIndex() >= 0 ? pList->ItemIndex() : (aRows.empty() ? -1 : 0));
}
namespace {

// The dialogs of the page have the main window as their parent when it runs.
QWidget* ConnPgDialogParent(TfmConnectPg* APage)
{
    return APage->Host().DialogParent(APage);
}

} // namespace

// ---- properties dialogs -------------------------------------------------------------------------------

TCvtInfo* TfmConnectPg::FocusedDevCvt() const
{
    const int nRow = m_pLvDevices->ItemIndex();
    // The cast is there only to call GetCount from a const method. The result is null without a
    // focused row, and also when that row is a port or a controller.
    return nRow >= 0 && nRow < const_cast<TDevViewData&>(m_oDevVD).GetCount() ? m_oDevVD.GetRec(nRow).Cvt() : nullptr;
}

TCtrInfo* TfmConnectPg::FocusedDevCtr() const
{
    const int nRow = m_pLvDevices->ItemIndex();
    return nRow >= 0 && nRow < const_cast<TDevViewData&>(m_oDevVD).GetCount() ? m_oDevVD.GetRec(nRow).Ctr() : nullptr;
}

TCtrGroup* TfmConnectPg::FocusedCtrGroup() const
{
    const int nRow = m_pLvCtrs->ItemIndex();
    return nRow >= 0 && nRow < const_cast<TCtrViewData&>(m_oCtrVD).GetCount() ? m_oCtrVD.GetRec(nRow).Group() : nullptr;
}

TCtrInfo* TfmConnectPg::FocusedCtrCtr() const
{
    const int nRow = m_pLvCtrs->ItemIndex();
    return nRow >= 0 && nRow < const_cast<TCtrViewData&>(m_oCtrVD).GetCount() ? m_oCtrVD.GetRec(nRow).Ctr() : nullptr;
}

// Tells whether ChangeItem has something to open: a port row yields neither a converter nor a
// controller, so it gives false even when the selection info allows a change.
bool TfmConnectPg::CanChangeItem() const
{
    if (!m_oSelInfo.m_fChangeDevice)
        return false;
    if (m_nCurrTableId == TTableId::tiDevs)
        return FocusedDevCvt() != nullptr || FocusedDevCtr() != nullptr;
    return FocusedCtrGroup() != nullptr || FocusedCtrCtr() != nullptr;
}

bool TfmConnectPg::ChangeItem()
{
    return m_nCurrTableId == TTableId::tiDevs ? DevChangeItem() : CtrChangeItem();
}

bool TfmConnectPg::DevChangeItem()
{
    if (!g_pDbDoc)
        return false;
    // A controller row is tried first and has its own dialog; a port row passes both tests and
    // ends with false.
    if (TCtrInfo* pCtr = FocusedDevCtr())
        return DevChangeCtr(pCtr);
    TCvtInfo* pCvt = FocusedDevCvt();
    if (!pCvt)
        return false;
    // The dialog is given no converter, only a parent window. The editing flag singles out the one
    // meant, so it is cleared on all converters before it is set on this one.
    g_pDbDoc->ExcludeAllCvtStateFlag(TCvtInfoState::cvisEditing);
    pCvt->SetState(TCvtInfoState::cvisEditing, true);
    return ShowConverterDlg(ConnPgDialogParent(this));
}

bool TfmConnectPg::DevChangeCtr(TCtrInfo* ACtrI)
{
    const QItemSelectionModel* pSel = m_pLvDevices->selectionModel();
    // Refused only when the list has no selection and the selection info names no controller
    // either.
    if ((!pSel || !pSel->hasSelection()) && !m_oSelInfo.m_nSelItemTypes.Contains(TDvdItemType::DvdItemCtr))
        return false;
    g_pDbDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
    ACtrI->SetState(TCtrIStateFlag::ctrisEditing, true);
    // The handle is optional: it is null for a controller without a port or when no converter is
    // held for that port.
    const TConnCvtH* pCvtH = CtrCvtH(*ACtrI);
    return Host().ShowControllerDlg(pCvtH ? pCvtH->m_oCvtH : nullptr);
}

bool TfmConnectPg::CtrChangeItem()
{
    const QItemSelectionModel* pSel = m_pLvCtrs->selectionModel();
    if (!g_pDbDoc || !pSel || !pSel->hasSelection())
        return false;
    // The focused row decides: on a group the group dialog opens, even if controllers are selected
    // as well.
    if (FocusedCtrGroup())
        return ShowCtrGroupDlg();
    TCtrInfo* pFocused = FocusedCtrCtr();
    if (!pFocused)
        return false;
    g_pDbDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
    // All selected controllers are marked, not just the focused one, after the old marks are
    // cleared. The focused one only decides which converter handle goes along.
    for (TCtrInfo* pCtr : EnumSelectedCtrInfo())
        pCtr->SetState(TCtrIStateFlag::ctrisEditing, true);
    // The handle goes with the dialog only while its converter scans for controllers.
    const TConnCvtH* pCvtH = CtrCvtH(*pFocused);
    TCvtHandle* pHandle = pCvtH && pCvtH->Cvt() && pCvtH->Cvt()->CtrSearch() ? pCvtH->m_oCvtH : nullptr;
    return Host().ShowControllerDlg(pHandle);
}

// Finds the converter by its port's type and name; callers must expect null.
TConnCvtH* TfmConnectPg::CtrCvtH(const TCtrInfo& ACtrI)
{
    const TCvtPortInfo* pPort = ACtrI.m_pPort;
    return pPort ? DevHandles().CvtByPort(pPort->m_nPortType, pPort->m_sPortName, false) : nullptr;
}

bool TfmConnectPg::ShowCtrGroupDlg()
{
    TfmCtrGroupDlg dlg(ConnPgDialogParent(this), &Host());
    return ExecModalForm(dlg) == QDialog::Accepted;
}

bool TfmConnectPg::DoAddGroup()
{
    TfmCtrGroupDlg dlg(ConnPgDialogParent(this), &Host());
    dlg.m_oData.m_fCreateMode = true;
    const int nRow = m_pLvCtrs->ItemIndex();
    if (nRow >= 0 && nRow < m_oCtrVD.GetCount()) {
        // On a group row GetGroup gives the group itself, on a controller row the group it is
        // listed in; the next test tells the two apart.
        TCtrGroup* pParent = m_oCtrVD.GetGroup(nRow);
        // On a collapsed group the new one is proposed as its sibling, not as a child that would
        // be out of sight. With B inside A, a collapsed B proposes A and an expanded B proposes B.
        // A collapsed top-level group leaves no parent to propose.
        if (pParent && m_oCtrVD.GetRec(nRow).Group() == pParent && pParent->Collapsed())
            pParent = pParent->m_pParent;
        if (pParent) {
            dlg.m_oData.m_pParentGroup = pParent;
            dlg.m_oData.m_nParams = TCtrGroupDlgData::TParamIds{TCtrGroupDlgData::TParamId::piParent};
        }
    }
    return ExecModalForm(dlg) == QDialog::Accepted;
}

// ---- the clipboard ------------------------------------------------------------------------------------

void TfmConnectPg::EditCopy()
{
    // Only controllers can be copied, so the call does nothing while the device table is current.
    if (m_nCurrTableId != TTableId::tiCtrs)
        return;
    Host().SaveClpbrdData(TClpbrdDataType::cdtCtrs, BuildCtrsClipboardPayload());
}

void TfmConnectPg::EditCut()
{
    if (m_nCurrTableId != TTableId::tiCtrs)
        return;
    EditCopy();
    // Only what the clipboard holds now is removed (a host without an exchange keeps nothing).
    if (Host().ClpbrdDataType() == TClpbrdDataType::cdtCtrs)
        CutCopiedCtrs();
}

void TfmConnectPg::EditPaste()
{
    if (Host().ClpbrdDataType() != TClpbrdDataType::cdtCtrs)
        return;
    // Without a focused row the target keeps its defaults, and the paste is not tied to a group or
    // position.
    TCtrPasteTarget oTarget;
    const int nRow = m_pLvCtrs->ItemIndex();
    if (nRow >= 0 && nRow < m_oCtrVD.GetCount()) {
        const TCtrViewData::TVdRec& r = m_oCtrVD.GetRec(nRow);
        oTarget.m_pParent = m_oCtrVD.GetParentGroup(nRow);
        if (TCtrGroup* pGroup = r.Group()) {
            // For a focused group the position is its index among its siblings: with X, Y and Z
            // under one parent and the focus on Y, the index is 1.
            const TCtrGroupList& rList = g_pDocDevices->GroupListOf(oTarget.m_pParent);
            for (size_t i = 0; i < rList.size(); ++i)
                if (rList[i].get() == pGroup)
                    oTarget.m_nGroupIdx = int(i);
        } else if (r.m_pCGCtr && oTarget.m_pParent) {
            // A controller row gives its position inside the group that lists it; one outside any
            // group gives no position.
            oTarget.m_nCtrIdx = oTarget.m_pParent->IndexOfCtr(r.Ctr());
        }
    }
    // The data may fail to load although its type matched, and then nothing is pasted.
    const std::optional<TJSONValue> oPayload = Host().LoadClpbrdData(TClpbrdDataType::cdtCtrs);
    if (oPayload)
        PasteCtrsClipboardPayload(*oPayload, oTarget);
}
