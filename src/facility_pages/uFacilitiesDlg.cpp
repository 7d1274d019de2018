/*
 * Edits the document's facilities through a working copy, m_oData, which is loaded when the dialog
 * is shown. Adding, moving, sorting, applying and changing rows first store the edit fields into
 * the current entry, and the controls are then refreshed from the copy. The copy's current index,
 * not the list widget's row, decides which entry the fields belong to. While TLockCtrlEvents is
 * held, the change handlers ignore signals raised by refilling the controls. Only DoApply writes
 * to the document.
 */
#include "facility_pages/uFacilitiesDlg.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "main_window/uFacPageLink.h"
#include "main_window/uPageHost.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitForms.h"
#include "foundation/uTextUtils.h"
#include "ui_kit/uNextAnswer.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Closes every tab that shows AFac, without asking or saving.
void CloseFacilityTabs(IPageHost& AHost, TFacility* AFac)
{
    // Runs from the last tab down, so that closing tab i does not shift the indexes still to be
    // visited.
    for (int i = AHost.TabCount() - 1; i >= 0; --i) {
        TDocTabData* pTab = AHost.TabData(i);
        // The cast gives null for a view that offers no IFacPageLink, and such a tab is passed
        // over.
        const auto* pLink = pTab != nullptr && pTab->m_nType == TDocTabType::DocTabFacility
                                ? dynamic_cast<const IFacPageLink*>(pTab->GetView())
                                : nullptr;
        if (pLink != nullptr && pLink->LinkFacility() == AFac)
            AHost.CloseTab(i, false, false, true);
    }
}

// A QPushButton does not follow a QAction by itself, so the click and the enabled state are wired
// here. The text is taken once; later text changes of the action do not reach the button.
QPushButton* ActionButton(QAction* AAction, QWidget* AParent)
{
    auto* pButton = new QPushButton(AAction->text(), AParent);
    QObject::connect(pButton, &QPushButton::clicked, AAction, &QAction::trigger);
    // The button is the context object, so the connection ends with it and the lambda cannot touch
    // a destroyed button.
    QObject::connect(AAction, &QAction::changed, pButton, [pButton, AAction] { pButton->setEnabled(AAction->isEnabled()); });
    return pButton;
}

} // namespace

TfmFacilitiesDlg::TfmFacilitiesDlg(IPageHost& AHost, QWidget* AParent) : QDialog(AParent), m_rHost(AHost)
{
    setObjectName(QStringLiteral("fmFacilitiesDlg"));
    setWindowTitle(tr("Facilities"));
    CreateControls();
    // The default size is set before RestoreFormState, so that whatever is restored has the last
    // word.
    resize(560, 360);
    InstallHelpKey(this, HelpContext::hcFacilities);
    InstallFormShortCutToEdit(this);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwFacilitiesDlg);
}

// Saves under the same key that the constructor restores from, however the dialog was closed. The
// child controls still exist here, since the base class deletes them afterwards.
TfmFacilitiesDlg::~TfmFacilitiesDlg()
{
    SaveFormState(this, TSavePosWin::spwFacilitiesDlg);
}

