// The connection page's actions: its own (filters, tab options, import and export, scan parameters,
// groups) and its part of the main window's actions (edit, view and file actions on the current
// table). The device handles' actions (connect, disconnect, open, close, delete, refresh, firmware)
// and the controller commands answer elsewhere.

#include "main_window/uConnectPgActions.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/ConnectPg.h"
#include "main_window/CtrGroupDlg.h"
#include "main_window/uConnectPgClipboard.h"
#include "main_window/uConnectPgCtrCmds.h"
#include "main_window/uConnectPgGroups.h"
#include "main_window/uConnectPgHandles.h"
#include "main_window/uMainWnd.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>

namespace {

using K = TMyActionKind;
using DF = TDevFilterFlag;
using CF = TCtrFilterFlag;

// The answer waiting for the next AskConnPgFile call. It serves one call and is then gone, so a
// test sets it again before each dialog it expects.
std::optional<TConnPgFileAnswer> g_oNextConnPgFileAnswer;

// A file dialog of the page, or the answer a test set for it.
std::optional<TConnPgFileAnswer> AskConnPgFile(QWidget* AParent, bool ASave, const QString& AFilter)
{
    if (g_oNextConnPgFileAnswer) {
        // Moving out of an optional leaves it engaged, so the reset is what makes the answer good
        // for one dialog only. Without it the next call would take a moved-from answer instead of
        // showing the dialog.
        std::optional<TConnPgFileAnswer> r = std::move(g_oNextConnPgFileAnswer);
        g_oNextConnPgFileAnswer.reset();
        // An answer with an empty file name plays the part of a cancelled dialog.
        if (r->m_sFileName.isEmpty())
            return std::nullopt;
        return r;
    }
    QFileDialog dlg(AParent);
    dlg.setAcceptMode(ASave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(ASave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList aFilters = DelphiFilterToNameFilters(AFilter);
    dlg.setNameFilters(aFilters);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    // The filter index counts from 1, as JsonExportFileName expects: the first filter gives 0 + 1
    // = 1. A name filter that is not in the list gives -1 + 1 = 0.
    return TConnPgFileAnswer{dlg.selectedFiles().front(), int(aFilters.indexOf(dlg.selectedNameFilter())) + 1};
}

int ConnPgSelectedRows(const TListView* AList)
{
    // A view without a selection model counts as having no selected rows.
    return AList->selectionModel() ? int(AList->selectionModel()->selectedRows().size()) : 0;
}

bool DevFilter(DF AFlag)
{
    return g_pAppSettings->m_nDevFilterFlags.Contains(AFlag);
}
bool CtrFilter(CF AFlag)
{
    return g_pAppSettings->m_nCtrFilterFlags.Contains(AFlag);
}

} // namespace

// Passing nullopt drops an answer that was set but not used, and the next dialog is shown for
// real.
void SetNextConnPgFileAnswer(std::optional<TConnPgFileAnswer> AAnswer)
{
    g_oNextConnPgFileAnswer = std::move(AAnswer);
}

// Adds the extension only under the first filter and only when the name has no suffix: "devices"
// becomes "devices.json", while "devices.txt" stays. A dot inside the name counts as a suffix too,
// so "site.v2" is left as it is.
QString JsonExportFileName(const QString& AName, int AFilterIndex)
{
    if (AFilterIndex == 1 && QFileInfo(AName).suffix().isEmpty())
        return AName + QStringLiteral(".json");
    return AName;
}

// ---- the page's own actions --------------------------------------------------------------------------

TConnPgActions::TConnPgActions(TfmConnectPg& APage) : QObject(&APage)
{
    // The lambdas below keep this bare pointer. That works because this object is a child of the
    // page and the actions are children of this object, so they go when the page goes.
    TfmConnectPg* p = &APage;
    actChangeDevice = Add(QStringLiteral("actChangeDevice"), tr("Change..."), [p] { p->MyActionExecute(K::maEditChange); },
                          [p](QAction* a) { a->setEnabled(p->SelInfo().m_fChangeDevice); });
    actRescanCtrs = Add(QStringLiteral("actRescanCtrs"), tr("Rescan controllers"), [p] { p->DevRescanCtrs(); });
    actAddGroup = Add(QStringLiteral("actAddGroup"), tr("Add Group..."), [p] { p->DoAddGroup(); });
    actAutoOpenCvtPage = AddCheck(
        QStringLiteral("actAutoOpenCvtPage"), tr("Open the converter tab when connected"),
        [] { return g_pAppSettings->m_fAutoOpenCvtPage; },
        [] { g_pAppSettings->m_fAutoOpenCvtPage = !g_pAppSettings->m_fAutoOpenCvtPage; });
    actAutoCloseCvtPage = AddCheck(
        QStringLiteral("actAutoCloseCvtPage"), tr("Close the converter tab when disconnected"),
        [] { return g_pAppSettings->m_fAutoCloseCvtPage; },
        [] { g_pAppSettings->m_fAutoCloseCvtPage = !g_pAppSettings->m_fAutoCloseCvtPage; });
    actCvtAutoCloseCtrs = AddCheck(
        QStringLiteral("actCvtAutoCloseCtrs"), tr("Close the controller tab when disconnected"),
        [] { return g_pAppSettings->m_fCvtCloseCtrDocs; },
        [] { g_pAppSettings->m_fCvtCloseCtrDocs = !g_pAppSettings->m_fCvtCloseCtrDocs; });
    actCtrOpenToEnter = Add(QStringLiteral("actCtrOpenToEnter"), tr("Open to enter"),
                            [p] { p->MyActionExecute(K::maOpenToEnter); },
                            [p](QAction* a) { a->setEnabled(p->SelInfo().Has(TPropFlag::pfCtrCmd)); });
    actCtrOpenToExit = Add(QStringLiteral("actCtrOpenToExit"), tr("Open to exit"),
                           [p] { p->MyActionExecute(K::maOpenToExit); },
                           [p](QAction* a) { a->setEnabled(p->SelInfo().Has(TPropFlag::pfCtrCmd)); });
    actExpandAll = Add(QStringLiteral("actExpandAll"), tr("Expand All"), [] {
        if (g_pDbDoc)
            g_pDbDoc->SetAllDevicesCollapseFlag(false);
    });
    actCollapseAll = Add(QStringLiteral("actCollapseAll"), tr("Collapse All"), [] {
        if (g_pDbDoc)
            g_pDbDoc->SetAllDevicesCollapseFlag(true);
    });
    actImportFromJson = Add(QStringLiteral("actImportFromJson"), tr("Import from JSON..."), [p] { p->DevImportFromJsonFile(); });
    actExportToJSon = Add(QStringLiteral("actExportToJSon"), tr("Export to JSON..."), [p] { p->DevExportToJsonFile(); });
    // Shared by the three table exports: they are enabled by the rows of the controller view,
    // whereas UpdatePageAction enables maFileExport by the document's own list.
    auto ctrRows = [p](QAction* a) { a->setEnabled(p->CtrViewData().GetCount() > 0); };
    actCtrExportToCsv = Add(QStringLiteral("actCtrExportToCsv"), tr("Export to CSV..."), [p] { p->CtrExportToCsv(); }, ctrRows);
    actCtrExportToExcel = Add(QStringLiteral("actCtrExportToExcel"), tr("Export to Microsoft Excel"),
                              [p] { p->CtrExportToSheet(true); }, ctrRows);
    actCtrExportToOoCalc = Add(QStringLiteral("actCtrExportToOoCalc"), tr("Export to LibreOffice Calc"),
                               [p] { p->CtrExportToSheet(false); }, ctrRows);

    // Reads the flag when the action is triggered and writes its opposite, so the setting decides
    // the new state and not the tick the action shows at that moment.
    auto devFlag = [this](const char* AName, const QString& ACaption, DF AFlag) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [AFlag] { return DevFilter(AFlag); },
                        [AFlag] { g_pAppSettings->SetDevFilterFlag(AFlag, !DevFilter(AFlag)); });
    };
    actShowUnknownCvts = devFlag("actShowUnknownCvts", tr("Show \"Unknown converters\""), DF::dffUnknownCvt);
    actShowPortsAdvanced = devFlag("actShowPortsAdvanced", tr("Show converter ports in \"Advanced\" mode"), DF::dffAdvPorts);
    actShowPortsNormal = devFlag("actShowPortsNormal", tr("Show converter ports in \"Normal\" mode"), DF::dffNormPorts);
    actShowNotPresentCvts = devFlag("actShowNotPresentCvts", tr("Show converters that are not present"), DF::dffNotPresentCvts);
    actShowNotPresentPorts = devFlag("actShowNotPresentPorts", tr("Show ports that are not present"), DF::dffNotPresentPorts);
    acShowNotPresentCtrs = devFlag("acShowNotPresentCtrs", tr("Show controllers that are not present"), DF::dffNotPresentCtrs);
    actShowHiddenCvts = devFlag("actShowHiddenCvts", tr("Show hidden converters"), DF::dffHiddenCvts);
    actShowHiddenCtrs = devFlag("actShowHiddenCtrs", tr("Show hidden controllers"), DF::dffHiddenCtrs);
    auto ctrFlag = [this](const char* AName, const QString& ACaption, CF AFlag) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [AFlag] { return CtrFilter(AFlag); },
                        [AFlag] { g_pAppSettings->SetCtrFilterFlag(AFlag, !CtrFilter(AFlag)); });
    };
    actCtrFilterNotPresent = ctrFlag("actCtrFilterNotPresent", tr("Show controllers that are not present"), CF::cffNotPresentCtrs);
    actCtrFilterUnknownCvt = ctrFlag("actCtrFilterUnknownCvt", tr("Show controllers of unknown converters"), CF::cffUnknownCvt);
    actCtrFilterHidden = ctrFlag("actCtrFilterHidden", tr("Show hidden controllers"), CF::cffHiddenCtrs);
    actCtrFilterGroups = ctrFlag("actCtrFilterGroups", tr("Show groups"), CF::cffGroups);

    using SD = TCvtScanDevice;
    // The tick compares the whole set, so at most one of the three actions is ticked: with both
    // device kinds set only "All" is, not the two single ones. Triggering assigns the set rather
    // than flipping it, so choosing a ticked entry again asks for the same value.
    auto scanTypes = [this, p](const char* AName, const QString& ACaption, TCvtScanDevices ASet) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [p, ASet] { return p->SelInfo().m_nCtrsScanTypes == ASet; },
                        [p, ASet] { p->SetCtrsScanTypes(ASet); });
    };
    actCtrSearchNetCtrTypes = scanTypes("actCtrSearchNetCtrTypes", tr("Network controllers"), {SD::csdNetController});
    actCtrSearchELockTypes = scanTypes("actCtrSearchELockTypes", tr("Electronic locks"), {SD::csdELock});
    actCtrSearchAllTypes = scanTypes("actCtrSearchAllTypes", tr("All"), {SD::csdNetController, SD::csdELock});
    auto scanMethod = [this, p](const char* AName, const QString& ACaption, TCtrScanMethod AMethod) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [p, AMethod] { return p->SelInfo().m_nCtrScanMethod == AMethod; },
                        [p, AMethod] { p->SetCtrScanMethod(AMethod); });
    };
    actCtrSearchAuto = scanMethod("actCtrSearchAuto", tr("Auto"), TCtrScanMethod::ctrsmAuto);
    actCtrSearchScanQuick = scanMethod("actCtrSearchScanQuick", tr("Quick Search"), TCtrScanMethod::ctrsmFast);
    actCtrSearchScanPoolAddrs = scanMethod("actCtrSearchScanPoolAddrs", tr("Poll addresses"), TCtrScanMethod::ctrsmPollAddrs);
}

