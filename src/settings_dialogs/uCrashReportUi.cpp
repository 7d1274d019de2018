// The crash box and the crash report's send form.

#include "settings_dialogs/uCrashReportUi.h"
#include "ui_kit/uGuiUtils.h"

#include "app/uAppMsgBox.h"
#include "ui_kit/uNextAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Each button of the crash box carries the number of its caption under this name, so Button() can
// find it without comparing displayed text.
const char* const kCrashCaptionProperty = "crashCaption";

// The message of a report: its first paragraph.
QString CrashBoxMessage(const TCrashReport& AReport)
{
    // A report of a frozen program gets a fixed message; its text is still shown in full in the
    // report field.
    if (AReport.m_fFrozen)
        return CrashText(TCrashText::ctFrozen);
    // Takes what stands before the first blank line: "Read error\n\nStack" gives "Read error". A
    // text with no blank line is used whole, and an empty first paragraph falls back to the
    // general message.
    const QString s = AReport.m_sText.section(QStringLiteral("\n\n"), 0, 0).trimmed();
    return s.isEmpty() ? CrashText(TCrashText::ctException) : s;
}

} // namespace

TfmCrashBox::TfmCrashBox(const TCrashReport& AReport, QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("CrashBox"));
    setWindowTitle(ProgramDisplayName());
    setModal(true);

    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    auto* pMessage = new QLabel(CrashBoxMessage(AReport), this);
    pMessage->setWordWrap(true);
    m_pReport = new QPlainTextEdit(AReport.m_sText, this);
    m_pReport->setReadOnly(true);
    m_pReport->setMinimumSize(480, 240);
    // The full report stays hidden until the Show button is toggled on.
    m_pReport->hide();

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon, 0, Qt::AlignTop);
    pTop->addWidget(pMessage, 1);
    auto* pButtons = new QHBoxLayout;
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addWidget(m_pReport, 1);
    pMain->addLayout(pButtons);

    pButtons->addWidget(AddAnswerButton(TCrashText::ctSend, TCrashBoxAnswer::cbaSend));
    auto* pShow = new QPushButton(CrashText(TCrashText::ctShow), this);
    pShow->setProperty(kCrashCaptionProperty, static_cast<int>(TCrashText::ctShow));
    pShow->setCheckable(true);
    // The window is fitted to its contents after each toggle, so it grows for the report and
    // shrinks again without it.
    connect(pShow, &QPushButton::toggled, this, [this](bool AOn) {
        m_pReport->setVisible(AOn);
        adjustSize();
    });
    pButtons->addWidget(pShow);
    pButtons->addStretch();
    // After a fatal error the program is not offered a way to go on, so a single OK replaces
    // Continue, Restart and Close. It still yields cbaContinue, the same answer as closing the box
    // by its frame.
    if (AReport.m_fFatal) {
        QPushButton* pOk = AddAnswerButton(TCrashText::ctOk, TCrashBoxAnswer::cbaContinue);
        pOk->setDefault(true);
        pButtons->addWidget(pOk);
    } else {
        QPushButton* pContinue = AddAnswerButton(TCrashText::ctContinue, TCrashBoxAnswer::cbaContinue);
        pContinue->setDefault(true);
        pButtons->addWidget(pContinue);
        pButtons->addWidget(AddAnswerButton(TCrashText::ctRestart, TCrashBoxAnswer::cbaRestart));
        pButtons->addWidget(AddAnswerButton(TCrashText::ctClose, TCrashBoxAnswer::cbaClose));
    }
}

// Makes a button that records its answer and then ends the box with Accepted, whichever answer it
// is. ShowCrashBox relies on this: Accepted means that m_nAnswer came from a button. The caller
// still has to place the button in a layout.
QPushButton* TfmCrashBox::AddAnswerButton(TCrashText ACaption, TCrashBoxAnswer AAnswer)
{
    auto* pButton = new QPushButton(CrashText(ACaption), this);
    pButton->setProperty(kCrashCaptionProperty, static_cast<int>(ACaption));
    connect(pButton, &QPushButton::clicked, this, [this, AAnswer] {
        m_nAnswer = AAnswer;
        accept();
    });
    return pButton;
}

// Returns null when the box has no such button, for example ctRestart in a fatal report. Every
// button in the box needs the property, because a missing one reads as 0 and would match the
// caption numbered 0.
QPushButton* TfmCrashBox::Button(TCrashText ACaption) const
{
    for (QPushButton* pButton : findChildren<QPushButton*>())
        if (pButton->property(kCrashCaptionProperty).toInt() == static_cast<int>(ACaption))
            return pButton;
    return nullptr;
}

