/*
 * Builds the group properties dialog and moves values between its widgets and m_oData, which does
 * the checking and applying. The caller fills m_oData first; the first show event then prepares it
 * and loads the widgets. Name and description edits only raise flags and are collected in DoApply,
 * while the base group and the check boxes write to m_oData at once. A shared lock counter keeps
 * programmatic loading from being taken for user edits.
 */
#include "main_window/connection_page/CtrGroupDlg.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "foundation/uStrUtils.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrGroup.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uWinStateForm.h"
#include "foundation/uTextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using P = TCtrGroupDlgData::TParamId;

// A counter rather than a bool, because the locks nest: DoUpdateCtrlData raises it to 1,
// UpdateParentCombo to 2 and back to 1, so the description is still loaded under the lock.
struct TGroupDlgLock
{
    explicit TGroupDlgLock(int& ACount) : m_rCount(ACount) { ++m_rCount; }
    ~TGroupDlgLock() { --m_rCount; }
    int& m_rCount;
};

} // namespace

TfmCtrGroupDlg::TfmCtrGroupDlg(QWidget* AParent, IPageHost* AHost) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmCtrGroupDlg"));
    setWindowTitle(tr("Controller Group Properties"));
    auto* pGrid = new QGridLayout(this);
    labName = new QLabel(tr("Name:"), this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    labName->setBuddy(edtName);
    labParent = new QLabel(tr("Base Group:"), this);
    chkParent = new QCheckBox(this);
    chkParent->setObjectName(QStringLiteral("chkParent"));
    chkParent->hide();
    cbParent = new QComboBox(this);
    cbParent->setObjectName(QStringLiteral("cbParent"));
    chkDescription = new QCheckBox(tr("Description"), this);
    chkDescription->setObjectName(QStringLiteral("chkDescription"));
    chkDescription->hide();
    grDescription = new TCheckGroupBox(this);
    grDescription->setObjectName(QStringLiteral("grDescription"));
    auto* pDescLayout = new QVBoxLayout(grDescription);
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    pDescLayout->addWidget(edtDescription);
    pGrid->addWidget(labName, 0, 0);
    pGrid->addWidget(edtName, 0, 1);
    // The label and the check box share one grid cell; FormShow leaves exactly one of them
    // visible.
    pGrid->addWidget(labParent, 1, 0);
    pGrid->addWidget(chkParent, 1, 0);
    pGrid->addWidget(cbParent, 1, 1);
    pGrid->addWidget(grDescription, 2, 0, 1, 2);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnApply = new QPushButton(tr("Apply"), this);
    btnApply->setEnabled(false);
    pButtons->addWidget(btnOk);
    pButtons->addWidget(btnCancel);
    pButtons->addWidget(btnApply);
    pGrid->addLayout(pButtons, 3, 0, 1, 2);

    connect(edtName, &QLineEdit::textEdited, this, [this] {
        if (m_nLockChanges == 0) {
            m_fNameModified = true;
            SetModifiedFlag(true);
        }
    });
    // Unlike textEdited, textChanged also fires on setPlainText, so without the lock test loading
    // the description would mark it as modified.
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (m_nLockChanges == 0) {
            m_fDescModified = true;
            SetModifiedFlag(true);
        }
    });
    connect(cbParent, &QComboBox::activated, this, &TfmCtrGroupDlg::cbParentSelect);
    // The check box decides whether the base group belongs to m_nCurrParams, and UpdateCtrlState
    // enables the combo box to match.
    connect(chkParent, &QCheckBox::clicked, this, [this](bool AChecked) {
        if (m_nLockChanges != 0)
            return;
        AChecked ? m_oData.m_nCurrParams.Include(P::piParent) : m_oData.m_nCurrParams.Exclude(P::piParent);
        UpdateCtrlState();
        SetModifiedFlag(true);
    });
    connect(chkDescription, &QCheckBox::clicked, this, [this](bool AChecked) {
        if (m_nLockChanges != 0)
            return;
        AChecked ? m_oData.m_nCurrParams.Include(P::piDescription) : m_oData.m_nCurrParams.Exclude(P::piDescription);
        UpdateCtrlState();
        SetModifiedFlag(true);
    });
    // A refused apply keeps the dialog open with the entered values still in the widgets.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (DoApply())
            accept();
    });
    connect(btnApply, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_oData.OnNameError = [this](const QString& AText) {
        AppMsgBox(AText, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        edtName->setFocus();
    };
    // The lambda keeps the bare host pointer, so a host passed in must outlive the dialog.
    IPageHost* pHost = AHost != nullptr ? AHost : &DetachedPageHost();
    m_oData.OnConfirmReplace = [this, pHost](const QString& AText) {
        // When the host does not ask for this kind of confirmation, the answer is yes and the
        // replacement goes ahead silently.
        if (!pHost->CanConfirm(TConfirmFlag::cfReplaceItem))
            return true;
        return pHost->Confirm(AText, TConfirmFlag::cfReplaceItem, this);
    };

    ApplyDialogFont(this);
    resize(420, 300);
    // Comes after resize so that a restored state takes precedence over the default size.
    if (g_pAppSettings) {
        TWidgetWinState oState(*this);
        g_pAppSettings->RestoreWinState(oState, TSavePosWin::spwCtrGroupDlg, nullptr);
    }
}

TfmCtrGroupDlg::~TfmCtrGroupDlg()
{
    // Runs on destruction, so the window state is kept after Cancel as well as after OK.
    if (g_pAppSettings) {
        TWidgetWinState oState(*this);
        g_pAppSettings->SaveWinState(oState, TSavePosWin::spwCtrGroupDlg, nullptr);
    }
}

void TfmCtrGroupDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A dialog hidden and shown again gets another show event; loading twice would overwrite what
    // the user has entered.
    if (m_fShown)
        return;
    m_fShown = true;
    FormShow();
}