// Creates the action under its object name and runs AExecute on each trigger. The checked flag
// that triggered carries is not passed on. AUpdate may be empty; such an action is not listed in
// m_aUpdates, and UpdateAll leaves its state alone.
QAction* TConnPgActions::Add(const QString& AName, const QString& ACaption, std::function<void()> AExecute,
                             std::function<void(QAction*)> AUpdate)
{
    auto* a = new QAction(ACaption, this);
    a->setObjectName(AName);
    connect(a, &QAction::triggered, this, [AExecute] { AExecute(); });
    if (AUpdate)
        m_aUpdates.emplace_back(a, std::move(AUpdate));
    return a;
}

// A checkable action whose state lives elsewhere: AToggle changes the state, AChecked reads it
// back in UpdateAll. QAction flips its own tick on a trigger, and the next UpdateAll sets it again
// from the real state. Settings are marked modified after every toggle.
QAction* TConnPgActions::AddCheck(const QString& AName, const QString& ACaption, std::function<bool()> AChecked,
                                  std::function<void()> AToggle)
{
    QAction* a = Add(AName, ACaption, [AToggle] {
        AToggle();
        g_pAppSettings->SetModifiedFlag(true);
    }, [AChecked](QAction* p) { p->setChecked(AChecked()); });
    a->setCheckable(true);
    return a;
}