// Keeps a reference to AForm, which must outlive the dialog. The widgets are filled from it here,
// and it is written back only in accept(), so cancelling leaves its fields as they were.
TfmCrashSendForm::TfmCrashSendForm(TCrashSendForm& AForm, QWidget* AParent) : QDialog(AParent), m_rForm(AForm)
{
    setObjectName(QStringLiteral("SendForm"));
    // The dots promise a further dialog on the button; in that dialog's own title they are
    // dropped, so "Send..." would become "Send".
    setWindowTitle(CrashText(TCrashText::ctSend).remove(QStringLiteral("...")));
    setModal(true);

    m_pScrShotImg = new QLabel(this);
    m_pScrShotImg->setObjectName(QStringLiteral("ScrShotImg"));
    const QPixmap shot(AForm.Report().m_sScreenshotFile);
    // The pixmap is null when the file is missing or is not a readable image. The label is then
    // hidden and gets no event filter, so there is nothing to click.
    if (!shot.isNull()) {
        // Fitted into 240 by 180 with its proportions kept: a 1920 by 1080 picture becomes 240 by
        // 135.
        m_pScrShotImg->setPixmap(shot.scaled(240, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_pScrShotImg->setCursor(Qt::PointingHandCursor);
        m_pScrShotImg->installEventFilter(this);
    } else {
        m_pScrShotImg->hide();
    }
    m_pDebugLogCheck = new QCheckBox(tr("Debug log"), this);
    m_pDebugLogCheck->setObjectName(QStringLiteral("DebugLogCheck"));
    // With the debug log disabled the box is both unticked and greyed out, even if the form asks
    // for the log.
    m_pDebugLogCheck->setChecked(AForm.m_fDebugLog && AForm.m_fDebugLogEnabled);
    m_pDebugLogCheck->setEnabled(AForm.m_fDebugLogEnabled);
    m_pAppSettingsCheck = new QCheckBox(tr("Program settings"), this);
    m_pAppSettingsCheck->setObjectName(QStringLiteral("AppSettingsCheck"));
    m_pAppSettingsCheck->setChecked(AForm.m_fAppSettings);
    m_pDbCheck = new QCheckBox(tr("Database"), this);
    m_pDbCheck->setObjectName(QStringLiteral("DbCheck"));
    m_pDbCheck->setChecked(AForm.m_fDb);
    m_pNameEdit = new QLineEdit(AForm.m_sName, this);
    m_pNameEdit->setObjectName(QStringLiteral("NameEdit"));
    m_pEMailEdit = new QLineEdit(AForm.m_sEMail, this);
    m_pEMailEdit->setObjectName(QStringLiteral("EMailEdit"));

    auto* pContact = new QFormLayout;
    pContact->addRow(tr("Your name:"), m_pNameEdit);
    pContact->addRow(tr("Your e-mail address:"), m_pEMailEdit);
    auto* pSend = new QPushButton(CrashText(TCrashText::ctSend), this);
    pSend->setObjectName(QStringLiteral("SendButton"));
    pSend->setDefault(true);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("CancelButton"));
    // Connects to this class's own accept(), which copies the input into the form before the
    // dialog ends.
    connect(pSend, &QPushButton::clicked, this, &TfmCrashSendForm::accept);
    connect(pCancel, &QPushButton::clicked, this, &TfmCrashSendForm::reject);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pSend);
    pButtons->addWidget(pCancel);

    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(m_pScrShotImg, 0, Qt::AlignHCenter);
    pMain->addWidget(new QLabel(tr("Attach:"), this));
    pMain->addWidget(m_pDebugLogCheck);
    pMain->addWidget(m_pAppSettingsCheck);
    pMain->addWidget(m_pDbCheck);
    pMain->addLayout(pContact);
    pMain->addLayout(pButtons);
}

void TfmCrashSendForm::accept()
{
    // A greyed-out box counts as not chosen, whatever its tick says.
    m_rForm.m_fDebugLog = m_pDebugLogCheck->isEnabled() && m_pDebugLogCheck->isChecked();
    m_rForm.m_fAppSettings = m_pAppSettingsCheck->isChecked();
    m_rForm.m_fDb = m_pDbCheck->isChecked();
    // Blanks around the name and address are cut off, so input of spaces alone is stored as empty.
    m_rForm.m_sName = m_pNameEdit->text().trimmed();
    m_rForm.m_sEMail = m_pEMailEdit->text().trimmed();
    QDialog::accept();
}

bool TfmCrashSendForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A plain QLabel has no click signal, so the release of the left button over the thumbnail
    // serves as the click. The event is consumed; other events go on to the base class.
    if (AWatched == m_pScrShotImg && AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        m_rForm.OpenScreenshot();
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

TCrashBoxAnswer TCrashReportUi::ShowCrashBox(const TCrashReport& AReport)
{
    // The active window becomes the parent; if there is none, the pointer is null and the box is a
    // top-level window of its own.
    TfmCrashBox box(AReport, QApplication::activeWindow());
    // Closing the box by its frame or Esc continues (or, for a fatal report, just closes it).
    if (ExecModalForm(box) != QDialog::Accepted)
        return TCrashBoxAnswer::cbaContinue;
    return box.Answer();
}

bool TCrashReportUi::ShowSendForm(TCrashSendForm& AForm)
{
    TfmCrashSendForm form(AForm, QApplication::activeWindow());
    // When this returns true, accept() has already written the user's choices into AForm.
    return ExecModalForm(form) == QDialog::Accepted;
}

void TCrashReportUi::ShowSendFailed(const QString& AText)
{
    AppMsgBox(AText, TMsgBoxIcon::Warning, TMsgBoxButtons::Ok);
}

void InstallCrashReportUi()
{
    // Ownership passes with the unique_ptr. The object itself creates no widgets until one of its
    // methods is called, and by then a QApplication must exist.
    SetCrashReportUi(std::make_unique<TCrashReportUi>());
}
