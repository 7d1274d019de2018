/*
 * Connects the table, toolbar, context menu and buttons of the key formats dialog to a working
 * copy held in m_oData. The first show fills that copy from the document, actions and the format
 * editor change it, and Apply writes it back, so nothing reaches the document earlier. Sample
 * numbers come from the number dialog, the editor or a desk reader and affect only what the table
 * displays. UpdateControls derives the enabled states from the selection and the working copy, and
 * has to run after each change of either.
 */
#include "settings_dialogs/uKeyFormatsDlg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/uKindAction.h"
#include "main_window/uPageHost.h"
#include "settings_dialogs/uKeyFormatDlg.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDialogButtons.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmKeyFormatsDlg::TfmKeyFormatsDlg(IPageHost& AHost, IDeskRdHost* AReader, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_pReaderHost(AReader), m_oReader(*g_pAppSettings, AReader)
{
    setObjectName(QStringLiteral("fmKeyFormatsDlg"));
    setWindowTitle(tr("Key number formats"));
    setSizeGripEnabled(true);
    // Actions come first, because the toolbar, the table and the menu built by CreateControls are
    // given these pointers.
    CreateActions();
    CreateControls();
    g_pAppSettings->AddNotifyHandler<&TfmKeyFormatsDlg::OnSettingsChange>(this);
    InstallHelpKey(this, HelpContext::hcKeyFormats);
    ApplyDialogFont(this);
    resize(560, 380);
    // Restoring comes after the default size, so a remembered size is not overwritten by it.
    RestoreFormState(this, TSavePosWin::spwKeyFormatsDlg);
}

TfmKeyFormatsDlg::~TfmKeyFormatsDlg()
{
    // The settings object is global and would otherwise keep calling a dialog that no longer
    // exists.
    g_pAppSettings->RemoveNotifyHandler(this);
    // The table goes before the data source it shows.
    delete lvList;
    // As a child widget the table would be destroyed by the QWidget base, after m_oData is already
    // gone, hence the explicit delete. UpdateControls tests this pointer and returns early from
    // now on.
    lvList = nullptr;
}

void TfmKeyFormatsDlg::CreateActions()
{
    using K = TMyActionKind;
    actEditAdd = NewKindAction(this, "actEditAdd", tr("Add..."), K::maEditAdd);
    actEditChange = NewKindAction(this, "actEditChange", tr("Change..."), K::maEditChange);
    actEditDelete = NewKindAction(this, "actEditDelete", tr("Delete"), K::maEditDelete);
    actEditClear = NewKindAction(this, "actEditClear", tr("Clear"), K::maEditClear);
    actEnterKeyNum = new QAction(tr("Enter key number..."), this);
    actEnterKeyNum->setObjectName(QStringLiteral("actEnterKeyNum"));
    miResetList = new QAction(tr("Reset list"), this);
    miResetList->setObjectName(QStringLiteral("miResetList"));
    connect(actEditAdd, &QAction::triggered, this, [this] { OpenEditor(-1); });
    connect(actEditChange, &QAction::triggered, this, [this] {
        // The row is tested because -1 would open the editor for a new format instead of changing
        // one.
        if (const int nRow = lvList->ItemIndex(); nRow >= 0)
            OpenEditor(nRow);
    });
    connect(actEditDelete, &QAction::triggered, this, [this] {
        // With no current row the index is negative, and the data class ignores it.
        m_oData.Delete(lvList->ItemIndex());
        // The data class refreshes the table before it sets its modified flag, so states worked
        // out during the refresh can still see the old flag. This call enables Apply; the handlers
        // below need theirs for the same reason.
        UpdateControls();
    });
    connect(actEditClear, &QAction::triggered, this, [this] {
        m_oData.Clear();
        UpdateControls();
    });
    connect(miResetList, &QAction::triggered, this, [this] {
        m_oData.ResetList();
        UpdateControls();
    });
    connect(actEnterKeyNum, &QAction::triggered, this, [this] { EnterKeyNum(); });
}

void TfmKeyFormatsDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    tbButtons = new QToolBar(this);
    tbButtons->setObjectName(QStringLiteral("tbButtons"));
    tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbButtons->addActions({actEditAdd, actEditChange, actEditDelete, actEditClear});
    tbButtons->addSeparator();
    btnDeskReader = new QToolButton(tbButtons);
    btnDeskReader->setObjectName(QStringLiteral("btnDeskReader"));
    btnDeskReader->setText(tr("Q-5 USB"));
    btnDeskReader->setCheckable(true);
    tbButtons->addWidget(btnDeskReader);
    // Uses clicked rather than toggled, so unchecking the button from code does not start the
    // reader handling again.
    connect(btnDeskReader, &QToolButton::clicked, this, [this](bool AChecked) { DeskReaderClicked(AChecked); });
    pMain->addWidget(tbButtons);

    lvList = new TListView(this);
    lvList->setObjectName(QStringLiteral("lvList"));
    lvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows stay in list order, so a header click has nothing to sort; columns can still be
    // dragged.
    lvList->header()->setSectionsClickable(false);
    lvList->header()->setSectionsMovable(true);
    lvList->setContextMenuPolicy(Qt::CustomContextMenu);
    lvList->installEventFilter(this);
    TKeyFormatViewData* pData = &m_oData.ViewData();
    // The hook is in place before the table receives the data source, so refreshes coming from the
    // data reach both the view and the buttons.
    pData->OnUpdateAllView = [this](TVirtualListViewData*) {
        lvList->UpdateView();
        UpdateControls();
    };
    lvList->SetViewData(pData);
    lvList->addActions({actEditAdd, actEditChange, actEditDelete, actEditClear});
    pMain->addWidget(lvList, 1);
    // Double click and the Enter key both go through the action, so there is a single way into the
    // editor.
    connect(lvList, &QAbstractItemView::doubleClicked, this, [this] { actEditChange->trigger(); });
    connect(lvList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateControls(); });
    connect(lvList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateControls(); });

    menuList = new QMenu(this);
    menuList->setObjectName(QStringLiteral("menuList"));
    menuList->addActions({actEditAdd, actEditChange, actEditDelete, actEditClear, miResetList});
    menuList->addSeparator();
    menuList->addAction(actEnterKeyNum);
    connect(lvList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuList->exec(lvList->viewport()->mapToGlobal(APos)); });

    const TApplyButtons buttons = MakeApplyButtons(this, [this] { return Apply(); });
    btnOk = buttons.m_pOk;
    btnCancel = buttons.m_pCancel;
    // The last pointer to be set: until now UpdateControls returned at once, which keeps signals
    // of the half-built dialog harmless.
    btnApply = buttons.m_pApply;
    pMain->addLayout(buttons.m_pRow);
}

// Makes Enter and Alt+Enter in the table open the editor. Left alone, Enter could reach the dialog
// and press its default button.
bool TfmKeyFormatsDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type nType = AEvent->type();
    if (AWatched == lvList && (nType == QEvent::KeyPress || nType == QEvent::ShortcutOverride)) {
        const auto* pKey = static_cast<QKeyEvent*>(AEvent);
        // The keypad flag is masked out so that Enter on the numeric pad counts as a plain Enter.
        const Qt::KeyboardModifiers nMods = pKey->modifiers() & ~Qt::KeypadModifier;
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) &&
            (nMods == Qt::NoModifier || nMods == Qt::AltModifier)) {
            // The key is the table's before any shortcut that holds it.
            AEvent->accept();
            // Qt sends ShortcutOverride before the key press. Accepting it claims the key, and
            // acting only on KeyPress keeps the editor from opening twice.
            if (nType == QEvent::KeyPress)
                actEditChange->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmKeyFormatsDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A dialog can be shown again after being hidden; loading a second time would replace the
    // operator's edits with the document's formats.
    if (m_fShown)
        return;
    m_fShown = true;
    m_oData.Show(g_pDbDoc->m_oKeyFmts);
    if (m_oData.Formats().Count() > 0)
        ListViewSelectAndCenter(lvList, 0, false);
    UpdateControls();
}

