/*
 * Lets the user edit a facility's posts in a list with one title field below it. Edits go to the
 * working copy first, then the view data rebuilds its rows and ShowRows selects row m_nCurSel
 * again, so that index must be set before each rebuild. Selection changes made by the user take
 * the other way: they are gathered into one deferred HandleSelection, which sets m_nCurSel and
 * fills the title field. g_nLockCtrlEvents keeps the two ways from triggering each other. The
 * facility itself changes only in Apply.
 */
#include "facility_pages/uFacPostsDlg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDialogButtons.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The view data keeps a reference to m_oData, so m_oData has to stay declared before m_oVD in the
// class.
TfmFacPostsDlg::TfmFacPostsDlg(IPageHost& AHost, TFacility& AFacility, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(AFacility), m_oVD(m_oData)
{
    setObjectName(QStringLiteral("fmFacPostsDlg"));
    setWindowTitle(tr("List of positions"));
    CreateControls();
    InstallHelpKey(this, HelpContext::hcPosts);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwPostsDlg);
    g_pAppSettings->AddNotifyHandler<&TfmFacPostsDlg::SettingsChange>(this);
}

TfmFacPostsDlg::~TfmFacPostsDlg()
{
    // Undoes the registration of the constructor; a later settings change would otherwise call a
    // destroyed dialog.
    g_pAppSettings->RemoveNotifyHandler(this);
    // The list goes before the view data it shows.
    delete lvPosts;
    // As a child widget the list would be deleted only by the base class destructor, when m_oVD is
    // already gone.
    lvPosts = nullptr;
}

void TfmFacPostsDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    lvPosts = new TListView(this);
    lvPosts->setObjectName(QStringLiteral("lvPosts"));
    lvPosts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPosts->setContextMenuPolicy(Qt::CustomContextMenu);
    lvPosts->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    pMain->addWidget(lvPosts, 1);

    auto* pEdit = new QHBoxLayout;
    labTitle = new QLabel(tr("&Title:"), this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    labTitle->setBuddy(edtTitle);
    btnAdd = new QPushButton(tr("&Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(tr("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    pEdit->addWidget(labTitle);
    pEdit->addWidget(edtTitle, 1);
    pEdit->addWidget(btnAdd);
    pEdit->addWidget(btnDelete);
    pMain->addLayout(pEdit);

    const TApplyButtons buttons = MakeApplyButtons(this, [this] { return Apply(); });
    btnOk = buttons.m_pOk;
    btnCancel = buttons.m_pCancel;
    btnApply = buttons.m_pApply;
    pMain->addLayout(buttons.m_pRow);
    resize(360, 420);

    actEditAdd = new QAction(tr("&Add"), this);
    actEditAdd->setObjectName(QStringLiteral("actEditAdd"));
    actEditDelete = new QAction(tr("&Delete"), this);
    actEditDelete->setObjectName(QStringLiteral("actEditDelete"));
    // The icons are borrowed from the main window's actions; without such an action the menu item
    // has none.
    if (QAction* a = m_rHost.MainAction(TMyActionKind::maEditAdd))
        actEditAdd->setIcon(a->icon());
    if (QAction* a = m_rHost.MainAction(TMyActionKind::maEditDelete))
        actEditDelete->setIcon(a->icon());
    menuPost = new QMenu(this);
    menuPost->setObjectName(QStringLiteral("menuPost"));
    menuPost->addActions({actEditAdd, actEditDelete});
    connect(actEditAdd, &QAction::triggered, this, [this] { AddPost(); });
    connect(actEditDelete, &QAction::triggered, this, [this] { DeletePost(); });
    // The buttons trigger the menu's actions, so both ways run the same code.
    connect(btnAdd, &QPushButton::clicked, actEditAdd, &QAction::trigger);
    connect(btnDelete, &QPushButton::clicked, actEditDelete, &QAction::trigger);
    // textEdited comes from the user's typing only, not from the setText in HandleSelection.
    connect(edtTitle, &QLineEdit::textEdited, this, [this] { TitleEdited(); });

    m_oVD.OnUpdateAllView = [this](TVirtualListViewData*) { ShowRows(); };
    lvPosts->SetViewData(&m_oVD);
    m_oVD.UpdateColumnState(lvPosts, false);
    // Moving to another row can raise both signals; SelectionChanged merges them into one
    // handling.
    connect(lvPosts->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(lvPosts->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); });
    connect(lvPosts, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuPost->popup(lvPosts->viewport()->mapToGlobal(APos)); });
    connect(lvPosts->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        const TListColumns columns = lvPosts->GetColumns();
        m_rHost.ShowColumnsMenu(TMyTableId::mtiPosts, lvPosts->header()->mapToGlobal(APos), &columns, false);
    });
    // Only a column moved by the user is recorded, not a move made while control events are
    // locked.
    connect(lvPosts->header(), &QHeaderView::sectionMoved, this, [this] {
        if (g_nLockCtrlEvents == 0)
            m_oVD.UpdateColumnState(lvPosts, true);
    });
}

