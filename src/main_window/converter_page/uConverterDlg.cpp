/*
 * Edits the properties of one converter, or of several at once, through a working copy in m_oData.
 * Showing the dialog loads that copy and LoadControls puts it into the controls; most controls
 * write back to it at once, while name, description and key wait for CollectEdits. Apply and OK
 * then hand the copy on through m_oData.Apply. For several converters each parameter can be left
 * out, shown by a check box or a third state. Filling the controls runs under TLockCtrlEvents so
 * that it does not count as an edit.
 */
#include "main_window/converter_page/uConverterDlg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTextUtils.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

using TParamId = TConverterDlgData::TParamId;

constexpr int kConverterDlgHelp = 112;

// Hexadecimal digits only, shown in upper case.
class TAuthKeyValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Walks the text by reference, so a character the filter rewrites changes in the edit too.
    // Characters below 32 are refused even if the filter takes them. Empty text is acceptable,
    // which lets the key be deleted.
    State validate(QString& AInput, int&) const override
    {
        for (QChar& c : AInput)
            if (!TConverterDlgData::FilterAuthKeyChar(c) || c.unicode() < 32)
                return Invalid;
        return Acceptable;
    }
};

// Masks with U+2022 whatever the platform's password character is.
class TBulletStyle : public QProxyStyle
{
public:
    // Only the password character is replaced; other hints go on to the underlying style.
    int styleHint(StyleHint AHint, const QStyleOption* AOption, const QWidget* AWidget,
                  QStyleHintReturn* AReturn) const override
    {
        if (AHint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(AHint, AOption, AWidget, AReturn);
    }
};

// The third state stands for a parameter that is not to be set, whatever AValue holds: (false,
// true) gives partially checked, (true, false) gives unchecked.
Qt::CheckState TriState(bool ACommon, bool AValue)
{
    return !ACommon ? Qt::PartiallyChecked : AValue ? Qt::Checked : Qt::Unchecked;
}

} // namespace

TfmConverterDlg::TfmConverterDlg(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmConverterDlg"));
    setWindowTitle(QStringLiteral("Converter properties"));
    // Kept because showEvent builds the title anew from this base text.
    m_sBaseCaption = windowTitle();
    CreateControls();
    InstallHelpKey(this, kConverterDlgHelp);
    InstallFormShortCutToEdit(this);
    // A working copy of the setting; done writes it back if it was switched.
    FShowAuthKey = g_pAppSettings != nullptr && g_pAppSettings->m_fShowAuthKey;
    // The position in this list is cast to TCvtFwType and back, so m_aCvtFwTypes must follow the
    // order of that enumeration.
    if (g_pApp != nullptr)
        for (const QString& s : g_pApp->m_aCvtFwTypes)
            cbFwType->addItem(s);
    ApplyDialogFont(this);
    RestoreFormState(this, TSavePosWin::spwConverterDlg);
}

TfmConverterDlg::~TfmConverterDlg()
{
    SaveFormState(this, TSavePosWin::spwConverterDlg);
}

void TfmConverterDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(128);
    pMain->addWidget(edtName);

    auto* grPort = new QGroupBox(QStringLiteral("Port"), this);
    // showEvent finds the group by this name and uses the result without a check, so the two
    // strings must stay equal.
    grPort->setObjectName(QStringLiteral("grPort"));
    auto* pPort = new QGridLayout(grPort);
    cbPort = new QComboBox(grPort);
    cbSpeed = new QComboBox(grPort);
    // The order matters: index 0 is 19200 and index 1 is 57600 both in LoadControls and in the
    // handler below.
    cbSpeed->addItems({QStringLiteral("19200"), QStringLiteral("57600")});
    chkAlwaysPresent = new QCheckBox(QStringLiteral("Always present"), grPort);
    pPort->addWidget(cbPort, 0, 0);
    pPort->addWidget(cbSpeed, 0, 1);
    pPort->addWidget(chkAlwaysPresent, 1, 0, 1, 2);
    pMain->addWidget(grPort);

    auto* pKey = new QGridLayout;
    chkNormalMode = new QCheckBox(QStringLiteral("Use Normal mode"), this);
    lbAuthKey = new QLabel(QStringLiteral("Authentication key:"), this);
    // The box is a twin of the label. showEvent shows the label if the key is common to the
    // converters, otherwise the box, which decides whether the key is set.
    chkAuthKey = new QCheckBox(lbAuthKey->text(), this);
    chkAuthKey->hide();
    edtAuthKey = new QLineEdit(this);
    // Eight hexadecimal digits reach at most FFFFFFFF, 4294967295, the largest 32-bit value.
    edtAuthKey->setMaxLength(8);
    edtAuthKey->setValidator(new TAuthKeyValidator(edtAuthKey));
    auto* pBullets = new TBulletStyle;
    // setStyle does not take ownership, so the edit is made the parent and deletes the style with
    // itself.
    pBullets->setParent(edtAuthKey);
    edtAuthKey->setStyle(pBullets);
    actShowKey = edtAuthKey->addAction(QIcon(), QLineEdit::LeadingPosition);
    actClearKey = edtAuthKey->addAction(QIcon(), QLineEdit::TrailingPosition);
    actClearKey->setText(QStringLiteral("Clear"));
    actClearKey->setToolTip(QStringLiteral("Clear"));
    pKey->addWidget(chkNormalMode, 0, 0, 1, 3);
    pKey->addWidget(lbAuthKey, 1, 0);
    pKey->addWidget(chkAuthKey, 1, 1);
    pKey->addWidget(edtAuthKey, 1, 2);
    pMain->addLayout(pKey);

    grFwType = new TCheckGroupBox(QStringLiteral("Firmware type"), this);
    chkFwType = new QCheckBox(QStringLiteral("Firmware type"), this);
    chkFwType->setEnabled(false);
    chkFwType->hide();
    cbFwType = new QComboBox(grFwType);
    (new QVBoxLayout(grFwType))->addWidget(cbFwType);
    pMain->addWidget(grFwType);

    chkHidden = new QCheckBox(QStringLiteral("Hidden"), this);
    pMain->addWidget(chkHidden);

    grDescription = new TCheckGroupBox(QStringLiteral("Description"), this);
    chkDescription = new QCheckBox(QStringLiteral("Description"), this);
    chkDescription->hide();
    edtDescription = new QPlainTextEdit(grDescription);
    (new QVBoxLayout(grDescription))->addWidget(edtDescription);
    pMain->addWidget(grDescription);

    auto* grScan = new QGroupBox(QStringLiteral("Search for controllers in Normal mode"), this);
    auto* pScan = new QGridLayout(grScan);
    lbScanMethod = new QLabel(QStringLiteral("Scanning method:"), grScan);
    chkScanMethod = new QCheckBox(lbScanMethod->text(), grScan);
    chkScanMethod->hide();
    cbScanMethod = new QComboBox(grScan);
    // The index is cast to TCtrScanMethod, so these entries must stay in the order of its values.
    cbScanMethod->addItems({QStringLiteral("Auto"), QStringLiteral("Quick Search"), QStringLiteral("Poll addresses")});
    auto* grDevTypes = new QGroupBox(QStringLiteral("Device types"), grScan);
    auto* pDevTypes = new QVBoxLayout(grDevTypes);
    chkNetCtrs = new QCheckBox(QStringLiteral("Network controllers"), grDevTypes);
    chkELocks = new QCheckBox(QStringLiteral("Electronic locks"), grDevTypes);
    pDevTypes->addWidget(chkNetCtrs);
    pDevTypes->addWidget(chkELocks);
    pScan->addWidget(lbScanMethod, 0, 0);
    pScan->addWidget(chkScanMethod, 0, 1);
    pScan->addWidget(cbScanMethod, 0, 2);
    pScan->addWidget(grDevTypes, 1, 0, 1, 3);
    pMain->addWidget(grScan);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                          this);
    btnApply = pButtons->button(QDialogButtonBox::Apply);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    pMain->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TfmConverterDlg::btnApplyClick);

    // The lock test matters for the description, whose textChanged also fires when LoadControls
    // sets the text; textEdited of the name comes only from typing.
    const auto Modifies = [this] {
        if (g_nLockCtrlEvents == 0)
            SetModified();
    };
    connect(edtName, &QLineEdit::textEdited, this, Modifies);
    connect(edtDescription, &QPlainTextEdit::textChanged, this, Modifies);
    connect(edtAuthKey, &QLineEdit::textChanged, this, [this] {
        // Done before the lock test, so the Clear button follows the text during loading as well.
        actClearKey->setVisible(!edtAuthKey->text().isEmpty());
        if (g_nLockCtrlEvents == 0)
            SetModified();
    });
    connect(actShowKey, &QAction::triggered, this, [this] {
        // Changes only how the key is displayed, so the converter data is not marked as modified.
        FShowAuthKey = !FShowAuthKey;
        UpdateAuthKeyLook();
    });
    connect(actClearKey, &QAction::triggered, this, [this] {
        edtAuthKey->clear();
        // The key is set to -1, meaning none, right here; dropping the mark keeps CollectEdits
        // from parsing the emptied text over it.
        edtAuthKey->setModified(false);
        m_oData.m_nAuthKey = -1;
        SetModified();
    });
    // activated is sent for a user's choice and not for setCurrentIndex, so the combo box handlers
    // need no lock test.
    connect(cbFwType, &QComboBox::activated, this, [this](int AIdx) {
        m_oData.m_nFwType = TCvtFwType(AIdx);
        SetModified();
    });
    connect(cbScanMethod, &QComboBox::activated, this, [this](int AIdx) {
        m_oData.m_nScanMethod = TCtrScanMethod(AIdx);
        SetModified();
    });
    // Port values go through m_oData's own setters; here only the Apply button is switched on,
    // without SetModified.
    connect(cbSpeed, &QComboBox::activated, this,
            [this](int AIdx) { m_oData.SetPortSpeed(AIdx == 0 ? 19200 : 57600), btnApply->setEnabled(true); });
    connect(chkAlwaysPresent, &QCheckBox::clicked, this, [this](bool AOn) {
        m_oData.SetPortAlwaysPresent(AOn);
        btnApply->setEnabled(true);
    });
    connect(cbPort, &QComboBox::activated, this, [this](int AIdx) {
        // The item data is the address of the port, put there by LoadControls.
        m_oData.SelectPort(static_cast<TCvtPortInfo*>(cbPort->itemData(AIdx).value<void*>()));
        TLockCtrlEvents oLock;
        LoadControls();
    });
    const auto BindParamBox = [this](QCheckBox* ABox, TParamId AParam) {
        connect(ABox, &QCheckBox::clicked, this, [this, ABox, AParam] {
            if (g_nLockCtrlEvents != 0)
                return;
            // The box says whether the parameter takes part at all. Unchecking it leaves the value
            // in m_oData but disables the editor.
            m_oData.SetCurrent(AParam, ABox->isChecked());
            UpdateEnabled();
            SetModified();
        });
    };
    BindParamBox(chkFwType, TParamId::piFwType);
    BindParamBox(chkAuthKey, TParamId::piAuthKey);
    BindParamBox(chkScanMethod, TParamId::piScanMethod);
    BindParamBox(chkDescription, TParamId::piDescription);
    connect(chkHidden, &QCheckBox::clicked, this, [this] { TriStateClicked(chkHidden, TParamId::piHidden, false); });
    connect(chkNetCtrs, &QCheckBox::clicked, this, [this] { TriStateClicked(chkNetCtrs, TParamId::piNetCtrs, true); });
    connect(chkELocks, &QCheckBox::clicked, this, [this] { TriStateClicked(chkELocks, TParamId::piELocks, true); });
    // There is no third state here: one click makes the value current, so it then counts for the
    // whole selection.
    connect(chkNormalMode, &QCheckBox::clicked, this, [this](bool AOn) {
        m_oData.m_fNormalMode = AOn;
        m_oData.SetCurrent(TParamId::piNormalMode, true);
        SetModified();
    });
}

