/*
 * Edits the properties of one key or of several keys at once, or enters a new key. m_oData holds
 * the values and tells for each property whether the keys share it (Common) and whether it is to
 * be written (Written), while m_oNum holds the number being typed with its formats. The first show
 * loads m_oData and fills the controls from it. Some click handlers then change m_oData directly,
 * and TakeControls collects the rest when Apply runs. Apply checks the number first and then hands
 * everything to m_oData.Apply. TLockCtrlEvents keeps changes made by the code from counting as the
 * user's.
 */
#include "facility_pages/uFacKeyDlg.h"

#include "facility_pages/uFacComboObjects.h"

#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uStrUtils.h"
#include "main_window/uHostConfirm.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uDialogButtons.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uUnRadioGroup.h"
#include "ui_kit/uValidateMaskEdit.h"
#include "foundation/uTextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using P = TFacKeyDlgData::TParamId;

// A narrow bar in the highlight colour beside a number edit. SelectNumEdit shows one of the two to
// mark the active row.
QFrame* NewShape(QWidget* AParent, const char* AName)
{
    auto* p = new QFrame(AParent);
    p->setObjectName(QLatin1String(AName));
    p->setFixedSize(4, 18);
    p->setStyleSheet(QStringLiteral("background: palette(highlight);"));
    return p;
}

} // namespace

TfmFacKeyDlg::TfmFacKeyDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(AFacility, ACreateMode)
{
    setObjectName(QStringLiteral("fmFacKeyDlg"));
    m_sCaption = tr("Key properties");
    setWindowTitle(m_sCaption);
    CreateControls();
    // Bind takes the two edits, so it has to follow CreateControls. The key's values are not
    // loaded here but at the first show.
    m_oNum.Bind(edtNum, edtNum2, g_pDbDoc->m_pKeyEditFmt);
    FillLists();
    InstallHelpKey(this, HelpContext::hcFacKey);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwFacKeyDlg);
}

TfmFacKeyDlg::~TfmFacKeyDlg() = default;

void TfmFacKeyDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* grKeyNumber = new QGroupBox(tr("Key number"), this);
    auto* pNum = new QGridLayout(grKeyNumber);
    cbNumFmt = new QComboBox(grKeyNumber);
    cbNumFmt2 = new QComboBox(grKeyNumber);
    edtNum = new TValidateMaskEdit(grKeyNumber);
    edtNum2 = new TValidateMaskEdit(grKeyNumber);
    shNum = NewShape(grKeyNumber, "shNum");
    shNum2 = NewShape(grKeyNumber, "shNum2");
    chkShort = new QCheckBox(tr("Short"), grKeyNumber);
    chkDual = new QCheckBox(tr("Dual"), grKeyNumber);
    chkFunctional = new QCheckBox(tr("Functional"), grKeyNumber);
    const std::pair<QWidget*, const char*> aNames[] = {
        {cbNumFmt, "cbNumFmt"}, {cbNumFmt2, "cbNumFmt2"},  {edtNum, "edtNum"},
        {edtNum2, "edtNum2"},   {chkShort, "chkShort"},    {chkDual, "chkDual"},
        {chkFunctional, "chkFunctional"}};
    for (const auto& [pWidget, sName] : aNames)
        pWidget->setObjectName(QLatin1String(sName));
    pNum->addWidget(cbNumFmt, 0, 0);
    pNum->addWidget(shNum, 0, 1);
    pNum->addWidget(edtNum, 0, 2);
    pNum->addWidget(cbNumFmt2, 1, 0);
    pNum->addWidget(shNum2, 1, 1);
    pNum->addWidget(edtNum2, 1, 2);
    auto* pChecks = new QHBoxLayout;
    pChecks->addWidget(chkShort);
    pChecks->addWidget(chkDual);
    pChecks->addWidget(chkFunctional);
    pChecks->addStretch();
    pNum->addLayout(pChecks, 2, 0, 1, 3);
    pNum->setColumnStretch(2, 1);
    pMain->addWidget(grKeyNumber);

    rgKeyType = new TUnRadioGroup(this);
    rgKeyType->setObjectName(QStringLiteral("rgKeyType"));
    rgKeyType->setTitle(tr("Key type"));
    // The order matters: LoadControls and TakeControls convert between index and TKeyType by one,
    // so index 0 is type 1 and index 2 is type 3.
    rgKeyType->SetItems({tr("Simple"), tr("Blocking"), tr("Master")});
    rgKeyType->SetColumns(3);
    pMain->addWidget(rgKeyType);

    chkEmployee = new QCheckBox(tr("Employee"), this);
    chkEmployee->setObjectName(QStringLiteral("chkEmployee"));
    grEmployee = new TCheckGroupBox(tr("Employee"), this);
    grEmployee->setObjectName(QStringLiteral("grEmployee"));
    cbEmployee = new QComboBox(grEmployee);
    cbEmployee->setObjectName(QStringLiteral("cbEmployee"));
    (new QVBoxLayout(grEmployee))->addWidget(cbEmployee);
    pMain->addWidget(grEmployee);

    grAccessRight = new QGroupBox(tr("Access right"), this);
    grAccessRight->setObjectName(QStringLiteral("grAccessRight"));
    auto* pAr = new QHBoxLayout(grAccessRight);
    chkAccessRight = new QCheckBox(grAccessRight);
    chkAccessRight->setObjectName(QStringLiteral("chkAccessRight"));
    cbAccessRight = new QComboBox(grAccessRight);
    cbAccessRight->setObjectName(QStringLiteral("cbAccessRight"));
    chkArIndividual = new QCheckBox(tr("Individual"), grAccessRight);
    chkArIndividual->setObjectName(QStringLiteral("chkArIndividual"));
    chkArIndividual->setToolTip(tr("Not to inherit rights from an employee"));
    pAr->addWidget(chkAccessRight);
    pAr->addWidget(cbAccessRight, 1);
    pAr->addWidget(chkArIndividual);
    pMain->addWidget(grAccessRight);

    chkDescription = new QCheckBox(tr("Description"), this);
    chkDescription->setObjectName(QStringLiteral("chkDescription"));
    grDescription = new TCheckGroupBox(tr("Description"), this);
    grDescription->setObjectName(QStringLiteral("grDescription"));
    edtDescription = new QPlainTextEdit(grDescription);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    pMain->addWidget(grDescription, 1);

    const TApplyButtons buttons = MakeApplyButtons(this, [this] { return Apply(); });
    btnOk = buttons.m_pOk;
    btnCancel = buttons.m_pCancel;
    btnApply = buttons.m_pApply;
    pMain->addLayout(buttons.m_pRow);
    resize(420, 480);

    for (TValidateMaskEdit* pEdit : {edtNum, edtNum2}) {
        const int nIdx = pEdit == edtNum ? 0 : 1;
        // Each edit is checked as its own part of the number, 0 for the first and 1 for the
        // second.
        pEdit->OnValidateEdit = [this, nIdx](TValidateMaskEdit*) { return m_oNum.Parses(nIdx); };
        // The filter is what lets the dialog notice the focus and move the bar to the edit's row.
        pEdit->installEventFilter(this);
        connect(pEdit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    }
    connect(edtDescription, &QPlainTextEdit::textChanged, this, [this] { SetModified(); });
    // Qt sends activated only for a choice made by the user, so filling a box or selecting an item
    // from code does not arrive here.
    connect(cbNumFmt, &QComboBox::activated, this, [this] { FormatChosen(0); });
    connect(cbNumFmt2, &QComboBox::activated, this, [this] { FormatChosen(1); });
    connect(chkDual, &QCheckBox::clicked, this, [this] { DualClicked(); });
    connect(chkShort, &QCheckBox::clicked, this, [this] { ShortClicked(); });
    connect(chkFunctional, &QCheckBox::clicked, this, [this] { SetModified(); });
    rgKeyType->OnClick = [this](QObject*) { SetModified(); };
    connect(chkEmployee, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        // The tick decides only whether the employee is written. Which one it is stays in
        // m_pEmployee, so unticking and ticking again keeps the choice.
        m_oData.SetWritten(P::piEmployee, AOn);
        SetModified();
    });
    connect(cbEmployee, &QComboBox::activated, this, [this] {
        m_oData.m_pEmployee = ComboItemObject<TEmployee>(cbEmployee);
        SetModified();
    });
    connect(chkAccessRight, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.SetWritten(P::piAccessRight, AOn);
        cbAccessRight->setEnabled(AOn);
        SetModified();
    });
    connect(cbAccessRight, &QComboBox::activated, this, [this] {
        // No selection and "<None>" both give a null access right.
        m_oData.m_pAccessRight = cbAccessRight->currentIndex() < 0 ? nullptr : ComboItemObject<TAccessRight>(cbAccessRight);
        SetModified();
    });
    connect(chkArIndividual, &QCheckBox::clicked, this, [this] {
        if (g_nLockCtrlEvents != 0)
            return;
        const bool fGrey = chkArIndividual->checkState() == Qt::PartiallyChecked;
        // Grey means that the keys keep their own values: the property is not written, and
        // m_fArIndividual keeps what it had.
        m_oData.SetWritten(P::piArIndividual, !fGrey);
        if (!fGrey)
            m_oData.m_fArIndividual = chkArIndividual->isChecked();
        SetModified();
    });
    connect(chkDescription, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.SetWritten(P::piDescription, AOn);
        edtDescription->setEnabled(AOn);
        SetModified();
    });
}

