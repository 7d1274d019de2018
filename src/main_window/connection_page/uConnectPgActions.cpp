// The connection page's own actions (filters, tab options, import and export, scan parameters, groups,
// door commands): their captions, what they run and how their ticks and enabled states follow the
// settings and the selection.

#include "main_window/connection_page/uConnectPgActions.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "storage/uDbDoc.h"

#include <QAction>

namespace {

using K = TMyActionKind;
using DF = TDevFilterFlag;
using CF = TCtrFilterFlag;

} // namespace

// Looks the flag up in the settings on each call and keeps no copy, so a tick follows a change
// made elsewhere. The settings object must exist, because the pointer is not tested.
bool ConnPgDevFilter(TDevFilterFlag AFlag)
{
    return g_pAppSettings->m_nDevFilterFlags.Contains(AFlag);
}

// Does the same for the controller table, whose flags form a set of their own: changing one leaves
// the device tree's flags as they were.
bool ConnPgCtrFilter(TCtrFilterFlag AFlag)
{
    return g_pAppSettings->m_nCtrFilterFlags.Contains(AFlag);
}

// Builds the actions once, as children of this object, which is itself a child of the page, so Qt
// deletes them along with it. The handlers run long after the constructor has returned: they
// capture pointers, flags and sets by value, and a reference to a local here would dangle.
TConnPgActions::TConnPgActions(TfmConnectPg& APage) : QObject(&APage)
{
    TfmConnectPg* p = &APage;
    // The enabled state is worked out only when UpdateAll runs the second handler; in between, the
    // action keeps the last result, even if the selection has changed.
    actChangeDevice = Add(QStringLiteral("actChangeDevice"), tr("Change..."), [p] { p->MyActionExecute(K::maEditChange); },
                          [p](QAction* a) { a->setEnabled(p->CanChangeItem()); });
    actRescanCtrs = Add(QStringLiteral("actRescanCtrs"), tr("Rescan controllers"), [p] { p->DevRescanCtrs(); });
    actAddGroup = Add(QStringLiteral("actAddGroup"), tr("Add Group..."), [p] { p->DoAddGroup(); });
    // The first function supplies the tick, the second flips the stored setting itself. The
    // setting therefore decides the new value, not the tick that Qt has just changed on the
    // action.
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
    // Goes through MyActionExecute under the same action kind that the command table of the page
    // uses, and is enabled only while the selection information contains pfCtrCmd.
    actCtrOpenToEnter = Add(QStringLiteral("actCtrOpenToEnter"), tr("Open to enter"),
                            [p] { p->MyActionExecute(K::maOpenToEnter); },
                            [p](QAction* a) { a->setEnabled(p->SelInfo().Has(TPropFlag::pfCtrCmd)); });
    actCtrOpenToExit = Add(QStringLiteral("actCtrOpenToExit"), tr("Open to exit"),
                           [p] { p->MyActionExecute(K::maOpenToExit); },
                           [p](QAction* a) { a->setEnabled(p->SelInfo().Has(TPropFlag::pfCtrCmd)); });
    // The document is tested when the action is triggered, not when it is built, so without a
    // document the action does nothing. It has no update handler and so stays enabled.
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
    // Shared by the three exports. It counts the rows of the controller table, not the selected
    // ones, so the exports are available with nothing selected and disabled when the table is
    // empty.
    auto ctrRows = [p](QAction* a) { a->setEnabled(p->CtrViewData().GetCount() > 0); };
    actCtrExportToCsv = Add(QStringLiteral("actCtrExportToCsv"), tr("Export to CSV..."), [p] { p->CtrExportToCsv(); }, ctrRows);
    actCtrExportToExcel = Add(QStringLiteral("actCtrExportToExcel"), tr("Open in the spreadsheet program (.xlsx)"),
                              [p] { p->CtrExportToSheet(true); }, ctrRows);
    actCtrExportToOoCalc = Add(QStringLiteral("actCtrExportToOoCalc"), tr("Export to LibreOffice Calc"),
                               [p] { p->CtrExportToSheet(false); }, ctrRows);

    // Makes a ticked action for one flag of the device filter. A trigger writes the opposite of
    // the stored state: a flag that is set makes ConnPgDevFilter return true, so SetDevFilterFlag
    // gets false and clears it.
    auto devFlag = [this](const char* AName, const QString& ACaption, DF AFlag) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [AFlag] { return ConnPgDevFilter(AFlag); },
                        [AFlag] { g_pAppSettings->SetDevFilterFlag(AFlag, !ConnPgDevFilter(AFlag)); });
    };
    actShowUnknownCvts = devFlag("actShowUnknownCvts", tr("Show \"Unknown converters\""), DF::dffUnknownCvt);
    actShowPortsAdvanced = devFlag("actShowPortsAdvanced", tr("Show converter ports in \"Advanced\" mode"), DF::dffAdvPorts);
    actShowPortsNormal = devFlag("actShowPortsNormal", tr("Show converter ports in \"Normal\" mode"), DF::dffNormPorts);
    actShowNotPresentCvts = devFlag("actShowNotPresentCvts", tr("Show converters that are not present"), DF::dffNotPresentCvts);
    actShowNotPresentPorts = devFlag("actShowNotPresentPorts", tr("Show ports that are not present"), DF::dffNotPresentPorts);
    acShowNotPresentCtrs = devFlag("acShowNotPresentCtrs", tr("Show controllers that are not present"), DF::dffNotPresentCtrs);
    actShowHiddenCvts = devFlag("actShowHiddenCvts", tr("Show hidden converters"), DF::dffHiddenCvts);
    actShowHiddenCtrs = devFlag("actShowHiddenCtrs", tr("Show hidden controllers"), DF::dffHiddenCtrs);
    // The counterpart for the controller table's filter. Two of the captions are the same in both
    // filters, but each action reads and writes the flag set of its own table.
    auto ctrFlag = [this](const char* AName, const QString& ACaption, CF AFlag) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [AFlag] { return ConnPgCtrFilter(AFlag); },
                        [AFlag] { g_pAppSettings->SetCtrFilterFlag(AFlag, !ConnPgCtrFilter(AFlag)); });
    };
    actCtrFilterNotPresent = ctrFlag("actCtrFilterNotPresent", tr("Show controllers that are not present"), CF::cffNotPresentCtrs);
    actCtrFilterUnknownCvt = ctrFlag("actCtrFilterUnknownCvt", tr("Show controllers of unknown converters"), CF::cffUnknownCvt);
    actCtrFilterHidden = ctrFlag("actCtrFilterHidden", tr("Show hidden controllers"), CF::cffHiddenCtrs);
    actCtrFilterGroups = ctrFlag("actCtrFilterGroups", tr("Show groups"), CF::cffGroups);

    using SD = TCvtScanDevice;
    // The tick needs the whole set to be equal, so at most one of the three actions is ticked.
    // With network controllers and electronic locks both set, only "All" is ticked, not the two
    // single types. A trigger stores its own set and never toggles, so choosing the ticked entry
    // again sets the same value.
    auto scanTypes = [this, p](const char* AName, const QString& ACaption, TCvtScanDevices ASet) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [p, ASet] { return p->SelInfo().m_nCtrsScanTypes == ASet; },
                        [p, ASet] { p->SetCtrsScanTypes(ASet); });
    };
    actCtrSearchNetCtrTypes = scanTypes("actCtrSearchNetCtrTypes", tr("Network controllers"), {SD::csdNetController});
    actCtrSearchELockTypes = scanTypes("actCtrSearchELockTypes", tr("Electronic locks"), {SD::csdELock});
    actCtrSearchAllTypes = scanTypes("actCtrSearchAllTypes", tr("All"), {SD::csdNetController, SD::csdELock});
    // Works as a choice of one in the same way: the action whose method equals that of the
    // selection is ticked, and a trigger sets that method whatever the tick was.
    auto scanMethod = [this, p](const char* AName, const QString& ACaption, TCtrScanMethod AMethod) {
        return AddCheck(QString::fromLatin1(AName), ACaption, [p, AMethod] { return p->SelInfo().m_nCtrScanMethod == AMethod; },
                        [p, AMethod] { p->SetCtrScanMethod(AMethod); });
    };
    actCtrSearchAuto = scanMethod("actCtrSearchAuto", tr("Auto"), TCtrScanMethod::ctrsmAuto);
    actCtrSearchScanQuick = scanMethod("actCtrSearchScanQuick", tr("Quick Search"), TCtrScanMethod::ctrsmFast);
    actCtrSearchScanPoolAddrs = scanMethod("actCtrSearchScanPoolAddrs", tr("Poll addresses"), TCtrScanMethod::ctrsmPollAddrs);
}

// Creates an action, names it and connects its handler. The action belongs to this object, so the
// pointers in the public fields and in m_aUpdates stay valid as long as it lives.
QAction* TConnPgActions::Add(const QString& AName, const QString& ACaption, std::function<void()> AExecute,
                             std::function<void(QAction*)> AUpdate)
{
    auto* a = new QAction(ACaption, this);
    a->setObjectName(AName);
    // The lambda drops the checked argument of the signal; handlers that need the state read it
    // from the settings or the page.
    connect(a, &QAction::triggered, this, [AExecute] { AExecute(); });
    // Only a handler that was given is stored, because UpdateAll calls each entry untested and
    // calling an empty std::function throws.
    if (AUpdate)
        m_aUpdates.emplace_back(a, std::move(AUpdate));
    return a;
}

// Wraps the toggle so that the settings are marked as modified after the change, and turns the
// getter into an update handler. This also holds for the scan actions, whose values go to the
// page.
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

// Runs the handlers in the order in which the actions were added. Setting a tick here does not run
// the toggle: setChecked emits toggled, while the actions are connected to triggered.
void TConnPgActions::UpdateAll()
{
    for (auto& [pAction, fnUpdate] : m_aUpdates)
        fnUpdate(pAction);
}
