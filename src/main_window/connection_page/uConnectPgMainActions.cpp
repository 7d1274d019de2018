// The connection page's part of the main window's actions: what each of them does on the current
// table, when it is enabled or ticked, and the tool bar's drop-down menus. The device handles'
// operations, the controller commands and the editing operations run elsewhere; this file only routes.

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/uConnectPgActions.h"
#include "main_window/connection_page/uConnectPgCtrCmds.h"
#include "main_window/connection_page/uConnectPgGroups.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

namespace {

using K = TMyActionKind;
using DF = TDevFilterFlag;
using CF = TCtrFilterFlag;

// A list without a selection model counts as having no selection, so callers needn't check for
// one.
int ConnPgSelectedRows(const TListView* AList)
{
    return AList->selectionModel() ? int(AList->selectionModel()->selectedRows().size()) : 0;
}

} // namespace

// Collects the controllers of the selected rows of the current table, in the order the rows are
// shown. Rows whose record has no controller, such as other kinds of items in the device tree, are
// left out, so the result may be empty although something is selected. The pointers are the
// records' own; nothing is allocated for the caller.
std::vector<TCtrInfo*> TfmConnectPg::EnumSelectedCtrInfo() const
{
    std::vector<TCtrInfo*> a;
    if (m_nCurrTableId == TTableId::tiDevs) {
        // GetCount isn't a const method, hence the cast in this const one.
        for (int i = 0; i < const_cast<TDevViewData&>(m_oDevVD).GetCount(); ++i)
            if (TCtrInfo* p = m_oDevVD.GetRec(i).Ctr(); p && DevRowSelected(m_oDevVD, i))
                a.push_back(p);
    } else {
        for (int i = 0; i < const_cast<TCtrViewData&>(m_oCtrVD).GetCount(); ++i)
            if (TCtrInfo* p = m_oCtrVD.GetRec(i).Ctr(); p && CtrRowSelected(m_oCtrVD, i))
                a.push_back(p);
    }
    return a;
}

namespace {

// Whether a controller command's action is enabled and ticked by the selection information.
bool UpdateCtrCmdAction(TMyActionKind AType, const TConnSelInfo& AInfo, QAction* AAction)
{
    using F = TPropFlag;
    TConnCtrCmdArgs a;
    // These three stand for a mode as a whole and are kept disabled. They are answered before the
    // command lookup, and returning true keeps MyActionUpdate from going on to its own switch.
    if (AType == K::maCtrSecurityMode || AType == K::maCtrAlarmMode || AType == K::maCtrPowerMode) {
        AAction->setEnabled(false);
        return true;
    }
    // False means that the action isn't a controller command, and MyActionUpdate then tries its
    // own cases.
    if (!CtrCmdOfAction(AType, a))
        return false;
    // Commands the switch doesn't name, such as ccToggleLockDoor, need only the general flag. The
    // named ones each replace it with the flag of their own feature.
    F nNeeded = F::pfCtrCmd;
    switch (a.m_nCmd) {
    case TConnCtrCmd::ccEvacuation:
    case TConnCtrCmd::ccToggleEvacuation:
        nNeeded = F::pfCtrEvacCmd;
        break;
    case TConnCtrCmd::ccSecurity:
    case TConnCtrCmd::ccAlarm:
        nNeeded = F::pfCtrSecurityCmd;
        break;
    case TConnCtrCmd::ccPower:
        nNeeded = F::pfCtrEcCmd;
        break;
    case TConnCtrCmd::ccCtrMode:
        nNeeded = F::pfCtrModeCmd;
        break;
    default:
        break;
    }
    AAction->setEnabled(AInfo.Has(nNeeded));
    const bool fTicks = a.m_nCmd == TConnCtrCmd::ccToggleLockDoor || a.m_nCmd == TConnCtrCmd::ccToggleEvacuation ||
                        a.m_nCmd == TConnCtrCmd::ccCtrMode;
    // A tick shows only on a checkable action, so this comes before setChecked.
    if (fTicks)
        AAction->setCheckable(true);
    if (a.m_nCmd == TConnCtrCmd::ccToggleLockDoor)
        AAction->setChecked(AInfo.Has(F::pfLockDoorChecked));
    else if (a.m_nCmd == TConnCtrCmd::ccToggleEvacuation)
        AAction->setChecked(AInfo.Has(F::pfCtrEvacChecked));
    else if (a.m_nCmd == TConnCtrCmd::ccCtrMode)
        AAction->setChecked(AInfo.m_nCtrMode == a.m_nMode);
    return true;
}

} // namespace