void TfmCtrGroupDlg::FormShow()
{
    const bool fCreate = m_oData.m_fCreateMode;
    m_oData.Prepare();
    // One name cannot be edited for several groups at once, so the field is disabled; with three
    // groups the title also ends in the count 3.
    const bool fMany = !fCreate && m_oData.m_nItemCount > 1;
    labName->setEnabled(!fMany);
    edtName->setEnabled(!fMany);
    // A parameter missing from m_nParams gets a check box in place of its plain caption, so the
    // user chooses whether it takes part.
    if (!m_oData.m_nParams.Contains(P::piParent)) {
        chkParent->setText(labParent->text());
        labParent->hide();
        chkParent->show();
        chkParent->setChecked(false);
    }
    // The list has to be filled before DoUpdateCtrlData, which only selects the current entry in
    // it.
    UpdateParentCombo(false);
    if (m_oData.m_nParams.Contains(P::piDescription)) {
        grDescription->SetCaption(chkDescription->text());
    } else {
        chkDescription->show();
        grDescription->SetCheckComponent(chkDescription);
    }
    DoUpdateCtrlData(false);
    btnApply->setEnabled(m_fModified);
    if (fMany)
        setWindowTitle(tr("Controller Group Properties") + QStringLiteral(" (") +
                       Format(tr("%d pcs."), {m_oData.m_nItemCount}) + QStringLiteral(")"));
}

void TfmCtrGroupDlg::UpdateCtrlState()
{
    cbParent->setEnabled(m_oData.m_nCurrParams.Contains(P::piParent));
    edtDescription->setEnabled(m_oData.m_nCurrParams.Contains(P::piDescription));
}

void TfmCtrGroupDlg::SetModifiedFlag(bool Value)
{
    if (m_fModified == Value)
        return;
    m_fModified = Value;
    btnApply->setEnabled(Value);
}

void TfmCtrGroupDlg::DoUpdateCtrlData(bool ASave)
{
    if (ASave) {
        // Only edited fields are copied, so an untouched name or description keeps the value
        // m_oData already had. The base group is absent here because cbParentSelect has stored it
        // already.
        if (m_fNameModified)
            m_oData.m_sName = Trim(edtName->text());
        if (m_fDescModified)
            m_oData.m_sDescription = MemoTextToStored(Trim(edtDescription->toPlainText()));
        // Cleared before Apply has run: the text is in m_oData by now, and m_fModified stays set
        // until Apply succeeds.
        m_fNameModified = false;
        m_fDescModified = false;
        return;
    }
    TGroupDlgLock lock(m_nLockChanges);
    edtName->setText(m_oData.m_sName);
    UpdateParentCombo(true);
    chkDescription->setChecked(m_oData.m_nCurrParams.Contains(P::piDescription));
    grDescription->UpdateState();
    edtDescription->setPlainText(m_oData.m_sDescription);
    UpdateCtrlState();
}

// Selects the entry of m_pParentGroup, first rebuilding the list unless AOnlyCurrent is set.
// Entries carry bare group pointers compared by address, so the groups must stay alive while the
// dialog uses them.
void TfmCtrGroupDlg::UpdateParentCombo(bool AOnlyCurrent)
{
    TGroupDlgLock lock(m_nLockChanges);
    if (!AOnlyCurrent) {
        cbParent->clear();
        cbParent->addItem(tr("<None>"));
        for (const TCtrGroupDlgData::TParentItem& r : TCtrGroupDlgData::ParentItems())
            cbParent->addItem(r.m_sText, QVariant::fromValue(static_cast<void*>(r.m_pGroup)));
    }
    // Index 0 is the "<None>" entry and carries no group, so the search starts at 1; a null or
    // unlisted base group ends up on 0.
    int nIdx = 0;
    if (m_oData.m_pParentGroup)
        for (int i = 1; i < cbParent->count(); ++i)
            if (cbParent->itemData(i).value<void*>() == m_oData.m_pParentGroup) {
                nIdx = i;
                break;
            }
    cbParent->setCurrentIndex(nIdx);
    cbParent->setToolTip(nIdx > 0 ? m_oData.m_pParentGroup->GetPath() : QString());
}

void TfmCtrGroupDlg::cbParentSelect(int AIndex)
{
    if (m_nLockChanges != 0)
        return;
    // Picking "<None>" gives index 0 and thus a null group, meaning no base group.
    TCtrGroup* pGroup = AIndex > 0 ? static_cast<TCtrGroup*>(cbParent->itemData(AIndex).value<void*>()) : nullptr;
    m_oData.m_pParentGroup = pGroup;
    cbParent->setToolTip(pGroup ? pGroup->GetPath() : QString());
    SetModifiedFlag(true);
}

// Collects the edited fields before applying them. On failure the modified flag stays set, so the
// Apply button remains enabled for another try.
bool TfmCtrGroupDlg::DoApply()
{
    DoUpdateCtrlData(true);
    if (!m_oData.Apply())
        return false;
    SetModifiedFlag(false);
    return true;
}
