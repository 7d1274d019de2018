/*
 * Builds the page for the e-mail and Telegram accounts and passes its values to and from the
 * working copy through m_oData. Text boxes are taken by Qt's modified flag, on saving or when the
 * sender and recipients are validated, while the security mode and a cleared secret are stored at
 * once. An edited sender also suggests a server until the user types one. Controls are filled
 * under TLockCtrlEvents, so that handlers testing g_nLockCtrlEvents do not take loading for
 * editing. Init must run before the first load, since UpdateSecretButtons needs the buttons it
 * adds.
 */
#include "settings_dialogs/uSNotificationsPg.h"

#include "app/uAppMsgBox.h"
#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace {

using T = TSNotificationsPgData::TText;

// The style of the secret boxes: a bullet for each hidden character.
class TSecretStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint AHint, const QStyleOption* AOption, const QWidget* AWidget,
                  QStyleHintReturn* AReturn) const override
    {
        // One hint is answered here; the rest goes to the base style, so the boxes otherwise look
        // like the others.
        if (AHint == QStyle::SH_LineEdit_PasswordCharacter)
            return TfmSNotificationsPg::kPasswordChar;
        return QProxyStyle::styleHint(AHint, AOption, AWidget, AReturn);
    }
};

// The left button of a secret box: an eye to show the text, crossed to hide it again.
QPixmap EyeGlyph(bool ACrossed)
{
    QPixmap pm(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
    QPainterPath eye;
    eye.moveTo(1.5, 8);
    // The two curves meet in the corners of the eye. A quadratic curve reaches halfway to its
    // control point, so the lids peak at y 4.5 and 11.5, inside the 16 pixels, although the
    // control points lie at 1 and 15.
    eye.quadTo(8, 1, 14.5, 8);
    eye.quadTo(8, 15, 1.5, 8);
    p.drawPath(eye);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (ACrossed) {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    return pm;
}

QString PageText(const char* AText)
{
    return QCoreApplication::translate("TfmSNotificationsPg", AText);
}

} // namespace

TfmSNotificationsPg::TfmSNotificationsPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg), m_pImages(MakePanelGlyphs()),
      m_pSecretStyle(std::make_unique<TSecretStyle>())
{
    // The eyes are added to the same list as the panel glyphs, because a box draws its buttons
    // from one list and the clear button uses pgClear from it. Their positions are kept for
    // UpdateSecretButtons.
    m_nShowImage = m_pImages->Add(EyeGlyph(false));
    m_nHideImage = m_pImages->Add(EyeGlyph(true));
    grEMail = new QGroupBox(tr("E-mail notifications"), this);
    grEMail->setObjectName(QStringLiteral("grEMail"));
    edtEMailFrom = new TValidateMaskEdit(grEMail);
    edtEMailFrom->setObjectName(QStringLiteral("edtEMailFrom"));
    edtEMailTo = new TValidateMaskEdit(grEMail);
    edtEMailTo->setObjectName(QStringLiteral("edtEMailTo"));
    edtEMailSmtp = new QLineEdit(grEMail);
    edtEMailSmtp->setObjectName(QStringLiteral("edtEMailSmtp"));
    cbEMailSmtpPort = new QComboBox(grEMail);
    cbEMailSmtpPort->setObjectName(QStringLiteral("cbEMailSmtpPort"));
    cbEMailSmtpPort->setEditable(true);
    // Typed ports are not added to the drop-down list.
    cbEMailSmtpPort->setInsertPolicy(QComboBox::NoInsert);
    labEMailDefaultPort = new QLabel(tr("Default: 25"), grEMail);
    labEMailDefaultPort->setObjectName(QStringLiteral("labEMailDefaultPort"));
    cbEMailSSL = new QComboBox(grEMail);
    cbEMailSSL->setObjectName(QStringLiteral("cbEMailSSL"));
    // The order must follow TEMailSSLMode, as positions are cast to and from that type.
    cbEMailSSL->addItems({tr("None"), tr("STARTTLS"), tr("SSL/TLS")});
    grEMailAuth = new TCheckGroupBox(grEMail);
    grEMailAuth->setObjectName(QStringLiteral("grEMailAuth"));
    // The box's check box stands over its caption as the box's sibling, so that it stays enabled while
    // the box is not.
    chkEMailAuth = NewCheckBox(grEMail, "chkEMailAuth", tr("Authentication"));
    edtEMailLogin = new QLineEdit(grEMailAuth);
    edtEMailLogin->setObjectName(QStringLiteral("edtEMailLogin"));
    edtEMailPassword = NewSecretEdit("edtEMailPassword");
    // NewSecretEdit makes the box a child of the page; here it moves into the group, so that it is
    // disabled together with the group.
    edtEMailPassword->setParent(grEMailAuth);

    auto* port = new QHBoxLayout;
    port->addWidget(cbEMailSmtpPort);
    port->addWidget(labEMailDefaultPort);
    port->addStretch(1);
    auto* auth = new QFormLayout(grEMailAuth);
    auth->setContentsMargins(8, 24, 8, 8);
    auth->addRow(tr("User Name:"), edtEMailLogin);
    auth->addRow(tr("Password:"), edtEMailPassword);
    auto* email = new QFormLayout(grEMail);
    email->addRow(tr("From:"), edtEMailFrom);
    email->addRow(tr("To:"), edtEMailTo);
    email->addRow(tr("SMTP-server:"), edtEMailSmtp);
    email->addRow(tr("Port:"), port);
    email->addRow(tr("Connection security:"), cbEMailSSL);
    email->addRow(grEMailAuth);

    grTelegram = new QGroupBox(tr("Telegram notifications"), this);
    grTelegram->setObjectName(QStringLiteral("grTelegram"));
    edtTgToken = NewSecretEdit("edtTgToken");
    edtTgToken->setParent(grTelegram);
    edtTgTo = new TValidateMaskEdit(grTelegram);
    edtTgTo->setObjectName(QStringLiteral("edtTgTo"));
    auto* telegram = new QFormLayout(grTelegram);
    telegram->addRow(tr("Bot token:"), edtTgToken);
    telegram->addRow(tr("To:"), edtTgTo);

    labAdvanced = NewAdvancedLink(this, ADlg, 6);
    auto* page = new QVBoxLayout(this);
    page->addWidget(grEMail);
    page->addWidget(grTelegram);
    page->addStretch(1);
    page->addWidget(labAdvanced);

    // The hints are marked for translation here and translated by PageText each time they are
    // shown. PageText must therefore name this class as the context.
    m_rPassword = {edtEMailPassword, T::ntPassword, false, QT_TR_NOOP("Show password"), QT_TR_NOOP("Hide password")};
    m_rToken = {edtTgToken, T::ntToken, false, QT_TR_NOOP("Show bot token"), QT_TR_NOOP("Hide bot token")};
}