// Returns false when the page has no use for the action. The cases that call an operation pass on
// its own result, so false can also mean that the operation reported false.
bool TfmConnectPg::MyActionExecute(TMyActionKind AType)
{
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    // The controller commands share one path: the same lookup that enables them in
    // UpdateCtrCmdAction gives the arguments here, and the selected controllers of either table
    // are the targets.
    if (TConnCtrCmdArgs oArgs; CtrCmdOfAction(AType, oArgs)) {
        // The sender gets each converter's handle through this callback, looked up by port type
        // and name. Null is returned when no converter is found for the port, so the receiver has
        // to allow for it.
        SendCtrCmd(EnumSelectedCtrInfo(), oArgs, [this](const TCvtPortInfo& APort) -> TCvtHandle* {
            TCvtH* pCvtH = m_oDevWork.Handles().CvtByPort(APort.m_nPortType, APort.m_sPortName, false);
            return pCvtH ? pCvtH->m_oCvtH : nullptr;
        });
        return true;
    }
    switch (AType) {
    case K::maOpenItems:
        return OpenItemTab(true);
    case K::maCloseItems:
        return CloseItems(false);
    case K::maConnect:
        return ConnectItem(true, true);
    case K::maDisconnect:
        return Disconnect();
    case K::maCvtRebootIP:
        return DevRebootCvts(false);
    case K::maCvtSetFirmware:
        return DoCvtSetFirmware();
    case K::maCvtUpgradeFW:
        return DoCvtUpgradeFW();
    case K::maCtrSetFirmware:
        return DoSetCtrFirmware();
    case K::maCtrUpgradeFW:
        return DoUpgradeCtrFW();
    case K::maEditDelete:
        // Shift is read at the moment of the call and passed on, for deleting and for clearing
        // alike.
        return DeleteItem(ShiftHeld());
    case K::maEditClear:
        return ClearList(ShiftHeld());
    case K::maViewRefresh:
        return Refresh();
    case K::maFileImport:
        // Import works on the device table only; with the controller table current, the action
        // reports false without opening anything.
        return fDevs && DevImportFromJsonFile();
    case K::maFileExport:
        return fDevs ? DevExportToJsonFile() : CtrExportToCsv();
    case K::maSelectAll:
        EditSelectAll();
        return true;
    case K::maExpandAll:
    case K::maCollapseAll:
        // One case serves both actions, and the comparison yields the flag: true for collapsing,
        // false for expanding. With the controller table current or without a document nothing
        // happens, yet the action counts as handled.
        if (fDevs && g_pDbDoc)
            g_pDbDoc->SetAllDevicesCollapseFlag(AType == K::maCollapseAll);
        return true;
    case K::maExpand:
    case K::maCollapse:
        if (fDevs && g_pDbDoc)
            g_pDbDoc->SetSelDevicesCollapseFlag(AType == K::maCollapse);
        return true;
    case K::maExpandBranch:
        if (fDevs && g_pDbDoc)
            g_pDbDoc->ExpandBranchSelDevices();
        return true;
    case K::maFilter:
        // Writes the opposite of the current setting. MyActionUpdate reads the same flag for the
        // tick, so the two must stay on the same one.
        if (fDevs)
            g_pAppSettings->SetDevFilterFlag(DF::dffEnabled, !ConnPgDevFilter(DF::dffEnabled));
        else
            g_pAppSettings->SetCtrFilterFlag(CF::cffEnabled, !ConnPgCtrFilter(CF::cffEnabled));
        return true;
    case K::maQuickSearch:
        return m_oTbHlpr->TryGotoSearchPanel();
    case K::maCtrLastKey:
        return m_oTbHlpr->TryGotoLastKeyEdit();
    case K::maEditTableMode:
        return EditTableMode();
    case K::maAddGroup:
        return DoAddGroup();
    case K::maEditAdd:
    // Adding always means a new converter, whichever table is current.
    case K::maCvtAdd:
        return ShowNewCvtDlg();
    case K::maEditChange:
        return ChangeItem();
    case K::maEditCopy:
        EditCopy();
        return true;
    case K::maEditCut:
        EditCut();
        return true;
    case K::maEditPaste:
        EditPaste();
        return true;
    default:
        return false;
    }
}