void TfmConverterDlg::TriStateClicked(QCheckBox* ABox, TParamId AParam, bool AMarksModified)
{
    if (g_nLockCtrlEvents != 0)
        return;
    const Qt::CheckState nState = ABox->checkState();
    // Only boxes made tristate by showEvent get here by a click. The parameter is taken out of the
    // change, and AMarksModified tells whether that counts as an edit.
    if (nState == Qt::PartiallyChecked) {
        m_oData.SetCurrent(AParam, false);
        if (AMarksModified)
            SetModified();
        return;
    }
    const bool fOn = nState == Qt::Checked;
    if (AParam == TParamId::piHidden)
        m_oData.m_fHidden = fOn;
    else {
        // Any parameter other than piHidden and piNetCtrs is taken as electronic locks, so a new
        // tristate box needs a branch of its own.
        const TCvtScanDevice nDev =
            AParam == TParamId::piNetCtrs ? TCvtScanDevice::csdNetController : TCvtScanDevice::csdELock;
        // Only this box's own device type changes: with network controllers in the set, checking
        // locks gives both.
        if (fOn)
            m_oData.m_nDevTypes.Include(nDev);
        else
            m_oData.m_nDevTypes.Exclude(nDev);
    }
    m_oData.SetCurrent(AParam, true);
    SetModified();
}

void TfmConverterDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // The copy is read again on each show, from the document's whole converter list.
    if (g_pDocDevices != nullptr)
        m_oData.Load(g_pDocDevices->m_oCvts);
    const bool fSingle = m_oData.SingleMode();
    findChild<QGroupBox*>(QStringLiteral("grPort"))->setVisible(fSingle);
    // What is not common: its check box takes the group's caption, or the label's place.
    const auto Common = [this](TParamId AId) { return m_oData.m_nParams.Contains(AId); };
    grFwType->SetCheckComponent(Common(TParamId::piFwType) ? nullptr : chkFwType);
    chkFwType->setVisible(!Common(TParamId::piFwType));
    grDescription->SetCheckComponent(Common(TParamId::piDescription) ? nullptr : chkDescription);
    chkDescription->setVisible(!Common(TParamId::piDescription));
    // The third state is offered only where the converters differ; a common value gets a plain
    // two-state box.
    chkHidden->setTristate(!Common(TParamId::piHidden));
    chkNetCtrs->setTristate(!Common(TParamId::piNetCtrs));
    chkELocks->setTristate(!Common(TParamId::piELocks));
    lbAuthKey->setVisible(Common(TParamId::piAuthKey));
    chkAuthKey->setVisible(!Common(TParamId::piAuthKey));
    lbScanMethod->setVisible(Common(TParamId::piScanMethod));
    chkScanMethod->setVisible(!Common(TParamId::piScanMethod));
    btnApply->setEnabled(false);
    {
        // The block ends the lock as soon as loading is done. Under it the text handlers skip
        // SetModified, so Apply stays disabled.
        TLockCtrlEvents oLock;
        LoadControls();
    }
    // Display text only: setText leaves the edit unmodified, so CollectEdits does not take it for
    // a name.
    if (fSingle && m_oData.m_pCvtI->m_nModel == TCvtModel::CvtModelUndef)
        edtName->setText(QStringLiteral("Unknown converter"));
    setWindowTitle(m_oData.Caption(m_sBaseCaption));
}

// Callers must hold TLockCtrlEvents, as setting the key and the description sends change signals
// that would mark the data modified.
void TfmConverterDlg::LoadControls()
{
    const TConverterDlgData& d = m_oData;
    // With several converters, or one of unknown model, there is no own name to show and the edit
    // starts empty.
    const bool fOwnName = d.SingleMode() && d.m_pCvtI->m_nModel != TCvtModel::CvtModelUndef;
    edtName->setText(fOwnName ? d.m_sName : QString());
    chkFwType->setChecked(d.IsCurrent(TParamId::piFwType));
    cbFwType->setCurrentIndex(int(d.m_nFwType));
    chkHidden->setCheckState(TriState(d.IsCurrent(TParamId::piHidden), d.m_fHidden));
    chkNormalMode->setChecked(d.m_fNormalMode);
    chkAuthKey->setChecked(d.IsCurrent(TParamId::piAuthKey));
    edtAuthKey->setText(TConverterDlgData::AuthKeyText(d.m_nAuthKey));
    edtAuthKey->setModified(false);
    UpdateAuthKeyLook();
    cbPort->clear();
    if (d.SingleMode())
        for (const auto& pPort : d.m_pCvtI->m_oPorts)
            cbPort->addItem(pPort->m_sPortName, QVariant::fromValue<void*>(pPort.get()));
    // The port is looked up by its address; with no port chosen findData gives -1 and the combo
    // box shows nothing.
    cbPort->setCurrentIndex(cbPort->findData(QVariant::fromValue<void*>(d.m_pPortI)));
    // A speed outside the list, such as 38400, gives -1 and an empty box, and the stored value
    // stays until the user picks one.
    cbSpeed->setCurrentIndex(d.m_nSpeed == 19200 ? 0 : d.m_nSpeed == 57600 ? 1 : -1);
    chkAlwaysPresent->setChecked(d.m_pPortI != nullptr && d.m_fAlwaysPresent);
    cbSpeed->setEnabled(d.m_pPortI != nullptr);
    chkAlwaysPresent->setEnabled(d.m_pPortI != nullptr);
    chkScanMethod->setChecked(d.IsCurrent(TParamId::piScanMethod));
    cbScanMethod->setCurrentIndex(int(d.m_nScanMethod));
    chkNetCtrs->setCheckState(TriState(d.IsCurrent(TParamId::piNetCtrs),
                                       d.m_nDevTypes.Contains(TCvtScanDevice::csdNetController)));
    chkELocks->setCheckState(TriState(d.IsCurrent(TParamId::piELocks), d.m_nDevTypes.Contains(TCvtScanDevice::csdELock)));
    chkDescription->setChecked(d.IsCurrent(TParamId::piDescription));
    edtDescription->setPlainText(d.m_sDescription);
    edtDescription->document()->setModified(false);
    UpdateEnabled();
}