// Members are destroyed before the QWidget base deletes its children, so boxes left to the base
// would still point to a style and an image list that are gone. A deleted child leaves its
// parent's list, so it is not deleted twice.
TfmSNotificationsPg::~TfmSNotificationsPg()
{
    // The boxes go with the page; they must not outlive their style.
    delete edtEMailPassword;
    delete edtTgToken;
}

TToolEdit* TfmSNotificationsPg::NewSecretEdit(const char* AName)
{
    auto* edit = new TToolEdit(this);
    edit->setObjectName(QLatin1String(AName));
    // setStyle does not take ownership; m_pSecretStyle keeps the style and must live longer than
    // the box.
    edit->setStyle(m_pSecretStyle.get());
    edit->setEchoMode(QLineEdit::Password);
    edit->SetImages(m_pImages.get());
    edit->SetLeftButtonCount(1);
    return edit;
}

void TfmSNotificationsPg::Init()
{
    // The ports are added before the signals are connected, since the first item of an empty combo
    // becomes its text and would be reported as a change.
    cbEMailSmtpPort->addItems({QStringLiteral("25"), QStringLiteral("465"), QStringLiteral("587")});
    grEMailAuth->SetCheckComponent(chkEMailAuth);
    SetupSecretBox(m_rPassword);
    SetupSecretBox(m_rToken);

    for (QLineEdit* edit : {static_cast<QLineEdit*>(edtEMailFrom), static_cast<QLineEdit*>(edtEMailTo), edtEMailSmtp,
                            edtEMailLogin, static_cast<QLineEdit*>(edtTgTo)})
        connect(edit, &QLineEdit::textChanged, this, [this] { Dlg().ParamChange(); });
    connect(cbEMailSmtpPort, &QComboBox::editTextChanged, this, [this] { Dlg().ParamChange(); });
    // textEdited is emitted for typing and not for setText, so a server filled in by
    // SetAutoSmtpAddress does not count as the user's.
    connect(edtEMailSmtp, &QLineEdit::textEdited, this, [this] { m_fServerByUser = true; });
    // The mode is stored as soon as it is chosen, because the port label is worked out from the
    // stored mode. UpdateCtrlData(true) therefore has no line for it.
    connect(cbEMailSSL, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        if (g_nLockCtrlEvents == 0 && m_oData.SetSslMode(AIndex))
            UpdateEMailDefaultPortLabel();
    });
    edtEMailFrom->OnValidateEdit = [this](TValidateMaskEdit*) { return ValidateFrom(); };
    edtEMailTo->OnValidateEdit = [this](TValidateMaskEdit*) { return ValidateTo(); };
}

