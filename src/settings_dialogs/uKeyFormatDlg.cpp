/*
 * Builds the key format dialog and carries texts between its controls and m_oData, which decides
 * what they mean. The first show event loads the values with control events locked; after that
 * each change of a format field goes to m_oData and refreshes the Apply button. The test number
 * can come from typing, the key number dialog or a desk-reader card, and the last two end in
 * SetTestNum followed by ShowTestNum. Apply hands the host's confirmations to m_oData, and done
 * releases the reader before the dialog closes.
 */
#include "settings_dialogs/uKeyFormatDlg.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageHost.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uDialogButtons.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using F = TKeyFmtField;

// Whatever is not a line edit is cast to a plain text edit unchecked, so only these two kinds may
// stand in m_aFieldCtrls. SetTextOf and PutCursor rest on the same rule.
QString TextOf(const QWidget* ACtrl)
{
    if (const auto* pEdit = qobject_cast<const QLineEdit*>(ACtrl))
        return pEdit->text();
    return static_cast<const QPlainTextEdit*>(ACtrl)->toPlainText();
}

// Both setters emit textChanged, so a caller that is only showing values must hold a
// TLockCtrlEvents, or they are taken for user edits.
void SetTextOf(QWidget* ACtrl, const QString& AText)
{
    if (auto* pEdit = qobject_cast<QLineEdit*>(ACtrl))
        pEdit->setText(AText);
    else
        static_cast<QPlainTextEdit*>(ACtrl)->setPlainText(AText);
}

void PutCursor(QWidget* ACtrl, int APos)
{
    ACtrl->setFocus();
    // A negative position means focus only; the cursor stays where it was.
    if (APos < 0)
        return;
    if (auto* pEdit = qobject_cast<QLineEdit*>(ACtrl)) {
        pEdit->setCursorPosition(APos);
        return;
    }
    auto* pMemo = static_cast<QPlainTextEdit*>(ACtrl);
    QTextCursor cursor = pMemo->textCursor();
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and allows 0 to 3. A larger APos lands at the end of the text.
    cursor.setPosition(std::min(APos, int(pMemo->document()->characterCount()) - 1));
    // textCursor returned a copy, so the move takes effect only when it is set back.
    pMemo->setTextCursor(cursor);
}

QPlainTextEdit* NewMemo(QWidget* AParent, const char* AName)
{
    auto* p = new QPlainTextEdit(AParent);
    p->setObjectName(QLatin1String(AName));
    p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of being typed into the pattern.
    p->setTabChangesFocus(true);
    return p;
}

QLineEdit* NewEdit(QWidget* AParent, const char* AName)
{
    auto* p = new QLineEdit(AParent);
    p->setObjectName(QLatin1String(AName));
    return p;
}

// A group of a pattern and its parameters, one above the other; memos share the height evenly.
QGroupBox* PairGroup(QWidget* AParent, const char* AName, const QString& ACaption, QWidget* APattern, QWidget* AParams)
{
    auto* pGroup = new QGroupBox(ACaption, AParent);
    pGroup->setObjectName(QLatin1String(AName));
    auto* pLayout = new QVBoxLayout(pGroup);
    // Only memos can use extra height, so line edits get stretch 0. The pattern's type decides for
    // both controls, which are expected to be of one kind.
    const bool fMemos = qobject_cast<QPlainTextEdit*>(APattern) != nullptr;
    // A free function has no tr(), so the dialog's class name is given as the translation context.
    pLayout->addWidget(new QLabel(QCoreApplication::translate("TfmKeyFormatDlg", "Pattern:"), pGroup));
    // Adding the control to the layout also makes the new group its parent, in place of the outer
    // group it was created in.
    pLayout->addWidget(APattern, fMemos ? 1 : 0);
    pLayout->addWidget(new QLabel(QCoreApplication::translate("TfmKeyFormatDlg", "Parameters:"), pGroup));
    pLayout->addWidget(AParams, fMemos ? 1 : 0);
    return pGroup;
}

// The long group takes two thirds of the width, the short group one third.
QHBoxLayout* LongShortRow(QGroupBox* ALong, QGroupBox* AShort)
{
    // The row has no parent yet; it gets one when the caller adds it to a layout.
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(ALong, 2);
    pRow->addWidget(AShort, 1);
    return pRow;
}

} // namespace

