/*
 * Edits the properties of one or several controllers at once in a modal form. The form is built
 * and wired in the constructor, but its values are loaded on the first show; from then on each
 * user choice goes straight into m_oData, while the name and description wait in their editors
 * until Apply or OK collects them. A property on which the selected controllers differ gets a
 * check box or a third check state, so it can be left out of the write. Filling the controls in
 * code runs under g_nLockCtrlEvents, so that it does not count as an edit. OK may have to wait for
 * an address change, whose result comes back through OnAddressDone and can then close the dialog.
 */
#include "controller_pages/uControllerDlg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uStrUtils.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "foundation/uTextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

using TParamId = TControllerDlgData::TParamId;

constexpr int kControllerDlgHelp = 113;
constexpr int kNameMaxLength = 128;
constexpr int kDescriptionMaxLength = 16384;

// A property that is not current shows the third state whatever AValue holds: (false, true) gives
// PartiallyChecked, (true, true) Checked and (true, false) Unchecked.
Qt::CheckState TriState(bool ACurrent, bool AValue)
{
    return !ACurrent ? Qt::PartiallyChecked : AValue ? Qt::Checked : Qt::Unchecked;
}

// Rebuilding the list does not disturb the chosen area in m_oData, because the handlers listen to
// activated, which Qt emits for user choices only.
void FillAreaCombo(QComboBox* ACombo, const std::vector<TControllerDlgData::TAreaItem>& AItems, const TArea* AArea)
{
    ACombo->clear();
    for (const TControllerDlgData::TAreaItem& r : AItems)
        ACombo->addItem(r.m_sText);
    ACombo->setCurrentIndex(TControllerDlgData::AreaItemIndex(AItems, AArea));
}

} // namespace

TfmControllerDlg::TfmControllerDlg(QWidget* AParent, TCvtHandle* ACvtH) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmControllerDlg"));
    setWindowTitle(tr("Controller properties"));
    // Kept because PrepareControls builds the final title from this text.
    m_sBaseCaption = windowTitle();
    m_oData.m_pCvtH = ACvtH;
    CreateControls();
    BindControls();
    InstallHelpKey(this, kControllerDlgHelp);
    InstallFormShortCutToEdit(this);
    // The order of these names matters: a row's index is cast to TCtrFwType and back, so row 2
    // stands for the type with value 2.
    if (g_pApp != nullptr)
        for (const QString& s : g_pApp->m_aCtrFwTypes)
            cbFwType->addItem(s);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwControllerDlg);
    m_oData.OnAddressDone = [this](bool ASucceeded) { SetCtrAddressDone(ASucceeded); };
}

// Runs on each way out, Cancel included, and while the child widgets still exist, since Qt deletes
// them later in the base destructor.
TfmControllerDlg::~TfmControllerDlg()
{
    SaveFormState(this, TSavePosWin::spwControllerDlg);
}

void TfmControllerDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* pName = new QHBoxLayout;
    labName = new QLabel(tr("Name:"), this);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(kNameMaxLength);
    labName->setBuddy(edtName);
    pName->addWidget(labName);
    pName->addWidget(edtName, 1);
    pMain->addLayout(pName);

    grDescription = new TCheckGroupBox(tr("Description"), this);
    chkDescription = new QCheckBox(tr("Description"), this);
    // Stays hidden unless the selected controllers differ in this property; PrepareControls then
    // hands it to the group box and shows it.
    chkDescription->hide();
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setTabChangesFocus(true);
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    pMain->addWidget(grDescription);

    grArea = new QGroupBox(tr("Area"), this);
    grArea->setObjectName(QStringLiteral("grArea"));
    auto* pArea = new QGridLayout(grArea);
    labInnerArea = new QLabel(tr("Inner:"), grArea);
    labOuterArea = new QLabel(tr("Outer:"), grArea);
    chkInnerArea = new QCheckBox(labInnerArea->text(), grArea);
    chkOuterArea = new QCheckBox(labOuterArea->text(), grArea);
    chkInnerArea->hide();
    chkOuterArea->hide();
    cbInnerArea = new QComboBox(grArea);
    cbOuterArea = new QComboBox(grArea);
    for (QComboBox* p : {cbInnerArea, cbOuterArea})
        p->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The label and the check box share one grid cell, and only one of them is visible at a time;
    // ReplaceLabel swaps them.
    pArea->addWidget(labInnerArea, 0, 0);
    pArea->addWidget(chkInnerArea, 0, 0);
    pArea->addWidget(cbInnerArea, 0, 1);
    pArea->addWidget(labOuterArea, 1, 0);
    pArea->addWidget(chkOuterArea, 1, 0);
    pArea->addWidget(cbOuterArea, 1, 1);
    pArea->setColumnStretch(1, 1);
    pMain->addWidget(grArea);

    auto* pOptions = new QGridLayout;
    chkAlwaysPresent = new QCheckBox(tr("Always present"), this);
    chkHidden = new QCheckBox(tr("Hidden"), this);
    chkQuickEvent = new QCheckBox(tr("Quick event polling"), this);
    chkEventLog = new QCheckBox(tr("Writing an event log"), this);
    pOptions->addWidget(chkAlwaysPresent, 0, 0);
    pOptions->addWidget(chkHidden, 0, 1);
    pOptions->addWidget(chkQuickEvent, 1, 0);
    pOptions->addWidget(chkEventLog, 1, 1);
    pMain->addLayout(pOptions);

    auto* pBottom = new QHBoxLayout;
    grFwType = new TCheckGroupBox(tr("Firmware type"), this);
    chkFwType = new QCheckBox(tr("Firmware type"), this);
    chkFwType->setEnabled(false);
    chkFwType->hide();
    cbFwType = new QComboBox(grFwType);
    (new QVBoxLayout(grFwType))->addWidget(cbFwType);
    pBottom->addWidget(grFwType, 1);
    grAddress = new QGroupBox(tr("Network address"), this);
    grAddress->setObjectName(QStringLiteral("grAddress"));
    cbAddress = new QComboBox(grAddress);
    cbAddress->setMaxVisibleItems(16);
    (new QVBoxLayout(grAddress))->addWidget(cbAddress);
    pBottom->addWidget(grAddress, 1);
    pMain->addLayout(pBottom);

    auto* pButtons = new QDialogButtonBox(this);
    btnOk = pButtons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    pButtons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    btnApply = pButtons->addButton(tr("Apply"), QDialogButtonBox::ApplyRole);
    btnOk->setDefault(true);
    pMain->addWidget(pButtons);
    // Connected to the button itself and not to the box's accepted signal, so the dialog closes
    // only when btnOkClick decides so.
    connect(btnOk, &QPushButton::clicked, this, &TfmControllerDlg::btnOkClick);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TfmControllerDlg::btnApplyClick);
}

void TfmControllerDlg::BindControls()
{
    // Unlike activated and clicked, textChanged also fires when code sets the text, which is why
    // DataChanged looks at the lock.
    connect(edtName, &QLineEdit::textChanged, this, &TfmControllerDlg::DataChanged);
    connect(edtDescription, &QPlainTextEdit::textChanged, this, &TfmControllerDlg::DataChanged);
    connect(cbAddress, &QComboBox::activated, this, [this](int AIdx) {
        if (g_nLockCtrlEvents != 0)
            return;
        // The row index is the address itself, so the rows must run from address 0 without gaps:
        // picking row 5 asks for address 5.
        m_oData.m_nNewAddress = AIdx;
        DataChanged();
    });
    connect(cbFwType, &QComboBox::activated, this, [this](int AIdx) {
        if (g_nLockCtrlEvents != 0 || AIdx < 0)
            return;
        m_oData.m_nFwType = TCtrFwType(AIdx);
        DataChanged();
    });
    // VArea refers to a member of m_oData, so the inner lambda may keep the reference after this
    // function returns.
    const auto AreaSelect = [this](QComboBox* ACombo, TArea*& VArea) {
        connect(ACombo, &QComboBox::activated, this, [this, &VArea](int AIdx) {
            if (g_nLockCtrlEvents != 0)
                return;
            // Row 0 stands for no area. With three items, rows 1 and 2 give their own areas and
            // row 0 gives null.
            VArea = AIdx > 0 && size_t(AIdx) < m_aAreaItems.size() ? m_aAreaItems[size_t(AIdx)].m_pArea : nullptr;
            DataChanged();
        });
    };
    AreaSelect(cbInnerArea, m_oData.m_pInnerArea);
    AreaSelect(cbOuterArea, m_oData.m_pOuterArea);
    const auto Option = [this](QCheckBox* ABox, TParamId AParam, bool& VValue) {
        connect(ABox, &QCheckBox::clicked, this, [this, ABox, AParam, &VValue] { OptionClicked(ABox, AParam, VValue); });
    };
    Option(chkAlwaysPresent, TParamId::piAlwaysPresent, m_oData.m_fAlwaysPresent);
    Option(chkHidden, TParamId::piHidden, m_oData.m_fHidden);
    Option(chkEventLog, TParamId::piEventLog, m_oData.m_fEventLog);
    Option(chkQuickEvent, TParamId::piQuickEvent, m_oData.m_fQuickEvent);
    const auto ParamBox = [this](QCheckBox* ABox, TParamId AParam) {
        connect(ABox, &QCheckBox::clicked, this, [this, ABox, AParam] {
            if (g_nLockCtrlEvents != 0)
                return;
            // Ticking makes the property current, so its value will be written; unticking leaves
            // each controller with its own value. UpdateCtrlState then opens or closes the
            // matching editor.
            m_oData.SetCurrent(AParam, ABox->isChecked());
            UpdateCtrlState();
            DataChanged();
        });
    };
    ParamBox(chkDescription, TParamId::piDescription);
    ParamBox(chkInnerArea, TParamId::piInnerArea);
    ParamBox(chkOuterArea, TParamId::piOuterArea);
}