// Adds the show button and then the clear button; UpdateSecretButtons finds them by the positions
// 0 and 1, so the order must stay. The handlers keep a reference to ABox, which therefore has to
// be a member of the page and not a local.
void TfmSNotificationsPg::SetupSecretBox(TSecretBox& ABox)
{
    TEditToolButton* show = ABox.m_pEdit->Buttons().Add();
    show->SetVisible(true);
    show->OnClick = [this, &ABox](QObject*) {
        ABox.m_fShow = !ABox.m_fShow;
        UpdateSecretButtons(ABox);
    };
    TEditToolButton* clear = ABox.m_pEdit->Buttons().Add();
    clear->SetImageIndex(pgClear);
    clear->SetHint(tr("Clear input box"));
    clear->OnClick = [this, &ABox](QObject*) { ClearSecret(ABox); };
    // Marks the dialog modified on typing, while the text itself waits for UpdateCtrlData(true).
    // During loading and clearing the handler does nothing, and the callers update the buttons
    // themselves.
    connect(ABox.m_pEdit, &QLineEdit::textChanged, this, [this, &ABox] {
        if (g_nLockCtrlEvents != 0)
            return;
        UpdateSecretButtons(ABox);
        Dlg().SetModifiedFlag(true);
    });
}

void TfmSNotificationsPg::UpdateSecretButtons(TSecretBox& ABox)
{
    TEditToolButton* show = ABox.m_pEdit->Buttons()[0];
    ABox.m_pEdit->setEchoMode(ABox.m_fShow ? QLineEdit::Normal : QLineEdit::Password);
    // The picture and the hint tell what a click will do, not the present state: a visible text
    // gets the crossed eye.
    show->SetImageIndex(ABox.m_fShow ? m_nHideImage : m_nShowImage);
    show->SetHint(PageText(ABox.m_fShow ? ABox.m_sHideHint : ABox.m_sShowHint));
    ABox.m_pEdit->Buttons()[1]->SetVisible(!ABox.m_pEdit->text().isEmpty());
}

void TfmSNotificationsPg::ClearSecret(TSecretBox& ABox)
{
    {
        // The lock keeps textChanged from doing its work here; the dialog is marked by
        // m_oData.ClearSecret and the buttons are updated below.
        TLockCtrlEvents lock;
        ABox.m_pEdit->clear();
        // The stored text is emptied directly, so the box must not look edited to a later
        // TakeEdited.
        ABox.m_pEdit->setModified(false);
    }
    m_oData.ClearSecret(ABox.m_nText);
    UpdateSecretButtons(ABox);
}

void TfmSNotificationsPg::UpdateEMailDefaultPortLabel()
{
    // The label's own text serves as the pattern, so its translated caption is kept and repeated
    // calls replace just the number.
    labEMailDefaultPort->setText(TSNotificationsPgData::DefaultPortLabel(labEMailDefaultPort->text(), m_oData.SslMode()));
}

void TfmSNotificationsPg::SetAutoSmtpAddress()
{
    TLockCtrlEvents lock;
    edtEMailSmtp->setText(TSNotificationsPgData::AutoSmtpAddress(m_oData.Text(T::ntFrom)));
    // What the box suggests is taken like a typed server, so that the settings hold what it shows.
    edtEMailSmtp->setModified(true);
}