// Each item carries a plain pointer to its object, and the lists are filled once, in the
// constructor. The formats, employees and access rights must therefore outlive the dialog.
void TfmFacKeyDlg::FillLists()
{
    TLockCtrlEvents lock;
    for (QComboBox* pBox : {cbNumFmt, cbNumFmt2}) {
        pBox->clear();
        // A null format stands for the keypad code, so it needs an item of its own before the
        // document's formats.
        pBox->addItem(tr("Keypad code"), QVariant::fromValue<void*>(nullptr));
        for (int i = 0; i < g_pDbDoc->m_oKeyFmts.Count(); ++i)
            pBox->addItem(g_pDbDoc->m_oKeyFmts[i]->m_sName, QVariant::fromValue<void*>(g_pDbDoc->m_oKeyFmts[i]));
    }
    cbEmployee->clear();
    cbEmployee->addItem(tr("<None>"), QVariant::fromValue<void*>(nullptr));
    for (TEmployee* p : m_oData.SortedEmployees())
        cbEmployee->addItem(p->GetFullName(), QVariant::fromValue<void*>(p));
    cbAccessRight->clear();
    cbAccessRight->addItem(tr("<None>"), QVariant::fromValue<void*>(nullptr));
    for (const auto& [pRight, sName] : m_oData.IndentedAccessRights())
        cbAccessRight->addItem(sName, QVariant::fromValue<void*>(pRight));
}

void TfmFacKeyDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // Only the first show loads the values. Loading again after the dialog was hidden would throw
    // away what the user had entered.
    if (!m_fShown) {
        m_fShown = true;
        ShowValues();
    }
}

void TfmFacKeyDlg::ShowValues()
{
    m_oData.Load(g_pAppSettings->m_nKeyNumFlags);
    {
        TLockCtrlEvents lock;
        m_oNum.ShowNum(m_oData.m_rKeyNum, m_oData.m_fDual);
        // A value the keys share: the group's own caption; otherwise its box, unticked.
        grEmployee->SetCheckComponent(m_oData.Common(P::piEmployee) ? nullptr : chkEmployee);
        chkEmployee->setVisible(!m_oData.Common(P::piEmployee));
        chkAccessRight->setVisible(!m_oData.Common(P::piAccessRight));
        grDescription->SetCheckComponent(m_oData.Common(P::piDescription) ? nullptr : chkDescription);
        chkDescription->setVisible(!m_oData.Common(P::piDescription));
    }
    // Follows the choice of the check boxes above, because it calls UpdateState on both groups.
    LoadControls();
    // Values just loaded are no change by the user, so Apply starts out disabled.
    m_fModified = false;
    btnApply->setEnabled(false);
    setWindowTitle(m_sCaption + m_oData.CaptionSuffix());
    SelectNumEdit(false);
}