// Walks from one selected row to the next, starting before the first row, until the table reports
// none with a negative index.
std::vector<int> TfmKeyFormatsDlg::SelectedRows() const
{
    std::vector<int> a;
    for (int n = ListViewGetNextSelected(lvList, -1); n >= 0; n = ListViewGetNextSelected(lvList, n))
        a.push_back(n);
    return a;
}

void TfmKeyFormatsDlg::UpdateControls()
{
    if (lvList == nullptr || btnApply == nullptr) // while the controls are made, and after the table went
        return;
    // Changing needs exactly one selected row, while deleting works on the current row and needs
    // only that.
    actEditChange->setEnabled(SelectedRows().size() == 1);
    actEditDelete->setEnabled(lvList->ItemIndex() >= 0);
    actEditClear->setEnabled(m_oData.Formats().Count() > 0);
    btnApply->setEnabled(m_oData.Modified());
}

// The editor works directly on the working list, so its Apply changes that list and not the
// document. The callback may run several times while the editor is open, and it holds dlg by
// reference, which is valid because dlg lives until this method returns.
void TfmKeyFormatsDlg::OpenEditor(int AIdx)
{
    TfmKeyFormatDlg dlg(m_rHost, m_pReaderHost, m_oData.Formats(), AIdx, m_oData.ViewData().LongNum(), this);
    dlg.Data().OnApplied = [this, &dlg] {
        m_oData.EditorApplied(dlg.Data().TestNum());
        // The index is asked for after the apply, since a new or renamed format may sit at another
        // row than AIdx. The table is refreshed first, so the row exists when it is selected.
        ListViewSelectAndCenter(lvList, dlg.Data().Index(), true);
        UpdateControls();
    };
    ExecModalForm(dlg);
}

void TfmKeyFormatsDlg::EnterKeyNum()
{
    // A copy is edited, so cancelling leaves the samples as they were. A new sample does not mark
    // the dialog modified, because samples are not part of the document.
    TKeyNum num = m_oData.ViewData().LongNum();
    if (ExecKeyNumDlg(m_rHost, num, this))
        m_oData.SetSamples(num);
}

void TfmKeyFormatsDlg::DeskReaderClicked(bool AChecked)
{
    // A true result must come with a card, whose number becomes the sample at once. Otherwise the
    // button springs back.
    if (m_oReader.Toggled(AChecked))
        m_oData.SetSamples(TKeyNum(*m_oReader.Card()));
    else
        btnDeskReader->setChecked(false); // "clicked" comes from the user only
}

bool TfmKeyFormatsDlg::PmInsertCard(const TCardNum& ACard)
{
    // Without a registered reader the card is declined, and the caller learns this from the false
    // result.
    if (!m_oReader.Registered())
        return false;
    m_oData.SetSamples(TKeyNum(ACard));
    return true;
}

// On failure the modified flag is still set, as the data class clears it last, so the button stays
// enabled for another try.
bool TfmKeyFormatsDlg::Apply()
{
    try {
        m_oData.Apply(*g_pDbDoc);
    } catch (...) {
        ShowAppException(std::current_exception());
        UpdateControls();
        return false;
    }
    UpdateControls();
    return true;
}

void TfmKeyFormatsDlg::OnSettingsChange(TSimpleNotifier*)
{
    // Other settings changes are ignored; only one that touches this table's columns matters.
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiKeyFormats))
        m_oData.ViewData().UpdateColumnState(lvList, false);
}

// OK, Cancel and closing the window all end here, so the reader is released and the layout saved
// whichever way the dialog is left.
void TfmKeyFormatsDlg::done(int AResult)
{
    m_oReader.Release();
    m_oData.ViewData().UpdateColumnState(lvList, true);
    SaveFormState(this, TSavePosWin::spwKeyFormatsDlg);
    QDialog::done(AResult);
}

void ExecKeyFormatsDlg(IPageHost& AHost, IDeskRdHost* AReader, QWidget* AParent)
{
    TfmKeyFormatsDlg dlg(AHost, AReader, AParent);
    ExecModalForm(dlg);
}
