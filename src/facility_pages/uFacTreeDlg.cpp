/*
 * Runs a dialog that edits the name, parent and description of one item or several at once. The
 * values live in the state object m_oData; the controls are filled from it at the first show and
 * read back in Apply. The constructor makes the controls but does not lay them out: ParentLine and
 * ButtonRow give ready rows for that, and FinishCreate sets the font and restores the window.
 * Filling the controls happens under TLockCtrlEvents, so that only the user's edits enable
 * "Apply".
 */
#include "facility_pages/uFacTreeDlg.h"

#include "app/uAppMsgBox.h"
#include "foundation/uStrUtils.h"
#include "main_window/uPageHost.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uKitForms.h"
#include "foundation/uTextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using TTreeDlgParam = TFacTreeDlgState::TParamId;

} // namespace

TFacTreeDlg::TFacTreeDlg(IPageHost& AHost, std::unique_ptr<TFacTreeDlgState> AData, const TKind& AKind,
                         QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(std::move(AData)), m_oKind(AKind)
{
    setWindowTitle(m_oKind.m_sCaption);
    CreateControls();
    InstallHelpKey(this, m_oKind.m_nHelpContext);
}

TFacTreeDlg::~TFacTreeDlg() = default;

void TFacTreeDlg::CreateControls()
{
    labName = new QLabel(tr("Name:"), this);
    edtName = new QLineEdit(this);
    labParent = new QLabel(m_oKind.m_sBaseLabel, this);
    chkParent = new QCheckBox(this);
    // Both check boxes stay hidden until Opened knows whether they are needed.
    chkParent->hide();
    cbParent = new QComboBox(this);
    chkDescription = new QCheckBox(tr("Description"), this);
    chkDescription->hide();
    grDescription = new TCheckGroupBox(tr("Description"), this);
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    btnOk = new QPushButton(tr("OK"), this);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnApply = new QPushButton(tr("Apply"), this);
    btnOk->setDefault(true);
    const std::pair<QObject*, const char*> aNames[] = {
        {labName, "labName"},       {edtName, "edtName"},           {labParent, "labParent"},
        {chkParent, "chkParent"},   {cbParent, "cbParent"},         {grDescription, "grDescription"},
        {chkDescription, "chkDescription"}, {edtDescription, "edtDescription"}, {btnOk, "btnOk"},
        {btnCancel, "btnCancel"},   {btnApply, "btnApply"}};
    for (const auto& [pObj, sName] : aNames)
        pObj->setObjectName(QLatin1String(sName));

    // Applies even when nothing was modified, and closes only on success, so after an error the
    // dialog stays open with the input.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(edtName, &QLineEdit::textEdited, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModifiedFlag(true);
    });
    // Unlike textEdited, textChanged also fires when the program sets the text, so this check is
    // what keeps LoadControls from marking the dialog as modified.
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (g_nLockCtrlEvents == 0)
            SetModifiedFlag(true);
    });
    connect(cbParent, &QComboBox::activated, this, [this](int AIndex) {
        if (g_nLockCtrlEvents != 0)
            return;
        // The index is the position in BaseTexts, so the combo box must keep the order of that
        // list.
        m_oData->ChooseBase(AIndex);
        SetModifiedFlag(true);
    });
    // Ticking a box puts its parameter into m_nCurrParams, and clearing it takes the parameter
    // out; UpdateCtrlState then enables or disables the field. The signal is clicked, which
    // setChecked in Opened does not raise.
    const auto paramBox = [this](QCheckBox* ABox, TTreeDlgParam AParam) {
        connect(ABox, &QCheckBox::clicked, this, [this, AParam](bool AOn) {
            if (g_nLockCtrlEvents != 0)
                return;
            if (AOn)
                m_oData->m_nCurrParams.Include(AParam);
            else
                m_oData->m_nCurrParams.Exclude(AParam);
            UpdateCtrlState();
            SetModifiedFlag(true);
        });
    };
    paramBox(chkParent, TTreeDlgParam::piParent);
    paramBox(chkDescription, TTreeDlgParam::piDescription);
}

// Holds both the check box and the label; Opened shows just one of them.
QHBoxLayout* TFacTreeDlg::ParentLine()
{
    auto* pLine = new QHBoxLayout;
    pLine->addWidget(chkParent);
    pLine->addWidget(labParent, 1);
    return pLine;
}

QHBoxLayout* TFacTreeDlg::ButtonRow()
{
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btnOk);
    pButtons->addWidget(btnCancel);
    pButtons->addWidget(btnApply);
    return pButtons;
}

// Not called by the constructor, so the code that builds the form has to do it. The position slot
// is the one done() saves to.
void TFacTreeDlg::FinishCreate()
{
    ApplyDialogFont(this);
    RestoreFormState(this, m_oKind.m_nPosSlot);
}

void TFacTreeDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // Opening the state again at a later show would overwrite what the user has entered.
    if (!m_fShown) {
        m_fShown = true;
        Opened();
    }
}

void TFacTreeDlg::Opened()
{
    // Comes first, because the item count and the parameters read below are those of the opened
    // state.
    m_oData->Open();
    const TFacTreeDlgState& d = *m_oData;
    {
        TLockCtrlEvents lock;
        labName->setEnabled(d.m_nItemCount <= 1);
        // With piParent in m_nParams the plain label is shown. Without it an unticked check box
        // with the label's text takes its place, and the user ticks it to set the parent. The
        // description works the same way, with its check box handed to the group box.
        const bool fParentShared = d.m_nParams.Contains(TTreeDlgParam::piParent);
        chkParent->setVisible(!fParentShared);
        chkParent->setChecked(false);
        chkParent->setText(fParentShared ? QString() : labParent->text());
        labParent->setVisible(fParentShared);
        const bool fDescShared = d.m_nParams.Contains(TTreeDlgParam::piDescription);
        grDescription->SetCheckComponent(fDescShared ? nullptr : chkDescription);
        chkDescription->setVisible(!fDescShared);
        chkDescription->setChecked(false);
    }
    FillParentList();
    LoadControls();
    SetModifiedFlag(false);
    // When three items are edited, the English caption ends in " (3 pcs.)"; a single item or a new
    // one keeps the plain caption.
    if (!d.CreateMode() && d.m_nItemCount > 1)
        setWindowTitle(m_oKind.m_sCaption + QStringLiteral(" (") + tr("%1 pcs.").arg(d.m_nItemCount) +
                       QStringLiteral(")"));
}

void TFacTreeDlg::FillParentList()
{
    // Clearing and refilling change the current entry; under the lock this is not taken for a
    // choice of the user.
    TLockCtrlEvents lock;
    cbParent->clear();
    cbParent->addItems(m_oData->BaseTexts());
    cbParent->setCurrentIndex(m_oData->BaseIndex());
}

void TFacTreeDlg::LoadControls()
{
    TLockCtrlEvents lock;
    edtName->setText(m_oData->m_sName);
    // Apply reads this mark and the document's one to tell which texts the user has edited.
    edtName->setModified(false);
    edtDescription->setPlainText(m_oData->m_sDescription);
    edtDescription->document()->setModified(false);
    UpdateCtrlState();
}

// A field can be edited only while its parameter is in m_nCurrParams, the set that the check boxes
// change.
void TFacTreeDlg::UpdateCtrlState()
{
    cbParent->setEnabled(m_oData->m_nCurrParams.Contains(TTreeDlgParam::piParent));
    edtDescription->setEnabled(m_oData->m_nCurrParams.Contains(TTreeDlgParam::piDescription));
}

void TFacTreeDlg::SetModifiedFlag(bool AValue)
{
    m_fModified = AValue;
    btnApply->setEnabled(AValue);
}

// Takes over the edited texts, lets the state apply them and reports the outcome. True only when
// the state was applied; otherwise the modified marks stay, and the next try reads the texts
// again.
bool TFacTreeDlg::Apply()
{
    TFacTreeDlgState& d = *m_oData;
    // A text that was not edited is not read back, so the state keeps its value without trimming
    // or conversion.
    if (edtName->isModified())
        d.m_sName = Trim(edtName->text());
    if (edtDescription->document()->isModified())
        d.m_sDescription = MemoTextToStored(Trim(edtDescription->toPlainText()));
    using R = TFacTreeDlgState::TApplyResult;
    R r = R::arRefused;
    try {
        r = d.Apply([this](const QString& AQuestion) {
            // With this confirmation switched off the answer is yes without a question; otherwise
            // the user decides.
            return !m_rHost.CanConfirm(TConfirmFlag::cfReplaceItem) ||
                   m_rHost.Confirm(AQuestion, TConfirmFlag::cfReplaceItem, this);
        });
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
    // A refusal closes nothing and shows no error message, unlike the failures below.
    if (r == R::arRefused)
        return false;
    if (r != R::arApplied) {
        AppMsgBox(d.ApplyErrorText(r), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        // Both results concern the name, so the cursor goes back to that field.
        if (r == R::arEmptyName || r == R::arBadName)
            edtName->setFocus();
        return false;
    }
    {
        TLockCtrlEvents lock;
        // The texts now match the state, so a further Apply reads them only after new edits.
        edtName->setModified(false);
        edtDescription->document()->setModified(false);
    }
    SetModifiedFlag(false);
    return true;
}

void TFacTreeDlg::done(int AResult)
{
    // Saved on OK and Cancel alike, as accept and reject both pass through done.
    SaveFormState(this, m_oKind.m_nPosSlot);
    QDialog::done(AResult);
}