bool TfmConnectPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    // Controller commands are settled from m_oSelInfo, which UpdateSelectDevice fills, so their
    // state is only as fresh as its last run.
    if (UpdateCtrCmdAction(AType, m_oSelInfo, AAction))
        return true;
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    const bool fCtrsSelected = !fDevs && ConnPgSelectedRows(m_pLvCtrs) > 0;
    // Looks at the document's lists, not at the rows shown, so a table emptied by its filter still
    // counts as not empty. Both document pointers are tested before use; without a document the
    // answer is false.
    const bool fListNotEmpty =
        g_pDbDoc && (fDevs ? g_pDocDevices && !g_pDocDevices->m_oCvts.empty() : !g_pDbDoc->m_oCtrs.empty());
    // Returns true so that each case below can end with a single return.
    auto flag = [&](TPropFlag AFlag) {
        AAction->setEnabled(m_oSelInfo.Has(AFlag));
        return true;
    };
    switch (AType) {
    case K::maOpenItems:
        return flag(TPropFlag::pfOpenTab);
    case K::maCloseItems:
        return flag(TPropFlag::pfCloseTab);
    case K::maConnect:
        return flag(TPropFlag::pfConnect);
    case K::maDisconnect:
        return flag(TPropFlag::pfDisconnect);
    case K::maCvtRebootIP:
        return flag(TPropFlag::pfCvtReboot);
    case K::maCvtSetFirmware:
        return flag(TPropFlag::pfCvtSetFW);
    case K::maCvtUpgradeFW:
        return flag(TPropFlag::pfCvtUpgradeFW);
    case K::maCtrSetFirmware:
        return flag(TPropFlag::pfCtrSetFW);
    case K::maCtrUpgradeFW:
        return flag(TPropFlag::pfCtrUpgradeFW);
    case K::maEditDelete:
        // Counts selected rows instead of asking for a flag, so any selected row of the current
        // table will do.
        AAction->setEnabled(ConnPgSelectedRows(CurrentList()) > 0);
        return true;
    case K::maEditClear:
        AAction->setEnabled(fListNotEmpty);
        return true;
    case K::maViewRefresh:
        AAction->setEnabled(true);
        return true;
    case K::maFileImport:
        AAction->setEnabled(fDevs);
        return true;
    case K::maFileExport:
        AAction->setEnabled(fListNotEmpty);
        return true;
    case K::maSelectAll:
        AAction->setEnabled(true);
        return true;
    case K::maExpandAll:
    case K::maCollapseAll:
        // Tests the device list itself, because without converters there is nothing to expand.
        AAction->setEnabled(fDevs && g_pDocDevices && !g_pDocDevices->m_oCvts.empty());
        return true;
    case K::maExpand:
    case K::maCollapse:
    case K::maExpandBranch:
        AAction->setEnabled(fDevs && ConnPgSelectedRows(m_pLvDevices) > 0);
        return true;
    case K::maFilter:
        AAction->setEnabled(true);
        AAction->setCheckable(true);
        AAction->setChecked(fDevs ? ConnPgDevFilter(DF::dffEnabled) : ConnPgCtrFilter(CF::cffEnabled));
        return true;
    case K::maEditTableMode: {
        const TListView* pList = m_oLvEditor->ListView();
        // Needs a list bound to the editor and a current item in it; ItemIndex below 0 means there
        // is none.
        AAction->setEnabled(pList && pList->ItemIndex() >= 0);
        AAction->setCheckable(true);
        AAction->setChecked(m_oLvEditor->Editing());
        return true;
    }
    case K::maEditChange:
        AAction->setEnabled(CanChangeItem());
        return true;
    case K::maAddGroup:
    case K::maEditAdd:
    case K::maCvtAdd:
        AAction->setEnabled(true);
        return true;
    case K::maEditCopy:
    case K::maEditCut:
        AAction->setEnabled(fCtrsSelected);
        return true;
    case K::maEditPaste: {
        // Both conditions matter: the clipboard must hold controllers, and the controller table
        // must be the current one to take them.
        AAction->setEnabled(!fDevs && Host().ClpbrdDataType() == TClpbrdDataType::cdtCtrs);
        return true;
    }
    default:
        return false;
    }
}

bool TfmConnectPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    const TConnPgActions& a = *m_oActions;
    switch (AType) {
    case TMyToolType::mtImport:
        // The menus are filled anew on each call because their items depend on the current table.
        // Clearing first prevents the items from piling up.
        AMenu->clear();
        if (fDevs) {
            AMenu->addAction(a.actImportFromJson);
            AMenu->setDefaultAction(a.actImportFromJson);
        }
        // With the controller table current the import menu stays empty, as only devices can be
        // imported.
        return true;
    case TMyToolType::mtExport:
        AMenu->clear();
        if (fDevs) {
            AMenu->addAction(a.actExportToJSon);
            AMenu->setDefaultAction(a.actExportToJSon);
        } else {
            for (QAction* p : {a.actCtrExportToCsv, a.actCtrExportToExcel, a.actCtrExportToOoCalc})
                AMenu->addAction(p);
            AMenu->setDefaultAction(a.actCtrExportToCsv);
        }
        // Runs after the items are in place and brings the actions' enabled and ticked states up
        // to date before the menu is shown.
        m_oActions->UpdateAll();
        return true;
    case TMyToolType::mtFilter:
        AMenu->clear();
        if (fDevs)
            for (QAction* p : {a.actShowNotPresentCvts, a.actShowNotPresentPorts, a.acShowNotPresentCtrs,
                               a.actShowUnknownCvts, a.actShowPortsAdvanced, a.actShowPortsNormal})
                AMenu->addAction(p);
        else
            for (QAction* p : {a.actCtrFilterNotPresent, a.actCtrFilterUnknownCvt, a.actCtrFilterHidden,
                               a.actCtrFilterGroups})
                AMenu->addAction(p);
        m_oActions->UpdateAll();
        return true;
    default:
        return false;
    }
}