// Lays out a grid: the list in column 0, the buttons in column 1, the edit fields in column 2, and
// the dialog buttons across all three in row 3. The signals are connected before there is any
// data; showEvent fills the controls later.
void TfmFacilitiesDlg::CreateControls()
{
    auto* pMain = new QGridLayout(this);
    auto* labContents = new QLabel(tr("Me&nu contents:"), this);
    lbContents = new QListWidget(this);
    lbContents->setObjectName(QStringLiteral("lbContents"));
    labContents->setBuddy(lbContents);
    pMain->addWidget(labContents, 0, 0);
    pMain->addWidget(lbContents, 1, 0, 2, 1);

    actEditAdd = new QAction(tr("&Add"), this);
    actEditDelete = new QAction(tr("&Delete"), this);
    // Without settings the actions still work from their buttons, just without shortcuts.
    if (g_pAppSettings != nullptr) {
        actEditAdd->setShortcut(ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maEditAdd].m_nHK));
        actEditDelete->setShortcut(
            ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maEditDelete].m_nHK));
    }
    // Being a child of the dialog is not enough for a shortcut: Qt reacts to it only once the
    // action is added to a widget.
    addAction(actEditAdd);
    addAction(actEditDelete);
    connect(actEditAdd, &QAction::triggered, this, [this] { DoAdd(); });
    connect(actEditDelete, &QAction::triggered, this, [this] { DoDelete(false); });
    auto* pButtons = new QVBoxLayout;
    btnAdd = ActionButton(actEditAdd, this);
    btnDelete = ActionButton(actEditDelete, this);
    btnMoveUp = new QPushButton(tr("Move &Up"), this);
    btnMoveDown = new QPushButton(tr("Move Do&wn"), this);
    btnSort = new QPushButton(tr("&Sort"), this);
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { DoMoveUp(); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { DoMoveDown(); });
    connect(btnSort, &QPushButton::clicked, this, [this] { DoSort(); });
    for (QPushButton* p : {btnAdd, btnDelete, btnMoveUp, btnMoveDown, btnSort}) {
        // Push buttons in a QDialog are auto-default, so a focused one would take the Enter key
        // over from OK.
        p->setAutoDefault(false);
        pButtons->addWidget(p);
    }
    pButtons->addStretch();
    pMain->addLayout(pButtons, 1, 1, 2, 1);

    labTitle = new QLabel(tr("&Title:"), this);
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    labTitle->setBuddy(edtTitle);
    labDescription = new QLabel(tr("&Description:"), this);
    edtDescription = new QPlainTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    labDescription->setBuddy(edtDescription);
    auto* pProps = new QVBoxLayout;
    for (QWidget* p : std::initializer_list<QWidget*>{labTitle, edtTitle, labDescription, edtDescription})
        pProps->addWidget(p);
    pMain->addLayout(pProps, 1, 2, 2, 1);
    // textEdited comes from user input alone, but the memo's textChanged also comes from
    // setPlainText, which is why ParamChange has to check the lock.
    connect(edtTitle, &QLineEdit::textEdited, this, [this] { ParamChange(); });
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] { ParamChange(); });
    connect(lbContents, &QListWidget::currentRowChanged, this, [this](int ARow) { ListRowChanged(ARow); });

    auto* pBox = new QDialogButtonBox(this);
    btnApply = pBox->addButton(tr("Apply"), QDialogButtonBox::ApplyRole);
    btnOk = pBox->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = pBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    btnOk->setDefault(true);
    connect(btnApply, &QPushButton::clicked, this, [this] { DoApply(); });
    // The box's accepted signal is left unconnected, so the dialog stays open when DoApply returns
    // false.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (DoApply())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    pMain->addWidget(pBox, 3, 0, 1, 3);
    pMain->setColumnStretch(0, 2);
    pMain->setColumnStretch(2, 3);
}

// The copy must be loaded before the three updates, as they read only from it.
void TfmFacilitiesDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (g_pDbDoc != nullptr)
        m_oData.Load(*g_pDbDoc);
    FillList();
    UpdatePropView();
    UpdateCtrlState();
}

// Rebuilds the whole list in the copy's order, so that a row number is also an index into Items().
// Without the lock, clear() and setCurrentRow() would reach ListRowChanged, which could store the
// edit fields' old text into the wrong entry. A current index of -1 leaves no row selected.
void TfmFacilitiesDlg::FillList()
{
    TLockCtrlEvents lock;
    lbContents->clear();
    for (const TFacItem& item : m_oData.Items())
        lbContents->addItem(item.m_sTitle);
    lbContents->setCurrentRow(m_oData.CurSel());
}

void TfmFacilitiesDlg::RewriteLine(int AIdx)
{
    if (QListWidgetItem* pItem = lbContents->item(AIdx))
        pItem->setText(m_oData.Items()[size_t(AIdx)].m_sTitle);
}

// Loads the current entry into the fields, or empties them when there is none. The lock keeps this
// from counting as an edit, which would set the modified flag just by showing an entry.
void TfmFacilitiesDlg::UpdatePropView()
{
    TLockCtrlEvents lock;
    const TFacItem* pCurr = m_oData.Current();
    edtTitle->setText(pCurr != nullptr ? pCurr->m_sTitle : QString());
    edtTitle->setModified(false);
    edtDescription->setPlainText(pCurr != nullptr ? pCurr->m_sDescription : QString());
}

// Raises the flag at the first change, so that Apply becomes available while typing. The text
// itself stays in the fields until ValidateAndSaveProp stores it.
void TfmFacilitiesDlg::ParamChange()
{
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.SetModified(true);
    UpdateCtrlState();
}