// A value that is not written shows as grey, whatever AValue holds. If one of two keys is short
// and the other is not, the user can cycle the box through grey (leave both), ticked and unticked.
// Where the keys share the value, AGreyAllowed is false and a click only switches between ticked
// and unticked.
void TfmFacKeyDlg::SetTriState(QCheckBox* ABox, bool AGreyAllowed, bool AWritten, bool AValue)
{
    ABox->setTristate(AGreyAllowed);
    ABox->setCheckState(!AWritten ? Qt::PartiallyChecked : AValue ? Qt::Checked : Qt::Unchecked);
}

void TfmFacKeyDlg::SetFormatBox(QComboBox* ABox, const TKeyFormat* AFmt)
{
    SelectComboObject(ABox, AFmt);
}

void TfmFacKeyDlg::LoadControls()
{
    TLockCtrlEvents lock;
    const TFacKeyDlgData& d = m_oData;
    SetFormatBox(cbNumFmt, m_oNum.PartFmt(0));
    SetFormatBox(cbNumFmt2, m_oNum.PartFmt(1));
    // A number can be typed for a single key only. With several keys the edits are read-only,
    // while whether they and the format boxes are enabled depends on the number being shared.
    const bool fOneKey = d.m_nKeyCount == 1;
    edtNum->setReadOnly(!fOneKey);
    edtNum2->setReadOnly(!fOneKey);
    if (d.Written(P::piKeyNumber))
        m_oNum.Hlpr().SetNum(d.m_rKeyNum);
    for (QWidget* p : {static_cast<QWidget*>(edtNum), static_cast<QWidget*>(edtNum2), static_cast<QWidget*>(cbNumFmt),
                       static_cast<QWidget*>(cbNumFmt2)})
        p->setEnabled(d.Common(P::piKeyNumber));
    SetTriState(chkShort, !d.Common(P::piShort), d.Written(P::piShort), d.m_fShort);
    SetTriState(chkDual, !d.Common(P::piDual), d.Written(P::piDual), d.m_fDual);
    SetTriState(chkFunctional, !d.Common(P::piFunctional), d.Written(P::piFunctional), d.m_fFunctional);
    SetTriState(chkArIndividual, !d.Common(P::piArIndividual), d.Written(P::piArIndividual), d.m_fArIndividual);
    // Kept so that ShortClicked can put the box back, since a click has already changed it when
    // the handler runs.
    m_nShortBefore = chkShort->checkState();
    UpdateNum2Visible();
    // Where the keys differ in type, the user must be able to return to no choice, which leaves
    // each key its own type.
    rgKeyType->SetAllowUncheck(!d.Common(P::piKeyType));
    // Type 2 selects index 1, and -1 selects nothing when the type is not to be written.
    rgKeyType->SetItemIndex(d.Written(P::piKeyType) ? int(d.m_nKeyType) - 1 : -1);
    chkEmployee->setChecked(d.Written(P::piEmployee));
    grEmployee->UpdateState();
    SelectComboObject(cbEmployee, d.m_pEmployee);
    chkAccessRight->setChecked(d.Written(P::piAccessRight));
    SelectComboObject(cbAccessRight, d.m_pAccessRight);
    // setChecked sends no clicked signal, so the click handler does not run and the box is enabled
    // or disabled here.
    cbAccessRight->setEnabled(d.Written(P::piAccessRight));
    chkDescription->setChecked(d.Written(P::piDescription));
    grDescription->UpdateState();
    edtDescription->setPlainText(d.m_sDescription);
    // TakeControls reads the memo only if it is marked as modified, so the mark must not be left
    // over from loading.
    edtDescription->document()->setModified(false);
    edtDescription->setEnabled(d.Written(P::piDescription));
}

