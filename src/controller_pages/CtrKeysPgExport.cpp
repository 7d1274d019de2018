// The keys page's export: the export actions and menus, the generic export of the window, the save
// dialog and the export run in the progress dialog. The rules live in uCtrKeysExport.h.

#include "controller_pages/CtrKeysPg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrKeysExport.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uPathDialog.h"

#include <QAction>
#include <QMenu>

namespace {

using E = TCtrKeyExportKind;

// Turns the message box result into the exporter's answer. Whatever is not one of the four
// explicit answers counts as cancel, so closing the box does not overwrite anything.
TKorvoRewriteAnswer AskKorvoRewrite(const QString& AText)
{
    switch (AppMsgBox(AText, TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNoCancelNoToAllYesToAll)) {
    case TMsgBoxResult::Yes:
        return TKorvoRewriteAnswer::kraYes;
    case TMsgBoxResult::No:
        return TKorvoRewriteAnswer::kraNo;
    case TMsgBoxResult::NoToAll:
        return TKorvoRewriteAnswer::kraNoToAll;
    case TMsgBoxResult::YesToAll:
        return TKorvoRewriteAnswer::kraYesToAll;
    default:
        return TKorvoRewriteAnswer::kraCancel;
    }
}

// The action names of the export targets.
QString ExportActionName(TCtrKeyExportKind AKind)
{
    switch (AKind) {
    case E::ckeCsvFile:
        return QStringLiteral("actExportToCsvFile");
    case E::ckeMsExcel:
        return QStringLiteral("actExportToMsExcel");
    case E::ckeMsExcelFile:
        return QStringLiteral("actExportToMsExcelFile");
    case E::ckeOOCalc:
        return QStringLiteral("actExportToOoCalc");
    case E::ckeOOCalcFile:
        return QStringLiteral("actExportToOoCalcFile");
    case E::ckeJsonFile:
        return QStringLiteral("actExportToJSonFile");
    case E::ckeKorvoDB:
        return QStringLiteral("actExportToKorvoDB");
    case E::ckeBaseQ7tDB:
        return QStringLiteral("actExportToBaseQ7tDB");
    // A kind without an export action gets an empty name.
    default:
        return QString();
    }
}

} // namespace

void TfmCtrKeysPg::CreateExportMenu()
{
    // Makes one action for each kind and keeps it in m_aExportActions under the kind's numeric
    // value. UpdateMyToolExportMenu shows the same action objects again, so this must have run
    // before it.
    auto* pMenu = new QMenu(this);
    for (E k : CtrKeyExportMenuKinds()) {
        // The page is the parent, not the menu. The actions therefore survive a clear() of any
        // menu that shows them.
        auto* p = new QAction(CtrKeyExportCaption(k), this);
        p->setObjectName(ExportActionName(k));
        connect(p, &QAction::triggered, this, [this, k] { DoExport(k); });
        m_aExportActions[size_t(k)] = p;
        pMenu->addAction(p);
    }
    PageAction(TCtrKeysPgAction::ckaExport)->setMenu(pMenu);
}

void TfmCtrKeysPg::UpdateExportActions(int ARows)
{
    // The actions are made after the page's first update.
    for (E k : CtrKeyExportMenuKinds())
        if (QAction* p = m_aExportActions[size_t(k)])
            p->setEnabled(CtrKeyExportEnabled(k, ARows));
}

bool TfmCtrKeysPg::UpdateMyToolExportMenu(QMenu* AMenu)
{
    // QMenu::clear deletes only actions the menu itself owns. These belong to the page, so the
    // menu can be emptied and refilled each time it is opened.
    AMenu->clear();
    // The enabled states are brought up to date with the current row count before the actions are
    // shown.
    UpdateExportActions(KeyViewData().GetCount());
    for (E k : CtrKeyExportMenuKinds()) {
        QAction* p = m_aExportActions[size_t(k)];
        AMenu->addAction(p);
        // The kind stored in the settings becomes the default entry, which Qt menus usually show
        // in bold.
        if (g_pAppSettings != nullptr && g_pAppSettings->m_nCtrKeyExportKind == k)
            AMenu->setDefaultAction(p);
    }
    return true;
}