// Moves the fields' text into the current entry and its list row. With no current entry there is
// nothing to check, so the caller may go on; on false the caller must stop, or the refused text
// would be lost at the next refresh.
bool TfmFacilitiesDlg::ValidateAndSaveProp()
{
    const int nCurr = m_oData.CurSel();
    if (nCurr < 0)
        return true;
    if (!m_oData.StoreCurrent(edtTitle->text(), MemoTextToStored(edtDescription->toPlainText()))) {
        AppMsgBox(tr("The field must be filled in."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        edtTitle->setFocus();
        return false;
    }
    RewriteLine(nCurr);
    return true;
}

// The widget has already moved to ARow, but CurSel() still names the entry whose text is in the
// fields. Going from row 2 to row 5, the text is stored into entry 2 first, and only then does
// entry 5 become current.
void TfmFacilitiesDlg::ListRowChanged(int ARow)
{
    if (g_nLockCtrlEvents != 0 || ARow == m_oData.CurSel())
        return;
    if (!ValidateAndSaveProp()) {
        TLockCtrlEvents lock;
        // The entry left behind has no title, so the selection goes back to it and the fields keep
        // showing it.
        lbContents->setCurrentRow(m_oData.CurSel());
        return;
    }
    m_oData.SetCurSel(ARow);
    UpdatePropView();
    UpdateCtrlState();
}

bool TfmFacilitiesDlg::DoAdd()
{
    // Add makes the new entry current and the fields are then reloaded, so the text typed for the
    // old entry has to be stored before that.
    if (!ValidateAndSaveProp())
        return false;
    m_oData.Add();
    FillList();
    UpdatePropView();
    UpdateCtrlState();
    return true;
}

// Does not store the fields first: the entry is going away, and one whose title edit was emptied
// can still be deleted. The question shows the title held in the copy, not the text being typed.
bool TfmFacilitiesDlg::DoDelete(bool AForce)
{
    const TFacItem* pCurr = m_oData.Current();
    if (pCurr == nullptr)
        return false;
    if (!pCurr->m_sTitle.isEmpty() && !AForce && m_rHost.CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !m_rHost.Confirm(tr("Delete \"%1\"?").arg(pCurr->m_sTitle), TConfirmFlag::cfDeleteItem, this))
        return false;
    m_oData.Delete();
    FillList();
    UpdatePropView();
    UpdateCtrlState();
    return true;
}

bool TfmFacilitiesDlg::DoMoveUp()
{
    // The range check comes first, so that an impossible move does not raise the missing-title
    // error. The fields need no reload, because the same entry stays current.
    if (!m_oData.CanMoveUp() || !ValidateAndSaveProp())
        return false;
    m_oData.MoveUp();
    FillList();
    UpdateCtrlState();
    return true;
}

bool TfmFacilitiesDlg::DoMoveDown()
{
    if (!m_oData.CanMoveDown() || !ValidateAndSaveProp())
        return false;
    m_oData.MoveDown();
    FillList();
    UpdateCtrlState();
    return true;
}

bool TfmFacilitiesDlg::DoSort()
{
    // Sorting goes by the stored titles, so a title just typed must be in the copy first.
    if (m_oData.Items().empty() || !ValidateAndSaveProp())
        return false;
    m_oData.Sort();
    FillList();
    UpdatePropView();
    UpdateCtrlState();
    return true;
}

// Writes the copy, closing the tabs of each facility just before it is deleted. On failure the
// entries stay in the copy for another try.
bool TfmFacilitiesDlg::DoApply()
{
    if (!ValidateAndSaveProp())
        return false;
    try {
        m_oData.Apply(*g_pDbDoc, [this](TFacility* AFac) { CloseFacilityTabs(m_rHost, AFac); });
    } catch (...) {
        ShowAppException(std::current_exception());
        UpdateCtrlState();
        return false;
    }
    UpdateCtrlState();
    return true;
}

void TfmFacilitiesDlg::UpdateCtrlState()
{
    const bool fAny = !m_oData.Items().empty();
    const bool fCurrent = m_oData.Current() != nullptr;
    // Disabling the action as well as the button also turns off its shortcut when the list is
    // empty.
    actEditDelete->setEnabled(fAny);
    btnDelete->setEnabled(fAny);
    btnSort->setEnabled(fAny);
    btnMoveUp->setEnabled(m_oData.CanMoveUp());
    btnMoveDown->setEnabled(m_oData.CanMoveDown());
    btnApply->setEnabled(m_oData.Modified());
    for (QWidget* p : std::initializer_list<QWidget*>{labTitle, edtTitle, labDescription, edtDescription})
        p->setEnabled(fCurrent);
}

// The result of the modal run is not needed, since DoApply has already written the data before OK
// closes the dialog.
void ShowFacilitiesDlg(QWidget* AParent, IPageHost& AHost)
{
    TfmFacilitiesDlg dlg(AHost, AParent);
    ExecModalForm(dlg);
}