// The copy is loaded at the first show only; loading it at a later one would drop edits not yet
// applied. HandleSelection is called directly because ShowRows selects the row under the lock,
// where SelectionChanged ignores it.
void TfmFacPostsDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (m_fShown)
        return;
    m_fShown = true;
    m_oData.Load();
    m_nCurSel = m_oData.Count() > 0 ? 0 : -1;
    SetModified(false);
    m_oVD.UpdateAllView();
    HandleSelection();
}

void TfmFacPostsDlg::ShowRows()
{
    // Without the lock the selection set here would schedule HandleSelection, which resets the
    // title field while the user types in it.
    TLockCtrlEvents lock;
    lvPosts->UpdateView();
    if (m_nCurSel >= 0 && m_nCurSel < m_oData.Count())
        ListViewSelectAndCenter(lvPosts, m_nCurSel, true);
    else
        lvPosts->clearSelection();
    UpdateButtons();
}

// Waits for the event loop, so a burst of signals is handled once, with the final selection. A
// direct call of HandleSelection in the meantime clears the flag, and the timer then does nothing.
void TfmFacPostsDlg::SelectionChanged()
{
    if (g_nLockCtrlEvents != 0 || m_fUpdatePropView)
        return;
    m_fUpdatePropView = true;
    QTimer::singleShot(0, this, [this] {
        if (m_fUpdatePropView)
            HandleSelection();
    });
}

void TfmFacPostsDlg::HandleSelection()
{
    m_fUpdatePropView = false;
    const int nRow = lvPosts->ItemIndex();
    // The current row counts only if it is also selected; otherwise m_nCurSel becomes -1 and the
    // title field is emptied and disabled.
    const bool fSel = nRow >= 0 && nRow < m_oData.Count() && lvPosts->IsRowSelected(nRow);
    m_nCurSel = fSel ? nRow : -1;
    const QString sName = fSel ? m_oData.Post(nRow)->m_sTitle : QString();
    labTitle->setEnabled(fSel);
    edtTitle->setEnabled(fSel);
    {
        TLockCtrlEvents lock;
        edtTitle->setText(sName);
    }
    // After "Add" the user can type the title at once, while someone moving through the list with
    // the keys keeps the focus there.
    if (fSel && !lvPosts->hasFocus())
        edtTitle->setFocus();
    UpdateButtons();
}

void TfmFacPostsDlg::TitleEdited()
{
    if (g_nLockCtrlEvents != 0 || m_nCurSel < 0)
        return;
    const int nRow = m_oData.Rename(m_nCurSel, edtTitle->text());
    // The post may have moved, so the selection follows it to its new row before the rebuild.
    // HandleSelection is not called, which leaves the text and cursor of the title field alone.
    m_nCurSel = nRow;
    m_oVD.UpdateAllView();
    SetModified(true);
}

void TfmFacPostsDlg::AddPost()
{
    m_nCurSel = m_oData.Add();
    m_oVD.UpdateAllView();
    HandleSelection();
    SetModified(true);
}

void TfmFacPostsDlg::DeletePost()
{
    if (m_nCurSel < 0)
        return;
    const QString sQuestion = m_oData.DeleteQuestion(m_nCurSel);
    // An empty question, or a confirmation that the host reports as switched off, deletes the row
    // without asking.
    if (!sQuestion.isEmpty() && m_rHost.CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !m_rHost.Confirm(sQuestion, TConfirmFlag::cfDeleteItem, this))
        return;
    m_nCurSel = m_oData.Delete(m_nCurSel);
    m_oVD.UpdateAllView();
    HandleSelection();
    SetModified(true);
}

void TfmFacPostsDlg::SetModified(bool AValue)
{
    m_fModified = AValue;
    UpdateButtons();
}

void TfmFacPostsDlg::UpdateButtons()
{
    // Depends on there being posts, not on a selection; DeletePost itself returns when no row is
    // selected.
    const bool fAny = m_oData.Count() > 0;
    actEditDelete->setEnabled(fAny);
    btnDelete->setEnabled(fAny);
    btnApply->setEnabled(m_fModified);
}

bool TfmFacPostsDlg::Apply()
{
    try {
        m_oData.Apply();
    } catch (...) {
        // The modified state stays set, so "Apply" remains enabled for another try.
        ShowAppException(std::current_exception());
        return false;
    }
    SetModified(false);
    // The numbers of employees are found by database id, and applying can change the ids in the
    // copy.
    m_oVD.UpdateAllView();
    return true;
}

void TfmFacPostsDlg::SettingsChange(TSimpleNotifier*)
{
    // Columns are set up again only when the change concerns the posts table.
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiPosts))
        m_oVD.UpdateColumnState(lvPosts, false);
}

// Accepting and rejecting both end here, so the columns and the window's state are saved even when
// the edits are dropped.
void TfmFacPostsDlg::done(int AResult)
{
    if (lvPosts != nullptr)
        m_oVD.UpdateColumnState(lvPosts, true);
    SaveFormState(this, TSavePosWin::spwPostsDlg);
    QDialog::done(AResult);
}

bool ExecFacPostsDlg(IPageHost& AHost, TFacility& AFacility, QWidget* AParent)
{
    TfmFacPostsDlg dlg(AHost, AFacility, AParent);
    // False does not mean that nothing was written: posts may have been applied before the dialog
    // was cancelled.
    return ExecModalForm(dlg) == QDialog::Accepted;
}