// An editor is usable only while its parameter is current. The group boxes are updated last, after
// their contents and check boxes are set.
void TfmConverterDlg::UpdateEnabled()
{
    cbFwType->setEnabled(m_oData.IsCurrent(TParamId::piFwType));
    edtAuthKey->setEnabled(m_oData.IsCurrent(TParamId::piAuthKey));
    cbScanMethod->setEnabled(m_oData.IsCurrent(TParamId::piScanMethod));
    edtDescription->setEnabled(m_oData.IsCurrent(TParamId::piDescription));
    grFwType->UpdateState();
    grDescription->UpdateState();
}

void TfmConverterDlg::UpdateAuthKeyLook()
{
    // In Password mode the characters come from TBulletStyle; the text itself is not changed.
    edtAuthKey->setEchoMode(FShowAuthKey ? QLineEdit::Normal : QLineEdit::Password);
    actShowKey->setToolTip(FShowAuthKey ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    actShowKey->setText(actShowKey->toolTip());
    actClearKey->setVisible(!edtAuthKey->text().isEmpty());
}

void TfmConverterDlg::SetModified()
{
    // btnApplyClick reads this flag after Apply to decide whether the button stays enabled.
    m_oData.m_fModified = true;
    btnApply->setEnabled(true);
}

void TfmConverterDlg::CollectEdits()
{
    // Only edits the user touched are taken. Otherwise the empty name shown for several converters
    // would replace m_sName. Clearing each mark keeps the next Apply from taking the same text
    // again.
    if (edtName->isModified()) {
        m_oData.m_sName = edtName->text().trimmed();
        edtName->setModified(false);
    }
    if (edtDescription->document()->isModified()) {
        m_oData.m_sDescription = MemoTextToStored(edtDescription->toPlainText().trimmed());
        edtDescription->document()->setModified(false);
    }
    if (edtAuthKey->isModified()) {
        m_oData.m_nAuthKey = TConverterDlgData::ParseAuthKey(edtAuthKey->text());
        edtAuthKey->setModified(false);
    }
}

void TfmConverterDlg::btnApplyClick()
{
    // Must come before Apply, since name, description and key exist only in the edits until now.
    CollectEdits();
    m_oData.Apply();
    btnApply->setEnabled(m_oData.m_fModified);
}

void TfmConverterDlg::done(int AResult)
{
    // OK does the same as the Apply button, before the dialog closes; Cancel skips it and leaves
    // untaken edits behind.
    if (AResult == QDialog::Accepted)
        btnApplyClick();
    // Stored on Cancel too, because showing the key is a preference of the program and not a
    // property of the converter.
    if (g_pAppSettings != nullptr && FShowAuthKey != g_pAppSettings->m_fShowAuthKey) {
        g_pAppSettings->m_fShowAuthKey = FShowAuthKey;
        g_pAppSettings->SetModifiedFlag(true);
    }
    QDialog::done(AResult);
}

bool ShowConverterDlg(QWidget* AParent)
{
    TfmConverterDlg oDlg(AParent);
    // True only when closed by OK; changes already made with Apply are not undone by a later
    // Cancel.
    return ExecModalForm(oDlg) == QDialog::Accepted;
}