TfmKeyFormatDlg::TfmKeyFormatDlg(IPageHost& AHost, IDeskRdHost* AReader, TKeyFormatList& AList, int AIdx,
                                 const TKeyNum& ATestNum, QWidget* AParent)
    : QDialog(AParent), m_rHost(AHost), m_oData(AList, AIdx, ATestNum), m_oReader(*g_pAppSettings, AReader)
{
    setObjectName(QStringLiteral("fmKeyFormatDlg"));
    setWindowTitle(tr("Key number format properties"));
    setSizeGripEnabled(true);
    // The picture list has to exist before CreateControls, because CreateTestGroup gives its
    // pointer to the test edit. The picture added here is the one that button uses as index 0.
    m_pGlyphs = std::make_unique<TImageList>();
    m_pGlyphs->Add(TMainActions::KindIcon(TMyActionKind::maEditChange, 16).pixmap(16, 16));
    CreateControls();
    // m_oData knows no widgets; it names a field and a position through these callbacks, and the
    // dialog moves the focus.
    m_oData.OnFocusField = [this](TKeyFmtField AField, int APos) { FocusField(AField, APos); };
    m_oData.OnFocusTest = [this] {
        edtOriginal->setFocus();
        edtOriginal->selectAll();
    };
    InstallHelpKey(this, HelpContext::hcKeyFormat);
    ApplyDialogFont(this);
    // The default size is set before the saved state is restored, so it cannot override a restored
    // size.
    resize(720, 560);
    RestoreFormState(this, TSavePosWin::spwKeyFormatDlg);
}

// Members are destroyed before the QDialog base deletes its child widgets, so without the explicit
// delete m_pGlyphs would be gone while the edit still held a pointer to it.
TfmKeyFormatDlg::~TfmKeyFormatDlg()
{
    // The test edit goes before the pictures of its button.
    delete edtOriginal;
    edtOriginal = nullptr;
}

void TfmKeyFormatDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* grTitle = new QGroupBox(tr("Title"), this);
    grTitle->setObjectName(QStringLiteral("grTitle"));
    edtTitle = NewEdit(grTitle, "edtTitle");
    (new QVBoxLayout(grTitle))->addWidget(edtTitle);
    pMain->addWidget(grTitle);
    pMain->addWidget(CreateFormatGroup());
    // The parsing group alone has a stretch factor, so its memos receive the height gained when
    // the dialog grows.
    pMain->addWidget(CreateParseGroup(), 1);
    pMain->addWidget(CreateTestGroup());

    btnCheck = new QPushButton(tr("Check"), this);
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    // The callback's result tells the button helper whether the format was written, which is what
    // Apply returns.
    const TApplyButtons buttons = MakeApplyButtons(this, [this] { return Apply(); });
    btnOk = buttons.m_pOk;
    btnCancel = buttons.m_pCancel;
    btnApply = buttons.m_pApply;
    buttons.m_pRow->insertWidget(0, btnCheck);
    pMain->addLayout(buttons.m_pRow);

    // The order must be that of TKeyFmtField, since the field's ordinal is the index here. The
    // table copies the pointers, so it can be filled only after the groups have created their
    // controls, and ConnectTexts needs it filled.
    m_aFieldCtrls = {edtTitle,     edtValidChars, edtFPattern6, edtFParams6,  edtFPattern3,
                     edtFParams3,  edtPPattern6,  edtPParams6,  edtPPattern3, edtPParams3};
    ConnectTexts();
    connect(btnCheck, &QPushButton::clicked, this, [this] { m_oData.Check(true); });
}

QGroupBox* TfmKeyFormatDlg::CreateFormatGroup()
{
    grFormat = new QGroupBox(tr("Number formatting"), this);
    grFormat->setObjectName(QStringLiteral("grFormat"));
    auto* pLayout = new QVBoxLayout(grFormat);
    auto* pChars = new QHBoxLayout;
    auto* labValidChars = new QLabel(tr("Valid chars:"), grFormat);
    labValidChars->setObjectName(QStringLiteral("labValidChars"));
    edtValidChars = NewEdit(grFormat, "edtValidChars");
    pChars->addWidget(labValidChars);
    pChars->addWidget(edtValidChars, 1);
    pLayout->addLayout(pChars);
    edtFPattern6 = NewEdit(grFormat, "edtFPattern6");
    edtFParams6 = NewEdit(grFormat, "edtFParams6");
    edtFPattern3 = NewEdit(grFormat, "edtFPattern3");
    edtFParams3 = NewEdit(grFormat, "edtFParams3");
    // PairGroup must come after the edits are created, as it takes the pointers by value.
    grFLong = PairGroup(grFormat, "grFLong", tr("Long number"), edtFPattern6, edtFParams6);
    grFShort = PairGroup(grFormat, "grFShort", tr("Short number"), edtFPattern3, edtFParams3);
    pLayout->addLayout(LongShortRow(grFLong, grFShort));
    return grFormat;
}

