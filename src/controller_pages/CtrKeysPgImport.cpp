// The keys page's import: its actions and menus, and what the importer asks of the page's widgets.

#include "controller_pages/CtrKeysPg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrKeyDrop.h"
#include "controller_pages/uGenDbParamDlg.h"
#include "foundation/uAppSettings.h"
#include "foundation/uSheetTable.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "settings_dialogs/uChooseCtrDlg.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QMenu>

namespace {

// The page reads tables with the program's own readers (Excel 97-2003 workbooks through LibreOffice),
// so both table programs count as present.
constexpr TCtrKeyOffice kOffice{true, true};

} // namespace

// The menu kinds form a list in which ckiCtrKeyImportUndef marks a separator. The first loop makes
// actions for the real kinds, the second builds the menu and puts a separator wherever
// ImportAction finds no action.
void TfmCtrKeysPg::CreateImportActions()
{
    for (TCtrKeyImportKind k : CtrKeyImportMenuKinds()) {
        if (k == TCtrKeyImportKind::ckiCtrKeyImportUndef)
            continue;
        auto* p = new QAction(CtrKeyImportActionCaption(k), this);
        p->setObjectName(QString::fromLatin1(CtrKeyImportActionName(k)));
        p->setEnabled(CtrKeyImportActionEnabled(k, kOffice));
        // Shift is read when the action is triggered. For a kind that can merge, holding Shift
        // passes AClear as false and the import adds to the keys; without Shift, or for a kind
        // that cannot merge, AClear is true.
        connect(p, &QAction::triggered, this, [this, k] { DoImport(k, !(CtrKeyImportShiftMerges(k) && ShiftHeld())); });
        m_aImportActions.emplace_back(k, p);
    }
    auto* pMenu = new QMenu(this);
    for (TCtrKeyImportKind k : CtrKeyImportMenuKinds()) {
        if (QAction* p = ImportAction(k))
            pMenu->addAction(p);
        else
            pMenu->addSeparator();
    }
    PageAction(TCtrKeysPgAction::ckaImport)->setMenu(pMenu);
}

QAction* TfmCtrKeysPg::ImportAction(TCtrKeyImportKind AKind) const
{
    // A linear search is enough for a list of menu length. The null result is part of the
    // contract, as both menu builders take it for a separator.
    for (const auto& [k, p] : m_aImportActions)
        if (k == AKind)
            return p;
    return nullptr;
}

bool TfmCtrKeysPg::UpdateMyToolImportMenu(QMenu* AMenu)
{
    // The page owns the actions, so clearing the menu takes them out without deleting them, and
    // the same objects are added again below.
    AMenu->clear();
    for (TCtrKeyImportKind k : CtrKeyImportMenuKinds()) {
        QAction* p = ImportAction(k);
        if (p == nullptr) {
            AMenu->addSeparator();
            continue;
        }
        AMenu->addAction(p);
        if (g_pAppSettings != nullptr && k == g_pAppSettings->m_nCtrKeyImportKind)
            AMenu->setDefaultAction(p);
    }
    return true;
}

bool TfmCtrKeysPg::DoImport(TCtrKeyImportKind AKind, bool AClear)
{
    // Text in an open cell editor is dropped, not stored, before the keys are changed by the
    // import.
    StopCellEdit(false);
    // The importer lives for this one call and uses the page as its host: file dialogs, progress,
    // the choice of another controller and error display come back through the ICtrKeyImportHost
    // methods below.
    TCtrKeyImporter importer(CtrInfo(), *this, kOffice);
    return importer.DoImport(AKind, AClear);
}

TKeyDropResult TfmCtrKeysPg::DropFiles(const QStringList& AFiles, bool AAddAll)
{
    StopCellEdit(false);
    TCtrKeyImporter importer(CtrInfo(), *this, kOffice);
    // ImportDroppedKeyFiles decides on the files and calls the lambda to load one, telling it
    // through AClear whether the present keys are to be cleared.
    const TKeyDropResult r = ImportDroppedKeyFiles(
        CtrInfo(), AFiles, AAddAll, !OfficeConverterPath().isEmpty(),
        [&](const QString& AFile, TDroppedKeyFile AKind, bool AClear) {
            // JSON is read straight into the controller's data and needs no starter. This branch
            // reports success unless the read throws.
            if (AKind == TDroppedKeyFile::dkfJson) {
                CtrInfo().ImportKeysFromJsonFile14(AFile, AClear);
                return true;
            }
            return importer.RunStarter(DroppedFileStarter(AKind), {AFile}, AClear);
        });
    // The messages of all files are shown together in one box, one per line, with the error icon
    // if the drop failed and the warning icon otherwise.
    if (!r.aMessages.isEmpty())
        AppMsgBox(r.aMessages.join(QLatin1Char('\n')), r.fFailed ? TMsgBoxIcon::Error : TMsgBoxIcon::Warning,
                  TMsgBoxButtons::Ok);
    return r;
}

// ---- ICtrKeyImportHost ----

TPathDialogAnswer TfmCtrKeysPg::AskKeyFiles(const TPathDialogRequest& ARequest)
{
    return ExecutePathDialog(Host().DialogParent(this), ARequest);
}

bool TfmCtrKeysPg::RunKeyImport(const QString& ACaption, const std::function<void(IProcessingDlg* ADlg)>& AWork)
{
    // fRan separates a dialog that ran the work and returned false from one that was not there. In
    // the first case the dialog's result is final; only in the second is the work run directly, so
    // it does not run twice.
    bool fRan = false;
    try {
        const bool fDone = g_pApp != nullptr && g_pApp->DoProgressDlg(ACaption, [&](IProcessingDlg* ADlg) {
            fRan = true;
            AWork(ADlg);
        });
        if (fRan)
            return fDone;
        // No progress dialog to run it in (none installed): the work runs here.
        AWork(nullptr);
        return true;
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
}

void TfmCtrKeysPg::ShowNoKeyRows(bool AEmpty)
{
    // Only the table's row count changes; the view data stay as they are. Passing false brings
    // back the count the view has at that moment.
    lvItems->SetItemCount(AEmpty ? 0 : m_oViewData->GetCount());
}

std::optional<uint32_t> TfmCtrKeysPg::ChooseOtherCtr(uint32_t ASelfCtrId)
{
    TfmChooseCtrDlg dlg(Host().DialogParent(this));
    // The dialog must know the controller's own id before it is run. Cancelling gives nullopt,
    // which stays distinct from every id.
    dlg.FSelfCtrId = ASelfCtrId;
    if (ExecModalForm(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.m_nCtrId;
}

bool TfmCtrKeysPg::GenerateKeys()
{
    // The result stays false when the dialog is cancelled and also when the guarded call ends
    // early.
    bool fDone = false;
    Guarded([&] { fDone = ShowGenDbParamDlg(Host().DialogParent(this), CtrInfo()); });
    return fDone;
}

void TfmCtrKeysPg::ShowImportError(std::exception_ptr AError)
{
    ShowAppException(AError);
}
