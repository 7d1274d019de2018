/*
 * Lets the operator type a key number in one or two parts by tying Qt controls to a
 * TKeyNumDlgData, which holds the number and the rules. The constructor builds the controls and
 * binds both edits to the data's entry, but the number is read only at the first show, so a caller
 * sets it between construction and running the dialog. User actions go to the entry first, and the
 * controls are then set from what the entry holds. Programmatic changes run under TLockCtrlEvents,
 * which makes the format and dual handlers return at once.
 */
#include "settings_dialogs/uKeyNumDlg.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "main_window/uPageHost.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const TKeyFormat* KeyNumBoxFormat(const QComboBox* ABox)
{
    // The "Keypad code" row holds a null pointer, and a box with no current row gives null too, so
    // callers read null as "no format".
    return static_cast<const TKeyFormat*>(ABox->currentData().value<void*>());
}

void SelectKeyNumFormat(QComboBox* ABox, const TKeyFormat* AFmt)
{
    // The pointer is wrapped as void*, the type FillFormatBoxes stores, so that findData can match
    // it. A format missing from the box falls back to row 0, the keypad code.
    const int n = ABox->findData(QVariant::fromValue(const_cast<void*>(static_cast<const void*>(AFmt))));
    ABox->setCurrentIndex(n < 0 ? 0 : n);
}

} // namespace

TfmKeyNumDlg::TfmKeyNumDlg(IPageHost& AHost, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(g_pAppSettings->m_nKeyNumFlags)
{
    setObjectName(QStringLiteral("fmKeyNumDlg"));
    setWindowTitle(tr("Enter the key number"));
    CreateControls();
    // Needs the edits from CreateControls. The start format may be null, which stands for the
    // keypad code.
    m_oData.Entry().Bind(edtNum, edtNum2, TKeyNumDlgData::StartFormat(*g_pDbDoc));
    FillFormatBoxes();
    InstallHelpKey(this, HelpContext::hcKeyNumber);
    ApplyDialogFont(this);
    // Comes after ApplyDialogFont because the widths are measured with the edit's own font.
    SizeNumberEdits();
    RestoreFormState(this, TSavePosWin::spwKeyNumDlg);
}

TfmKeyNumDlg::~TfmKeyNumDlg() = default;

void TfmKeyNumDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* pNum = new QGridLayout;
    cbNumFmt = new QComboBox(this);
    cbNumFmt2 = new QComboBox(this);
    edtNum = new TValidateMaskEdit(this);
    edtNum2 = new TValidateMaskEdit(this);
    chkShortNumber = new QCheckBox(tr("Short number"), this);
    chkDual = new QCheckBox(tr("Dual"), this);
    btnOk = new QPushButton(tr("OK"), this);
    btnCancel = new QPushButton(tr("Cancel"), this);
    const std::pair<QWidget*, const char*> aNames[] = {
        {cbNumFmt, "cbNumFmt"},           {cbNumFmt2, "cbNumFmt2"}, {edtNum, "edtNum"}, {edtNum2, "edtNum2"},
        {chkShortNumber, "chkShortNumber"}, {chkDual, "chkDual"},   {btnOk, "btnOk"},   {btnCancel, "btnCancel"}};
    for (const auto& [pWidget, sName] : aNames)
        pWidget->setObjectName(QLatin1String(sName));
    pNum->addWidget(cbNumFmt, 0, 0);
    pNum->addWidget(edtNum, 0, 1);
    pNum->addWidget(cbNumFmt2, 1, 0);
    pNum->addWidget(edtNum2, 1, 1);
    pNum->setColumnStretch(1, 1);
    pMain->addLayout(pNum);
    auto* pChecks = new QHBoxLayout;
    pChecks->addWidget(chkShortNumber);
    pChecks->addWidget(chkDual);
    pChecks->addStretch();
    pMain->addLayout(pChecks);
    auto* pButtons = new QHBoxLayout;
    btnOk->setDefault(true);
    pButtons->addStretch();
    pButtons->addWidget(btnOk);
    pButtons->addWidget(btnCancel);
    pMain->addLayout(pButtons);

    // The dialog closes only when the data takes the number; a refusal leaves it open with the
    // typed text in place.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Accept())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (TValidateMaskEdit* pEdit : {edtNum, edtNum2}) {
        // Each edit's validation is bound to its part of the entry: 0 for edtNum, 1 for edtNum2.
        const int nIdx = pEdit == edtNum ? 0 : 1;
        pEdit->OnValidateEdit = [this, nIdx](TValidateMaskEdit*) { return m_oData.Entry().Parses(nIdx); };
    }
    connect(cbNumFmt, &QComboBox::activated, this, [this] { FormatChosen(0); });
    connect(cbNumFmt2, &QComboBox::activated, this, [this] { FormatChosen(1); });
    connect(chkDual, &QCheckBox::clicked, this, [this] { DualClicked(); });
}