// The second row is shown only for a number known to be dual; a grey Dual box hides it as well.
// The bar is only hidden here, and showing it is left to SelectNumEdit.
void TfmFacKeyDlg::UpdateNum2Visible()
{
    const bool fVisible = m_oData.Written(P::piDual) && m_oData.m_fDual;
    edtNum2->setVisible(fVisible);
    cbNumFmt2->setVisible(fVisible);
    if (!fVisible)
        shNum2->setVisible(false);
}

void TfmFacKeyDlg::SelectNumEdit(bool ASecond)
{
    shNum->setVisible(!ASecond);
    shNum2->setVisible(ASecond);
}

// The event is only watched and then passed on, so the edit still gets its focus as usual.
bool TfmFacKeyDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::FocusIn && (AWatched == edtNum || AWatched == edtNum2))
        SelectNumEdit(AWatched == edtNum2);
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmFacKeyDlg::SetModified()
{
    // Setting the memo's text while loading also sends textChanged, and without this check it
    // would enable Apply.
    if (g_nLockCtrlEvents != 0)
        return;
    m_fModified = true;
    btnApply->setEnabled(true);
}

void TfmFacKeyDlg::FormatChosen(int APart)
{
    if (g_nLockCtrlEvents != 0)
        return;
    QComboBox* pBox = APart == 0 ? cbNumFmt : cbNumFmt2;
    // The box already shows the new format when this runs. If the format is not taken, the box is
    // set back to the one the part really has. SetModified is not called, so a format alone does
    // not enable Apply.
    if (!m_oNum.ChooseFormat(APart, ComboItemObject<const TKeyFormat>(pBox))) {
        TLockCtrlEvents lock;
        SetFormatBox(pBox, m_oNum.PartFmt(APart));
    }
}

void TfmFacKeyDlg::DualClicked()
{
    if (g_nLockCtrlEvents != 0)
        return;
    // Asked before anything is changed. m_oNum still has the state from before the click, so on a
    // refusal the box can be restored from it.
    if (!m_oNum.ConfirmDropInvalid(-1)) {
        TLockCtrlEvents lock;
        chkDual->setCheckState(m_oNum.Dual() ? Qt::Checked : Qt::Unchecked);
        return;
    }
    TFacKeyDlgData& d = m_oData;
    d.SetWritten(P::piDual, chkDual->checkState() != Qt::PartiallyChecked);
    d.m_fDual = chkDual->checkState() == Qt::Checked;
    SelectNumEdit(false);
    m_oNum.SetDual(d.m_fDual);
    TLockCtrlEvents lock;
    // The parts' formats are read again, since they are the ones in force after SetDual.
    SetFormatBox(cbNumFmt, m_oNum.PartFmt(0));
    SetFormatBox(cbNumFmt2, m_oNum.PartFmt(1));
    // If Short was ticked when Dual is ticked, Short is unticked, and m_nShortBefore follows so
    // that a later refusal does not bring the tick back. A grey Short is left alone.
    if (d.m_fDual && d.Written(P::piShort) && d.m_fShort) {
        // A dual number is never short.
        chkShort->setCheckState(Qt::Unchecked);
        d.m_fShort = false;
        m_nShortBefore = Qt::Unchecked;
    }
    UpdateNum2Visible();
    // Set directly because the lock above is still held and SetModified would return without doing
    // anything.
    m_fModified = true;
    btnApply->setEnabled(true);
}

void TfmFacKeyDlg::ShortClicked()
{
    if (g_nLockCtrlEvents != 0)
        return;
    if (!m_oNum.ConfirmDropInvalid(-1)) {
        TLockCtrlEvents lock;
        // m_oNum is asked for the Dual state in DualClicked, but the earlier Short state is
        // remembered by the dialog itself.
        chkShort->setCheckState(m_nShortBefore);
        return;
    }
    TFacKeyDlgData& d = m_oData;
    d.SetWritten(P::piShort, chkShort->checkState() != Qt::PartiallyChecked);
    d.m_fShort = chkShort->checkState() == Qt::Checked;
    m_nShortBefore = chkShort->checkState();
    SetModified();
    // The counterpart of the rule in DualClicked: ticking Short ends a dual number. A grey Dual is
    // not touched.
    if (d.m_fShort && d.Written(P::piDual) && d.m_fDual)
        EndDual();
}