QGroupBox* TfmKeyFormatDlg::CreateParseGroup()
{
    grParse = new QGroupBox(tr("Number parsing"), this);
    grParse->setObjectName(QStringLiteral("grParse"));
    // The parsing fields are memos, unlike the single-line formatting fields, so they reach the
    // shared helpers as QPlainTextEdit.
    edtPPattern6 = NewMemo(grParse, "edtPPattern6");
    edtPParams6 = NewMemo(grParse, "edtPParams6");
    edtPPattern3 = NewMemo(grParse, "edtPPattern3");
    edtPParams3 = NewMemo(grParse, "edtPParams3");
    grPLong = PairGroup(grParse, "grPLong", tr("Long number"), edtPPattern6, edtPParams6);
    grPShort = PairGroup(grParse, "grPShort", tr("Short number"), edtPPattern3, edtPParams3);
    auto* pLayout = new QVBoxLayout(grParse);
    pLayout->addLayout(LongShortRow(grPLong, grPShort));
    return grParse;
}

QGroupBox* TfmKeyFormatDlg::CreateTestGroup()
{
    auto* grTest = new QGroupBox(tr("Test"), this);
    grTest->setObjectName(QStringLiteral("grTest"));
    auto* pGrid = new QGridLayout(grTest);
    edtOriginal = new TToolEdit(grTest);
    edtOriginal->setObjectName(QStringLiteral("edtOriginal"));
    // Limits typing to digits and still allows an empty field. It does not filter setText, so the
    // text ShowTestNum sets is shown as m_oData gives it.
    edtOriginal->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtOriginal));
    edtOriginal->SetImages(m_pGlyphs.get());
    TEditToolButton* pEnter = edtOriginal->Buttons().Add();
    pEnter->SetImageIndex(0);
    pEnter->SetHint(tr("Enter key number..."));
    pEnter->SetVisible(true);
    pEnter->OnClick = [this](QObject*) { EnterTestNum(); };
    btnFormat = new QPushButton(tr("Format >"), grTest);
    btnFormat->setObjectName(QStringLiteral("btnFormat"));
    edtFormatted = NewEdit(grTest, "edtFormatted");
    btnParse = new QPushButton(tr("< Parse"), grTest);
    btnParse->setObjectName(QStringLiteral("btnParse"));
    edtParsed = NewEdit(grTest, "edtParsed");
    // Only ParseTest's result is shown here; the formatted number stays editable so that any text
    // can be tried for parsing.
    edtParsed->setReadOnly(true);
    chkShort = new QCheckBox(tr("Short"), grTest);
    chkShort->setObjectName(QStringLiteral("chkShort"));
    chkQ5Usb = new QCheckBox(tr("Q-5 USB"), grTest);
    chkQ5Usb->setObjectName(QStringLiteral("chkQ5Usb"));
    pGrid->addWidget(new QLabel(tr("Original key number (decimal):"), grTest), 0, 0);
    pGrid->addWidget(new QLabel(tr("Formatted number:"), grTest), 0, 2);
    pGrid->addWidget(new QLabel(tr("Parsed number (decimal):"), grTest), 0, 4);
    pGrid->addWidget(edtOriginal, 1, 0);
    pGrid->addWidget(btnFormat, 1, 1);
    pGrid->addWidget(edtFormatted, 1, 2);
    pGrid->addWidget(btnParse, 1, 3);
    pGrid->addWidget(edtParsed, 1, 4);
    auto* pChecks = new QHBoxLayout;
    pChecks->addWidget(chkShort);
    pChecks->addWidget(chkQ5Usb);
    pChecks->addStretch();
    pGrid->addLayout(pChecks, 2, 0, 1, 5);
    // The three columns with edits share the spare width; the button columns 1 and 3 keep their
    // natural width.
    for (int nCol : {0, 2, 4})
        pGrid->setColumnStretch(nCol, 1);

    // textEdited comes from the user's typing only, so a number set by ShowTestNum is not sent
    // back to m_oData.
    connect(edtOriginal, &QLineEdit::textEdited, this, [this](const QString& AText) { m_oData.EditTestText(AText); });
    connect(btnFormat, &QPushButton::clicked, this, [this] {
        QString sText;
        // When formatting fails, the former result stays in the field; parsing below does the
        // same.
        if (m_oData.FormatTest(chkShort->isChecked(), sText))
            edtFormatted->setText(sText);
    });
    connect(btnParse, &QPushButton::clicked, this, [this] {
        QString sDecimal;
        if (m_oData.ParseTest(edtFormatted->text(), chkShort->isChecked(), sDecimal))
            edtParsed->setText(sDecimal);
    });
    connect(chkQ5Usb, &QCheckBox::clicked, this, [this](bool AChecked) { Q5UsbClicked(AChecked); });
    return grTest;
}