// Runs as the sender box's check. An edited sender goes into the working copy first, because
// SetAutoSmtpAddress reads it from there. Lowering the modified flag makes a second check without
// new typing leave the server alone. An emptied sender also empties the suggested server.
bool TfmSNotificationsPg::ValidateFrom()
{
    if (edtEMailFrom->isModified()) {
        m_oData.SetText(T::ntFrom, edtEMailFrom->text());
        edtEMailFrom->setModified(false);
        if (!m_fServerByUser)
            SetAutoSmtpAddress();
    }
    return TSNotificationsPgData::ValidSender(edtEMailFrom->text());
}

bool TfmSNotificationsPg::ValidateTo()
{
    TakeEdited(edtEMailTo, T::ntTo);
    return TSNotificationsPgData::ValidRecipients(edtEMailTo->text());
}

// setText lowers Qt's modified flag, so a box filled by loading is passed over until the user
// types in it. The flag is lowered again after the text is taken, so the same edit is not stored
// twice.
void TfmSNotificationsPg::TakeEdited(QLineEdit* AEdit, TSNotificationsPgData::TText AText)
{
    if (!AEdit->isModified())
        return;
    m_oData.SetText(AText, AEdit->text());
    AEdit->setModified(false);
}

void TfmSNotificationsPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        TakeEdited(edtEMailFrom, T::ntFrom);
        TakeEdited(edtEMailTo, T::ntTo);
        TakeEdited(edtEMailSmtp, T::ntServer);
        TakeEdited(edtEMailLogin, T::ntLogin);
        TakeEdited(edtEMailPassword, T::ntPassword);
        TakeEdited(edtTgToken, T::ntToken);
        TakeEdited(edtTgTo, T::ntTgTo);
        // The port and the check box are written without an edit test. SavePort keeps the old port
        // when the text is not a usable number.
        m_oData.SavePort(cbEMailSmtpPort->currentText());
        m_oData.SetAuth(chkEMailAuth->isChecked());
        return;
    }
    TLockCtrlEvents lock;
    edtEMailFrom->setText(m_oData.Text(T::ntFrom));
    edtEMailTo->setText(m_oData.Text(T::ntTo));
    edtEMailSmtp->setText(m_oData.Text(T::ntServer));
    cbEMailSmtpPort->setEditText(QString::number(m_oData.Port()));
    cbEMailSSL->setCurrentIndex(int(m_oData.SslMode()));
    chkEMailAuth->setChecked(m_oData.Auth());
    grEMailAuth->UpdateState();
    edtEMailLogin->setText(m_oData.Text(T::ntLogin));
    edtEMailPassword->setText(m_oData.Text(T::ntPassword));
    edtTgToken->setText(m_oData.Text(T::ntToken));
    edtTgTo->setText(m_oData.Text(T::ntTgTo));
    // A loaded server does not count as typed, so editing the sender may still replace it.
    m_fServerByUser = false;
    for (TSecretBox* box : {&m_rPassword, &m_rToken}) {
        // Each load hides both secrets again, also the reload after a reset.
        box->m_fShow = false;
        UpdateSecretButtons(*box);
    }
    // The combo's handler does nothing under the lock, so the label is brought in line with the
    // loaded mode here.
    UpdateEMailDefaultPortLabel();
}

void TfmSNotificationsPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}

bool TfmSNotificationsPg::ValidatePage()
{
    // Both boxes are checked, so that each shows its error colour.
    edtEMailFrom->ValidateEdit();
    edtEMailTo->ValidateEdit();
    // ErrorMode holds the outcome of the two checks just run, so it is read after both.
    const bool fSenderOk = !edtEMailFrom->ErrorMode();
    const bool fRecipientsOk = !edtEMailTo->ErrorMode();
    const bool fPortOk = TSNotificationsPgData::ValidPort(cbEMailSmtpPort->currentText());
    if (fSenderOk && fRecipientsOk && fPortOk)
        return true;
    AppMsgBox(TSNotificationsPgData::InvalidValueText(fSenderOk, fRecipientsOk, fPortOk), TMsgBoxIcon::Error,
              TMsgBoxButtons::Ok);
    // The message names each refused value, while the focus goes to the first of them in the order
    // sender, recipients, port.
    QWidget* pFirst = !fSenderOk       ? static_cast<QWidget*>(edtEMailFrom)
                      : !fRecipientsOk ? static_cast<QWidget*>(edtEMailTo)
                                       : static_cast<QWidget*>(cbEMailSmtpPort);
    pFirst->setFocus();
    return false;
}