// Brings ticks and enabled states in line with the present settings and selection. Nothing here
// calls it when a setting changes; FillToolMenu runs it after filling the export and filter menus.
void TConnPgActions::UpdateAll()
{
    for (auto& [pAction, fnUpdate] : m_aUpdates)
        fnUpdate(pAction);
}

// ---- the page's part of the main window's actions ----------------------------------------------------

std::vector<TCtrInfo*> TfmConnectPg::EnumSelectedCtrInfo() const
{
    // Collects from the current table only, in row order. Rows whose record has no controller,
    // such as converters, ports or groups, are passed over. Duplicates are not removed, so a
    // controller shown by two selected rows comes back twice. The casts are there because GetCount
    // is not const.
    std::vector<TCtrInfo*> a;
    if (m_nCurrTableId == TTableId::tiDevs) {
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
    // These three kinds are handled here by being disabled whatever the selection is. Returning
    // true keeps UpdatePageAction from going on to its own switch.
    if (AType == K::maCtrSecurityMode || AType == K::maCtrAlarmMode || AType == K::maCtrPowerMode) {
        AAction->setEnabled(false);
        return true;
    }
    // False means the kind is no controller command, and the caller then looks for it among the
    // page's other actions.
    if (!CtrCmdOfAction(AType, a))
        return false;
    // The flag the selection must have for the command. Commands without a case of their own need
    // pfCtrCmd; ccAlarm, for example, needs pfCtrSecurityCmd instead.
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
    // Comes before the setChecked calls, because an action shows no tick until it is checkable.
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

// Runs the action on the current table. False means that the kind has no case here or that the
// operation behind it reported false. Controller commands are tried first and count as handled
// even when no controller is selected.
bool TfmConnectPg::ExecutePageAction(TMyActionKind AType)
{
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    if (TConnCtrCmdArgs oArgs; CtrCmdOfAction(AType, oArgs)) {
        // SendCtrCmd gets the selected controllers and a way to find the converter handle for a
        // port. A port for which the page has no entry yields nullptr.
        SendCtrCmd(EnumSelectedCtrInfo(), oArgs, [this](const TCvtPortInfo& APort) -> TCvtHandle* {
            TCvtH* pCvtH = GetCvtHByPort(APort.m_nPortType, APort.m_sPortName, false);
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
    case K::maEditDelete:
        return DeleteItem(ShiftHeld());
    case K::maEditClear:
        return ClearList(ShiftHeld());
    case K::maViewRefresh:
        return Refresh();
    case K::maFileImport:
        // The table is tested first, so on the controller table no file dialog opens and the
        // action answers false. Export has a form for both tables: JSON for devices, CSV for
        // controllers.
        return fDevs && DevImportFromJsonFile();
    case K::maFileExport:
        return fDevs ? DevExportToJsonFile() : CtrExportToCsv();
    case K::maSelectAll:
        EditSelectAll();
        return true;
    case K::maExpandAll:
    case K::maCollapseAll:
        // One call serves both kinds, since the flag is true for collapse and false for expand. On
        // the controller table, or without a document, nothing happens but the action still counts
        // as handled.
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
        // Flips the Enabled flag of the current table's filter; the actions of the filter menu
        // change the other flags.
        if (fDevs)
            g_pAppSettings->SetDevFilterFlag(DF::dffEnabled, !DevFilter(DF::dffEnabled));
        else
            g_pAppSettings->SetCtrFilterFlag(CF::cffEnabled, !CtrFilter(CF::cffEnabled));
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
    case K::maCvtAdd:
        return ShowNewCvtDlg();
    case K::maEditChange:
        // Handles only a group row of the controller table. The index is tested before GetRec
        // because it is -1 when there is no current row.
        if (!fDevs && m_pLvCtrs->ItemIndex() >= 0 && m_oCtrVD.GetRec(m_pLvCtrs->ItemIndex()).Group())
            return ShowCtrGroupDlg();
        return false;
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

// Sets the action's enabled state and tick from the current table and the cached m_oSelInfo, so
// that information must be up to date when this is called. True means the kind was recognised,
// even if the action ends up disabled; false leaves the action untouched.
bool TfmConnectPg::UpdatePageAction(TMyActionKind AType, QAction* AAction)
{
    if (UpdateCtrCmdAction(AType, m_oSelInfo, AAction))
        return true;
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    const bool fCtrsSelected = !fDevs && ConnPgSelectedRows(m_pLvCtrs) > 0;
    // Asks the document and not the view, so a table whose rows are all filtered out still counts
    // as not empty. Each pointer is tested before the list behind it is read.
    const bool fListNotEmpty =
        g_pDbDoc && (fDevs ? g_pDocDevices && !g_pDocDevices->m_oCvts.empty() : !g_pDbDoc->m_oCtrs.empty());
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
    case K::maEditDelete:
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
        AAction->setChecked(fDevs ? DevFilter(DF::dffEnabled) : CtrFilter(CF::cffEnabled));
        return true;
    // Starting an edit needs a current row, as EditTableMode does, and the tick shows whether an
    // edit is running now.
    case K::maEditTableMode: {
        const TListView* pList = m_oLvEditor->ListView();
        AAction->setEnabled(pList && pList->ItemIndex() >= 0);
        AAction->setCheckable(true);
        AAction->setChecked(m_oLvEditor->Editing());
        return true;
    }
    case K::maAddGroup:
    case K::maEditAdd:
    case K::maCvtAdd:
        AAction->setEnabled(true);
        return true;
    case K::maEditCopy:
    case K::maEditCut:
        AAction->setEnabled(fCtrsSelected);
        return true;
    // Goes by the type the main window reports, without loading the data. The payload itself is
    // first read in EditPaste.
    case K::maEditPaste: {
        TfmMain* pMain = TfmMain::Instance();
        AAction->setEnabled(!fDevs && pMain && pMain->ClpbrdDataType() == TClpbrdDataType::cdtCtrs);
        return true;
    }
    default:
        return false;
    }
}

bool TfmConnectPg::FillToolMenu(TMyToolType AType, QMenu* AMenu)
{
    const bool fDevs = m_nCurrTableId == TTableId::tiDevs;
    const TConnPgActions& a = *m_oActions;
    switch (AType) {
    case TMyToolType::mtImport:
        // QMenu::clear deletes only actions the menu owns. These belong to TConnPgActions, so they
        // are merely taken out and can be added again at the next fill.
        AMenu->clear();
        if (fDevs) {
            AMenu->addAction(a.actImportFromJson);
            AMenu->setDefaultAction(a.actImportFromJson);
        }
        // The controller table has no import of its own: its menu stays empty, yet the type counts
        // as handled.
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
        // Runs after the filling, so the entries come up with the state of this moment; the table
        // exports, for example, are disabled when the controller view has no rows.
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

// ---- the operations behind them ---------------------------------------------------------------------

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
        // Walks from the row up to its converter: a controller row gives its port, the port its
        // converter, and a converter row has no port and gives itself. A controller without a port
        // leads to no converter and is skipped below.
        TCvtPortInfo* pPort = pCtr ? pCtr->m_pPort : r.Port();
        TCvtInfo* pCvt = pPort ? pPort->m_pCvtInfo : r.Cvt();
        // The selection is that of the row's own object, not of the converter found above, so
        // selecting only a controller is enough to change its converter.
        const bool fSelected = r.Cvt() ? r.Cvt()->DevSelected() : r.Port() ? r.Port()->DevSelected()
                                                                            : pCtr && pCtr->DevSelected();
        if (fSelected && pCvt && pCvt->m_nModel != TCvtModel::CvtModelUndef)
            fChanged |= ASet(*pCvt);
    }
    return fChanged;
}

} // namespace

// Changes only the device types; each converter keeps its own scan method, which is passed back
// unchanged.
void TfmConnectPg::SetCtrsScanTypes(TCvtScanDevices Value)
{
    // The observers hear of it at the next closed settings update.
    if (SetSelectedCvtsScanParams(m_oDevVD, [Value](TCvtInfo& c) { return c.SetScanParams(Value, c.m_nCtrScanMethod); }))
        g_pAppSettings->AddUpdateFlag(TAppSetUFlag::asufCtrSearch);
}

void TfmConnectPg::SetCtrScanMethod(TCtrScanMethod Value)
{
    if (SetSelectedCvtsScanParams(m_oDevVD, [Value](TCvtInfo& c) { return c.SetScanParams(c.m_nCtrsScanTypes, Value); })) {
        // The begin and end pair closes a settings update right here, so the flag does not wait
        // for a later one as it does in SetCtrsScanTypes.
        g_pAppSettings->BeginUpdate();
        g_pAppSettings->AddUpdateFlag(TAppSetUFlag::asufCtrSearch);
        g_pAppSettings->EndUpdate();
    }
}

bool TfmConnectPg::DevImportFromJsonFile()
{
    // The file is asked for before the document is tested. False covers both a cancelled dialog
    // and the lack of a document; true says that a file was handed to the document.
    const std::optional<TConnPgFileAnswer> r =
        AskConnPgFile(this, false, tr("JSON files|*.json|All Files (*.*)|*.*"));
    if (!r || !g_pDbDoc)
        return false;
    g_pDbDoc->ImportDevicesFromJson(r->m_sFileName);
    return true;
}

bool TfmConnectPg::DevExportToJsonFile()
{
    const std::optional<TConnPgFileAnswer> r = AskConnPgFile(this, true, tr("JSON files|*.json"));
    if (!r || !g_pDbDoc)
        return false;
    // The dialog offers a single filter, so its index is 1 and a name typed without a suffix gets
    // ".json".
    const QString sFile = JsonExportFileName(r->m_sFileName, r->m_nFilterIndex);
    // Creates the missing folders of the path before the document writes the file.
    QDir().mkpath(QFileInfo(sFile).absolutePath());
    g_pDbDoc->ExportDevicesToJsonFile(sFile);
    return true;
}

// Lists the column ids from left to right as the user arranged them: the position gives the
// column, the column its tag. Columns without a positive tag are left out. Tags 4, 0 and 7 shown
// in reverse order give 7, 4.
std::vector<TCtrColumnId> TfmConnectPg::CtrExportColumns() const
{
    std::vector<TCtrColumnId> a;
    for (int c = 0; c < m_pLvCtrs->ColumnCount(); ++c) {
        const int nTag = m_pLvCtrs->Column(m_pLvCtrs->GetColumnOrder(c)).m_nTag;
        if (nTag > 0)
            a.push_back(TCtrColumnId(nTag));
    }
    return a;
}

bool TfmConnectPg::CtrExportToCsv()
{
    QString sFile;
    if (!ExecuteSaveCsvDialog(sFile, this) || !g_pDbDoc)
        return false;
    g_pDbDoc->ExportCtrsToCsv(sFile, CtrExportColumns());
    return true;
}

// Takes the same columns as the CSV export, so a sheet also follows the order on the screen.
void TfmConnectPg::CtrExportToSheet(bool AExcel)
{
    if (!g_pDbDoc)
        return;
    if (AExcel)
        g_pDbDoc->ExportCtrsToExcel(QString(), CtrExportColumns(), false);
    else
        g_pDbDoc->ExportCtrsToOoCalc(QString(), CtrExportColumns());
}

// Works as a toggle: a running cell edit is ended, otherwise one is started on the current row.
// Without a list or a current row it returns false, the same condition under which
// UpdatePageAction disables the action.
bool TfmConnectPg::EditTableMode()
{
    if (m_oLvEditor->Editing()) {
        m_oLvEditor->StopCellEdit(true);
        return true;
    }
    TListView* pList = m_oLvEditor->ListView();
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
    // Keeps the current row if there is one, else takes the first. Three rows without a current
    // one give rows 0, 1, 2 and current row 0; an empty list gives no rows and -1.
    pList->SelectRows(aRows, pList->ItemIndex() >= 0 ? pList->ItemIndex() : (aRows.empty() ? -1 : 0));
}

// ---- groups and the clipboard -------------------------------------------------------------------------

bool TfmConnectPg::ShowCtrGroupDlg()
{
    // The main window is the dialog's parent when it exists, else the page. The cast gives both
    // branches of the conditional a common type, which two unrelated widget classes do not have.
    TfmCtrGroupDlg dlg(TfmMain::Instance() ? static_cast<QWidget*>(TfmMain::Instance()) : this);
    return dlg.exec() == QDialog::Accepted;
}

bool TfmConnectPg::DoAddGroup()
{
    TfmCtrGroupDlg dlg(TfmMain::Instance() ? static_cast<QWidget*>(TfmMain::Instance()) : this);
    dlg.m_oData.m_fCreateMode = true;
    const int nRow = m_pLvCtrs->ItemIndex();
    if (nRow >= 0 && nRow < m_oCtrVD.GetCount()) {
        TCtrGroup* pParent = m_oCtrVD.GetGroup(nRow);
        // A collapsed group under the cursor is not used as the parent, so the new group goes
        // beside it, into the group's own parent. An expanded group takes the new one inside. For
        // a collapsed top-level group the parent becomes null, and the dialog opens without a
        // preset parent.
        if (pParent && m_oCtrVD.GetRec(nRow).Group() == pParent && pParent->Collapsed())
            pParent = pParent->m_pParent;
        if (pParent) {
            dlg.m_oData.m_pParentGroup = pParent;
            dlg.m_oData.m_nParams = TCtrGroupDlgData::TParamIds{TCtrGroupDlgData::TParamId::piParent};
        }
    }
    return dlg.exec() == QDialog::Accepted;
}

void TfmConnectPg::EditCopy()
{
    TfmMain* pMain = TfmMain::Instance();
    // Copying exists for the controller table only. The payload goes out under cdtCtrs, the type
    // EditPaste asks for.
    if (m_nCurrTableId != TTableId::tiCtrs || !pMain)
        return;
    pMain->SaveClpbrdData(TClpbrdDataType::cdtCtrs, BuildCtrsClipboardPayload());
}

void TfmConnectPg::EditCut()
{
    // Repeats the tests of EditCopy, which returns nothing: without them CutCopiedCtrs would run
    // even when nothing had been copied. The copy must come first, while the controllers are still
    // in place.
    if (m_nCurrTableId != TTableId::tiCtrs || !TfmMain::Instance())
        return;
    EditCopy();
    CutCopiedCtrs();
}

void TfmConnectPg::EditPaste()
{
    TfmMain* pMain = TfmMain::Instance();
    if (!pMain || pMain->ClpbrdDataType() != TClpbrdDataType::cdtCtrs)
        return;
    // Stays at its defaults when there is no current row. Otherwise it names the group that
    // contains the row and, where one is found, the row's position in it.
    TCtrPasteTarget oTarget;
    const int nRow = m_pLvCtrs->ItemIndex();
    if (nRow >= 0 && nRow < m_oCtrVD.GetCount()) {
        const TCtrViewData::TVdRec& r = m_oCtrVD.GetRec(nRow);
        oTarget.m_pParent = m_oCtrVD.GetParentGroup(nRow);
        if (TCtrGroup* pGroup = r.Group()) {
            // The position is looked up among the groups of the same parent by comparing pointers:
            // the third group of its parent gives m_nGroupIdx 2.
            const TCtrGroupList& rList = g_pDocDevices->GroupListOf(oTarget.m_pParent);
            for (size_t i = 0; i < rList.size(); ++i)
                if (rList[i].get() == pGroup)
                    oTarget.m_nGroupIdx = int(i);
        } else if (r.m_pCGCtr && oTarget.m_pParent) {
            // A position among controllers is set only for a row that is a group's member; for
            // other controller rows the index keeps its default.
            oTarget.m_nCtrIdx = oTarget.m_pParent->IndexOfCtr(r.Ctr());
        }
    }
    const std::optional<TJSONValue> oPayload = pMain->LoadClpbrdData(TClpbrdDataType::cdtCtrs);
    // A matching type does not promise usable data, so an absent payload ends the paste without a
    // change.
    if (oPayload)
        PasteCtrsClipboardPayload(*oPayload, oTarget);
}