void TfmKeyNumDlg::FillFormatBoxes()
{
    TLockCtrlEvents lock;
    // The boxes keep plain pointers to the document's formats and own none of them.
    const std::vector<TKeyFormat*> aFormats = TKeyNumDlgData::OfferedFormats(g_pDbDoc->m_oKeyFmts);
    for (QComboBox* pBox : {cbNumFmt, cbNumFmt2}) {
        pBox->clear();
        pBox->addItem(tr("Keypad code"), QVariant::fromValue<void*>(nullptr));
        for (TKeyFormat* pFmt : aFormats)
            pBox->addItem(pFmt->m_sName, QVariant::fromValue<void*>(pFmt));
    }
}

// The widest text over the keypad code and each offered format sets one minimum width for both
// edits. With a text of 120 pixels and an average character of 7, that is 120 + 14 + 16 = 150.
void TfmKeyNumDlg::SizeNumberEdits()
{
    // The largest 6-byte number gives the longest text of a format; a keypad code is written in decimal.
    const TKeyNum widest(uint64_t(0xFFFFFFFFFFFF));
    const QFontMetrics fm(edtNum->font());
    int nText = fm.horizontalAdvance(widest.FormatNumDef(nullptr, QString()));
    for (const TKeyFormat* pFmt : TKeyNumDlgData::OfferedFormats(g_pDbDoc->m_oKeyFmts))
        nText = std::max(nText, fm.horizontalAdvance(widest.FormatNumDef(pFmt, QString())));
    // The edit's frame and text margins, and a character's room for the cursor.
    const int nWidth = nText + 2 * fm.averageCharWidth() + 16;
    for (TValidateMaskEdit* pEdit : {edtNum, edtNum2})
        pEdit->setMinimumWidth(nWidth);
    for (QComboBox* pBox : {cbNumFmt, cbNumFmt2})
        pBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TfmKeyNumDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // The values are loaded once. Showing the dialog again after a hide must not overwrite what
    // was typed.
    if (!m_fShown) {
        m_fShown = true;
        ShowValues();
    }
}

void TfmKeyNumDlg::ShowValues()
{
    TLockCtrlEvents lock;
    // Must come first: the formats and the dual state read below are those the entry takes on
    // here.
    m_oData.Show();
    ShowFormats();
    chkShortNumber->setChecked(m_oData.m_fShortNumber);
    chkDual->setChecked(m_oData.Entry().Dual());
    UpdateNum2Visible();
}

void TfmKeyNumDlg::ShowFormats()
{
    SelectKeyNumFormat(cbNumFmt, m_oData.Entry().PartFmt(0));
    SelectKeyNumFormat(cbNumFmt2, m_oData.Entry().PartFmt(1));
}

void TfmKeyNumDlg::UpdateNum2Visible()
{
    const bool fDual = m_oData.Entry().Dual();
    edtNum2->setVisible(fDual);
    cbNumFmt2->setVisible(fDual);
}

void TfmKeyNumDlg::FormatChosen(int APart)
{
    if (g_nLockCtrlEvents != 0)
        return;
    QComboBox* pBox = APart == 0 ? cbNumFmt : cbNumFmt2;
    // When the entry refuses the new format, the box already shows it, so it is put back to the
    // format the entry still uses.
    if (!m_oData.Entry().ChooseFormat(APart, KeyNumBoxFormat(pBox))) {
        TLockCtrlEvents lock;
        SelectKeyNumFormat(pBox, m_oData.Entry().PartFmt(APart));
    }
}

void TfmKeyNumDlg::DualClicked()
{
    if (g_nLockCtrlEvents != 0)
        return;
    TLockCtrlEvents lock;
    // The check box has already changed when this runs. If the confirmation is refused, the entry
    // stays as it was and the lines below restore the box from it.
    if (m_oData.Entry().ConfirmDropInvalid(-1))
        m_oData.Entry().SetDual(chkDual->isChecked());
    chkDual->setChecked(m_oData.Entry().Dual());
    ShowFormats();
    UpdateNum2Visible();
}

bool TfmKeyNumDlg::Accept()
{
    return m_oData.Accept(chkShortNumber->isChecked(), [this](const QString& AText, TConfirmFlag AFlag) {
        // A question the host cannot put to the user counts as answered yes; otherwise the user's
        // answer decides.
        return !m_rHost.CanConfirm(AFlag) || m_rHost.Confirm(AText, AFlag, this);
    });
}

// Both accept() and reject() end here, so the formats, flags and window state are stored on Cancel
// as well.
void TfmKeyNumDlg::done(int AResult)
{
    m_oData.StoreChoices(*g_pDbDoc, *g_pAppSettings);
    SaveFormState(this, TSavePosWin::spwKeyNumDlg);
    QDialog::done(AResult);
}

bool ExecKeyNumDlg(IPageHost& AHost, TKeyNum& VNum, QWidget* AParent)
{
    TfmKeyNumDlg dlg(AHost, AParent);
    // Set before the dialog runs, since the first show event reads it. VNum itself stays untouched
    // unless OK was accepted.
    dlg.Data().m_rKeyNum = VNum;
    if (ExecModalForm(dlg) != QDialog::Accepted)
        return false;
    VNum = dlg.Data().m_rKeyNum;
    return true;
}