void TfmControllerDlg::OptionClicked(QCheckBox* ABox, TParamId AParam, bool& VValue)
{
    if (g_nLockCtrlEvents != 0)
        return;
    // The third state takes the property out of the write and leaves VValue as it was, so there is
    // no value to store.
    if (ABox->checkState() == Qt::PartiallyChecked) {
        m_oData.SetCurrent(AParam, false);
        return;
    }
    VValue = ABox->checkState() == Qt::Checked;
    m_oData.SetCurrent(AParam, true);
    DataChanged();
}

// Turns a plain caption into a check box with the same text, for a property whose values differ
// between the controllers.
void TfmControllerDlg::ReplaceLabel(QLabel* ALabel, QCheckBox* ABox)
{
    ABox->setText(ALabel->text());
    ALabel->hide();
    ABox->show();
}

void TfmControllerDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A later show of the same dialog must not load again, as that would overwrite edits not yet
    // applied.
    if (m_fShown)
        return;
    m_fShown = true;
    Guarded([this] { PrepareControls(); });
}

// The order matters: the data is loaded first because the later steps ask it what is common, and
// the address and area lists must be filled before UpdateCtrlData selects rows in them.
void TfmControllerDlg::PrepareControls()
{
    m_oData.Load(g_pDbDoc != nullptr ? g_pDbDoc->m_oCtrs : std::vector<TCtrInfo*>{}, m_oData.m_pCvtH);
    const auto Common = [this](TParamId AId) { return m_oData.IsCommon(AId); };
    // A name belongs to one controller, so it cannot be edited for several. The disabled editor
    // never becomes modified, and UpdateCtrlData therefore never collects a name from it.
    if (!m_oData.SingleMode()) {
        labName->setEnabled(false);
        edtName->setEnabled(false);
    }
    grAddress->setVisible(m_oData.AddressShown());
    if (m_oData.AddressShown()) {
        cbAddress->clear();
        for (const QString& s : m_oData.AddressItems())
            cbAddress->addItem(s);
    }
    grFwType->SetCheckComponent(Common(TParamId::piFwType) ? nullptr : chkFwType);
    chkFwType->setVisible(!Common(TParamId::piFwType));
    // A named empty vector lets both branches below be lvalues; a temporary would force a copy,
    // which a vector of unique_ptr does not allow.
    static const std::vector<std::unique_ptr<TFacility>> s_aNoFacs;
    m_aAreaItems = TControllerDlgData::AreaItems(g_pDbDoc != nullptr ? g_pDbDoc->m_oFacs : s_aNoFacs);
    if (!Common(TParamId::piInnerArea))
        ReplaceLabel(labInnerArea, chkInnerArea);
    if (!Common(TParamId::piOuterArea))
        ReplaceLabel(labOuterArea, chkOuterArea);
    grDescription->SetCheckComponent(Common(TParamId::piDescription) ? nullptr : chkDescription);
    chkDescription->setVisible(!Common(TParamId::piDescription));
    // With a third state the user can return to leaving the values alone; where all controllers
    // agree, a click just switches between on and off.
    chkHidden->setTristate(!Common(TParamId::piHidden));
    chkAlwaysPresent->setTristate(!Common(TParamId::piAlwaysPresent));
    chkEventLog->setTristate(!Common(TParamId::piEventLog));
    chkQuickEvent->setTristate(!Common(TParamId::piQuickEvent));
    UpdateCtrlData(false);
    // The lists follow their boxes from the start: a list left open while its box is unticked would take
    // a choice that is never written.
    UpdateCtrlState();
    btnApply->setEnabled(m_oData.m_fModified);
    setWindowTitle(m_oData.Caption(m_sBaseCaption));
}