void TfmKeyFormatDlg::ConnectTexts()
{
    for (int i = 0; i < kKeyFmtFieldCount; ++i) {
        QWidget* pCtrl = m_aFieldCtrls[size_t(i)];
        const auto nField = TKeyFmtField(i);
        // The control and the field are captured by value, because both are locals of one loop
        // pass and the handler outlives it.
        auto changed = [this, pCtrl, nField] {
            // While the lock is held the texts come from m_oData itself; passing them back would
            // count as edits.
            if (g_nLockCtrlEvents != 0)
                return;
            m_oData.EditText(nField, TextOf(pCtrl));
            UpdateApply();
        };
        if (auto* pEdit = qobject_cast<QLineEdit*>(pCtrl))
            connect(pEdit, &QLineEdit::textChanged, this, changed);
        else
            connect(static_cast<QPlainTextEdit*>(pCtrl), &QPlainTextEdit::textChanged, this, changed);
    }
}

void TfmKeyFormatDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A widget can get more than one show event, and loading again would replace what the user has
    // typed.
    if (!m_fShown) {
        m_fShown = true;
        ShowValues();
    }
}

void TfmKeyFormatDlg::ShowValues()
{
    // Held for the whole filling; ShowTestNum takes a second lock inside this one. As the handlers
    // do nothing meanwhile, the Apply button is updated explicitly at the end.
    TLockCtrlEvents lock;
    // Must run before the loop, which reads the texts it prepares.
    m_oData.Show();
    for (int i = 0; i < kKeyFmtFieldCount; ++i)
        SetTextOf(m_aFieldCtrls[size_t(i)], m_oData.Text(TKeyFmtField(i)));
    ShowTestNum();
    UpdateApply();
}

void TfmKeyFormatDlg::ShowTestNum()
{
    TLockCtrlEvents lock;
    edtOriginal->setText(m_oData.TestText());
}

void TfmKeyFormatDlg::UpdateApply()
{
    btnApply->setEnabled(m_oData.Modified());
}

void TfmKeyFormatDlg::FocusField(TKeyFmtField AField, int APos)
{
    PutCursor(m_aFieldCtrls[size_t(AField)], APos);
}

bool TfmKeyFormatDlg::Apply()
{
    const bool fOk = m_oData.Apply([this](const QString& AText, TConfirmFlag AFlag) {
        // A question the host cannot ask counts as agreed: with CanConfirm false the answer is
        // true without a prompt, otherwise the user's answer decides.
        return !m_rHost.CanConfirm(AFlag) || m_rHost.Confirm(AText, AFlag, this);
    });
    // Runs after a failure too, so the button follows Modified() whatever the outcome.
    UpdateApply();
    return fOk;
}

void TfmKeyFormatDlg::EnterTestNum()
{
    // What was typed is taken over first, so the key number dialog starts from it; if it is
    // refused, that dialog does not open.
    if (!m_oData.TakeTypedTestNum())
        return;
    // The dialog works on a copy, so cancelling it leaves the test number as it was.
    TKeyNum num = m_oData.TestNum();
    if (!ExecKeyNumDlg(m_rHost, num, this))
        return;
    m_oData.SetTestNum(num);
    ShowTestNum();
}

void TfmKeyFormatDlg::Q5UsbClicked(bool AChecked)
{
    // A false result always ends with the box unticked. After true a card is expected to be
    // present, since Card() is dereferenced without a further test.
    if (!m_oReader.Toggled(AChecked)) {
        chkQ5Usb->setChecked(false); // "clicked" comes from the user only
        return;
    }
    m_oData.SetTestNum(TKeyNum(*m_oReader.Card()));
    ShowTestNum();
}

bool TfmKeyFormatDlg::PmInsertCard(const TCardNum& ACard)
{
    // Cards are accepted only while the reader input is registered; false tells the caller that
    // this dialog did not take the card.
    if (!m_oReader.Registered())
        return false;
    m_oData.SetTestNum(TKeyNum(ACard));
    ShowTestNum();
    return true;
}

void TfmKeyFormatDlg::done(int AResult)
{
    // Accepting and rejecting both pass through done, so the reader is released and the form state
    // saved whichever way the dialog ends, before the base class hides it.
    m_oReader.Release();
    SaveFormState(this, TSavePosWin::spwKeyFormatDlg);
    QDialog::done(AResult);
}