std::vector<TCtrKeyColumnId> TfmCtrKeysPg::ExportColumns() const
{
    // A column's tag is its TCtrKeyColumnId, so the cast is enough. The export gets just the
    // columns that are shown, in the order in which ShownColumnTags returns them.
    std::vector<TCtrKeyColumnId> a;
    for (int nTag : ShownColumnTags())
        a.push_back(TCtrKeyColumnId(nTag));
    return a;
}

bool TfmCtrKeysPg::DoExport(TCtrKeyExportKind AKind)
{
    // Text in an open cell editor is stored first, so that the export includes it.
    StopCellEdit(true);
    if (g_pAppSettings == nullptr)
        return false;
    // The start values give the kind and the proposed file name. They may name another kind than
    // AKind, which is why the code below goes on with nKind alone.
    const std::optional<TCtrKeyExportStart> oStart = CtrKeyExportStart(AKind, *g_pAppSettings);
    if (!oStart)
        return false;
    TCtrKeyExportKind nKind = oStart->nKind;
    QString sFile = oStart->sFile;
    if (CtrKeyExportNeedsFile(nKind)) {
        TPathDialogRequest r;
        r.nKind = TFileDialogKind::dkSave;
        r.sFilter = CtrKeyExportFilter();
        r.nFilterIndex = CtrKeyExportFilterIndex(nKind);
        r.sFileName = sFile;
        const TPathDialogAnswer a = ExecutePathDialog(this, r);
        if (!a.fAccepted || a.aFiles.isEmpty())
            return false;
        // The user can switch the format in the save dialog. The kind is derived from the filter
        // only if the filter has changed; otherwise the kind asked for stays, without a detour
        // through the filter list.
        if (a.nFilterIndex != r.nFilterIndex) {
            nKind = CtrKeyExportKindOfFilter(a.nFilterIndex);
            if (nKind == E::ckeCtrKeyExportUndef)
                return false;
        }
        // The name is built from the final kind, after a possible change of format, so that name
        // and format belong together.
        sFile = CtrKeyExportFileName(a.aFiles.first(), nKind);
    }
    ExportKeysWithProgress(nKind, sFile);
    // The kind and file actually used are remembered, including a format picked in the dialog, not
    // the ones the method was called with.
    RememberCtrKeyExport(*g_pAppSettings, nKind, sFile);
    return true;
}

bool TfmCtrKeysPg::ExportKeysWithProgress(TCtrKeyExportKind AKind, const QString& AFileName)
{
    TCtrKeyExportHooks hooks;
    // The callback passes on the application's answer about going on. Without an application
    // object it returns true, so the export is not stopped.
    hooks.fnProgress = [](const TCtrInfo*, int64_t ACur, int64_t ATotal) {
        return g_pApp == nullptr || g_pApp->ProgressCallback(ACur, ATotal);
    };
    hooks.fnAskRewrite = &AskKorvoRewrite;
    if (g_pAppSettings != nullptr)
        hooks.sKorvoPassword = g_pAppSettings->m_sKorvoDbPassword;
    // The columns are collected before the export starts, so the work itself does not have to ask
    // the table for them.
    const std::vector<TCtrKeyColumnId> aCols = ExportColumns();
    // fRan records that the work has started. A false result from the progress dialog can mean
    // that no dialog was there or that the run did not succeed, and only the first case may start
    // the work here. Without the flag an unsuccessful export would run a second time.
    bool fRan = false;
    bool fDone = false;
    // The lambda holds references to the locals of this method, so it must not be kept beyond this
    // call.
    const auto work = [&](IProcessingDlg*) {
        fRan = true;
        fDone = ExportCtrKeys(CtrInfo(), AKind, AFileName, aCols, hooks);
    };
    try {
        const QString sCaption = CtrKeyExportProgressCaption(AKind, AFileName);
        // Without a progress dialog (none to show, or JSON, written at once) the export runs directly.
        if (sCaption.isEmpty() || g_pApp == nullptr || (!g_pApp->DoProgressDlg(sCaption, work) && !fRan))
            work(nullptr);
    } catch (...) {
        // An exception is shown to the user and ends here, so the caller sees false and not a
        // throw.
        ShowAppException(std::current_exception());
        return false;
    }
    // The result is the exporter's own answer, not the return value of the progress dialog.
    return fDone;
}