// Asks nothing more, as ShortClicked has already confirmed dropping an invalid number. The Written
// mark of Dual needs no change either, because the caller has checked that it is set. Only the
// first format box is refreshed, since the second is hidden.
void TfmFacKeyDlg::EndDual()
{
    SelectNumEdit(false);
    m_oData.m_fDual = false;
    m_oNum.SetDual(false);
    TLockCtrlEvents lock;
    chkDual->setCheckState(Qt::Unchecked);
    SetFormatBox(cbNumFmt, m_oNum.PartFmt(0));
    UpdateNum2Visible();
}

// Collects the properties whose handlers only call SetModified: functional, key type and
// description. The others are already in m_oData, and the number is taken from m_oNum.
void TfmFacKeyDlg::TakeControls()
{
    TFacKeyDlgData& d = m_oData;
    const bool fFuncGrey = chkFunctional->checkState() == Qt::PartiallyChecked;
    d.SetWritten(P::piFunctional, !fFuncGrey);
    if (!fFuncGrey)
        d.m_fFunctional = chkFunctional->isChecked();
    // With nothing selected the index is -1, so the type is not written and m_nKeyType stays as it
    // is. Index 1 gives type 2.
    d.SetWritten(P::piKeyType, rgKeyType->ItemIndex() >= 0);
    if (rgKeyType->ItemIndex() >= 0)
        d.m_nKeyType = TKeyType(rgKeyType->ItemIndex() + 1);
    // An untouched memo leaves the loaded description exactly as it was, without trimming it.
    if (edtDescription->document()->isModified())
        d.m_sDescription = MemoTextToStored(Trim(edtDescription->toPlainText()));
}

TKeyNumEntry::TConfirm TfmFacKeyDlg::ConfirmFn()
{
    return HostKeyNumConfirm(m_rHost, this);
}

// False means that nothing was accepted as done: the modified flag and the Apply button stay as
// they are, and the user can correct the input. The number is checked before the controls are
// taken, so an invalid one leaves m_oData without the collected values.
bool TfmFacKeyDlg::Apply()
{
    if (!m_oNum.ValidateWithMessages())
        return false;
    TakeControls();
    try {
        // Beside an exception there is a quiet way to fail: m_oData.Apply itself returns false,
        // and no message is added here.
        if (!m_oData.Apply(m_oNum.TakeNum(), ConfirmFn(), &TKeyNumEntry::AskRewrite, g_pDbDoc->m_pKeyViewFmt))
            return false;
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
    {
        TLockCtrlEvents lock;
        // The edits show the number that m_oData now holds. The lock keeps this from enabling
        // Apply again.
        m_oNum.Hlpr().SetNum(m_oData.m_rKeyNum);
        edtDescription->document()->setModified(false);
    }
    m_fModified = false;
    btnApply->setEnabled(false);
    return true;
}

// QDialog comes here on accept, on reject and on closing the window, so the format choices and the
// form's state are saved even when the dialog is cancelled.
void TfmFacKeyDlg::done(int AResult)
{
    m_oNum.StoreChoices(*g_pDbDoc, *g_pAppSettings);
    SaveFormState(this, TSavePosWin::spwFacKeyDlg);
    QDialog::done(AResult);
}

TFacKey* ExecFacKeyDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
{
    TfmFacKeyDlg dlg(AHost, AFacility, ACreateMode, AParent);
    ExecModalForm(dlg);
    // The dialog's result code is not looked at. What counts is the m_pNewKey that the data holds
    // after closing, so it has to be read while dlg still exists.
    return dlg.Data().m_pNewKey;
}
