/*
 * Counts down to the program's exit in a small window that stays on top. Showing the dialog resets
 * the countdown and starts a one-second timer; each timeout advances the count and either
 * refreshes the text or accepts the dialog. Close and a finished countdown both end in Accepted,
 * Cancel in Rejected, and ExecAutoExitDlg turns that into its bool.
 */
#include "settings_dialogs/uAutoExitDlg.h"

#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

bool TAutoExitCountdown::Tick()
{
    ++m_nSecN;
    // A length of 3 returns false, false, true; a length of 0 is already reached by the first
    // tick, as 1 >= 0.
    return m_nSecN >= m_nAutoExitSec;
}

QString TAutoExitCountdown::Message() const
{
    // Both values are unsigned, so they are widened to signed before subtracting; a count past the
    // length would otherwise wrap to a huge number.
    const QString sText = Format(QObject::tr("The application will close by\r\n%d sec."),
                                 {static_cast<int64_t>(m_nAutoExitSec) - static_cast<int64_t>(m_nSecN)});
    // A label breaks the line at "\n"; a "\r" before it would show as a second break on some styles.
    return QString(sText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

TfmAutoExitDlg::TfmAutoExitDlg(uint32_t ASeconds, QWidget* AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_oCountdown(ASeconds)
{
    setWindowTitle(tr("Brelvane - Auto exit notify"));

    labMessage = new QLabel(this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    labMessage->setAlignment(Qt::AlignCenter);
    labMessage->setTextFormat(Qt::PlainText);

    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter would press Cancel whenever it has the focus; now Enter goes to the
    // default button, Close.
    btnCancel->setAutoDefault(false);
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may tick 5 % early
    connect(Timer1, &QTimer::timeout, this, &TfmAutoExitDlg::Timer1Timer);

    auto pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btnClose);
    pButtons->addWidget(btnCancel);
    pButtons->addStretch();
    auto pMain = new QVBoxLayout(this);
    pMain->addWidget(labMessage, 1);
    pMain->addLayout(pButtons);
    setMinimumWidth(280);

    ApplyDialogFont(this);
}

void TfmAutoExitDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    Timer1->start();
    // The count must be reset before Message() reads it, so that a dialog shown again starts from
    // the full length.
    m_oCountdown.Start();
    labMessage->setText(m_oCountdown.Message());
}

void TfmAutoExitDlg::Timer1Timer()
{
    if (!m_oCountdown.Tick()) {
        labMessage->setText(m_oCountdown.Message());
        return;
    }
    Timer1->stop();
    accept();
}

void TfmAutoExitDlg::done(int AResult)
{
    // Buttons, Escape and the finished countdown all end through done(), so stopping the timer
    // here keeps a late tick from accepting a dialog that has already ended.
    Timer1->stop();
    QDialog::done(AResult);
}

bool ExecAutoExitDlg(QWidget* AOwner)
{
    const uint32_t nSeconds = AppSettingsOrDefaults().m_nAutoExitSec;
    TfmAutoExitDlg dlg(nSeconds, AOwner);
    return ExecModalForm(dlg) == QDialog::Accepted;
}