// Moves values from the two text editors to the data when ASave is true, and from the data to all
// controls when it is false. Saving needs only the texts because the other controls store their
// values as they are clicked.
void TfmControllerDlg::UpdateCtrlData(bool ASave)
{
    TControllerDlgData& d = m_oData;
    if (ASave) {
        // Only text the user has changed is taken, so an untouched field keeps the loaded value
        // exactly, outer spaces included. Clearing the flag stops the next Apply from collecting
        // the same text again.
        if (edtName->isModified()) {
            d.m_sName = Trim(edtName->text());
            edtName->setModified(false);
        }
        if (edtDescription->document()->isModified()) {
            d.m_sDescription = MemoTextToStored(Trim(edtDescription->toPlainText()));
            edtDescription->document()->setModified(false);
        }
        return;
    }
    // Held to the end of the function: setText and setPlainText below reach DataChanged, which
    // would otherwise mark the fresh data as modified.
    TLockCtrlEvents oLock;
    edtName->setText(d.m_sName);
    edtName->setModified(false);
    if (d.AddressShown())
        cbAddress->setCurrentIndex(d.m_nNewAddress);
    chkFwType->setChecked(d.IsCurrent(TParamId::piFwType));
    cbFwType->setCurrentIndex(int(d.m_nFwType));
    chkAlwaysPresent->setCheckState(TriState(d.IsCurrent(TParamId::piAlwaysPresent), d.m_fAlwaysPresent));
    chkHidden->setCheckState(TriState(d.IsCurrent(TParamId::piHidden), d.m_fHidden));
    chkEventLog->setCheckState(TriState(d.IsCurrent(TParamId::piEventLog), d.m_fEventLog));
    chkQuickEvent->setCheckState(TriState(d.IsCurrent(TParamId::piQuickEvent), d.m_fQuickEvent));
    chkInnerArea->setChecked(d.IsCurrent(TParamId::piInnerArea));
    chkOuterArea->setChecked(d.IsCurrent(TParamId::piOuterArea));
    FillAreaCombo(cbInnerArea, m_aAreaItems, d.m_pInnerArea);
    FillAreaCombo(cbOuterArea, m_aAreaItems, d.m_pOuterArea);
    chkDescription->setChecked(d.IsCurrent(TParamId::piDescription));
    edtDescription->setPlainText(d.m_sDescription);
    edtDescription->document()->setModified(false);
    grFwType->UpdateState();
    grDescription->UpdateState();
}

void TfmControllerDlg::UpdateCtrlState()
{
    cbFwType->setEnabled(m_oData.IsCurrent(TParamId::piFwType));
    cbInnerArea->setEnabled(m_oData.IsCurrent(TParamId::piInnerArea));
    cbOuterArea->setEnabled(m_oData.IsCurrent(TParamId::piOuterArea));
    edtDescription->setEnabled(m_oData.IsCurrent(TParamId::piDescription));
}

void TfmControllerDlg::SetModified(bool AFlag)
{
    if (AFlag == m_oData.m_fModified)
        return;
    m_oData.m_fModified = AFlag;
    btnApply->setEnabled(AFlag);
}

// Every edit after OK also keeps the dialog open when a running address change ends: what was edited
// since has not been written.
void TfmControllerDlg::DataChanged()
{
    if (g_nLockCtrlEvents == 0)
        SetModified(true);
    // Outside the lock check, so filling the controls in code cancels a pending OK as well.
    m_oData.m_fOkMode = false;
}

bool TfmControllerDlg::ApplyChanges()
{
    // Must come before Apply, which would otherwise work with the old name and description.
    UpdateCtrlData(true);
    const bool fMayClose = m_oData.Apply();
    // Apply works on the flag in the data object and not through SetModified, so the button has to
    // be brought in line here.
    btnApply->setEnabled(m_oData.m_fModified);
    return fMayClose;
}

void TfmControllerDlg::btnApplyClick()
{
    // Withdraws an earlier OK: an address change that ends after this click leaves the dialog
    // open.
    m_oData.m_fOkMode = false;
    Guarded([this] { ApplyChanges(); });
}

void TfmControllerDlg::btnOkClick()
{
    // Set before the write, because SetCtrAddressDone reads it to decide whether a finished
    // address change may close the dialog. Collecting the texts emits no textChanged, so the flag
    // survives until Apply.
    m_oData.m_fOkMode = true;
    setResult(QDialog::Rejected);
    Guarded([this] {
        // If ApplyChanges throws, accept is not reached and the dialog stays open with the edits.
        if (ApplyChanges())
            accept();
    });
}

void TfmControllerDlg::SetCtrAddressDone(bool ASucceeded)
{
    // A failed address change leaves the dialog open, so the user can choose another address or
    // cancel.
    if (ASucceeded && m_oData.m_fOkMode && isVisible())
        accept();
}

// Accept, reject and the window's close button all end here, so the address command is let go on
// each of these paths. That includes the accept made by SetCtrAddressDone, where the detaching
// happens inside the command's own callback.
void TfmControllerDlg::done(int AResult)
{
    m_oData.DetachAddressCmd();
    QDialog::done(AResult);
}

bool ShowControllerDlg(QWidget* AParent, TCvtHandle* ACvtH)
{
    TfmControllerDlg oDlg(AParent, ACvtH);
    // False does not mean that nothing changed: Apply followed by Cancel has already written the
    // data and still returns false.
    return ExecModalForm(oDlg) == QDialog::Accepted;
}
