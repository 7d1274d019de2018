// The modal progress dialog.

#include "settings_dialogs/uProcessingDlg.h"

#include "app/uAppMsgBox.h"
#include "ui_kit/uAppImages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

constexpr int kProcessingTickMs = 300;
constexpr int kProcessingWidth = 371;

int ClampToInt(int64_t AValue)
{
    return static_cast<int>(std::clamp<int64_t>(AValue, 0, std::numeric_limits<int>::max()));
}

QPixmap ProcessingIcon(QStyle::StandardPixmap AIcon)
{
    return QApplication::style()->standardIcon(AIcon).pixmap(32, 32);
}

} // namespace

TfmProcessingDlg::TfmProcessingDlg(QWidget* AParent)
    : QDialog(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(tr("Processing"));
    setModal(true);
    setFixedWidth(kProcessingWidth);

    m_pImage = new QLabel(this);
    m_pImage->setFixedSize(32, 32);
    m_pBusyMovie = new QMovie(AppProcessGifPath(), QByteArray(), this);
    m_pImage->setMovie(m_pBusyMovie);
    m_pBusyMovie->start();
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("labTransferName"));
    m_pLabel->setWordWrap(true);
    m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLabel->setMinimumHeight(32);
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_pProgressBar->setTextVisible(false);
    m_pBtnCancel = new QPushButton(tr("Cancel"), this);
    m_pBtnBkgnd = new QPushButton(tr("&Background"), this);
    m_pBtnBkgnd->setVisible(false);
    m_pBtnClose = new QPushButton(tr("Close"), this);
    m_pBtnClose->setVisible(false);
    m_pBtnClose->setDefault(true);
    m_pBtnCancel->setAutoDefault(false);
    m_pBtnBkgnd->setAutoDefault(false);

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(m_pImage, 0, Qt::AlignTop);
    pTop->addWidget(m_pLabel, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pBtnBkgnd);
    pButtons->addWidget(m_pBtnCancel);
    pButtons->addWidget(m_pBtnClose);
    pButtons->addStretch();
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addWidget(m_pProgressBar);
    pMain->addLayout(pButtons);
    pMain->setSizeConstraint(QLayout::SetFixedSize);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kProcessingTickMs);
    connect(m_pTimer, &QTimer::timeout, this, &TfmProcessingDlg::OnTimer);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &TfmProcessingDlg::OnCancel);
    connect(m_pBtnBkgnd, &QPushButton::clicked, this, [this] { Finish(QDialog::Rejected); });
    connect(m_pBtnClose, &QPushButton::clicked, this, [this] { Finish(kCloseResult); });
}

bool TfmProcessingDlg::Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal,
                               bool ACancelVisible, bool ABackgroundVisible)
{
    m_fnWork = std::move(AWork);
    m_fnPoll = std::move(APoll);
    FTotal = ATotal;
    SetProcessName(AText);
    EnableCancelBtn(ACancelVisible);
    EnableBkgndBtn(ABackgroundVisible);
    if (QWidget* pOwner = QApplication::activeWindow(); pOwner != nullptr && pOwner != this) {
        adjustSize();
        move(pOwner->frameGeometry().center() - rect().center());
    }

    FCurrent = 0;
    m_fCancel = false;
    m_fFinished = false;
    Poll();
    if (!m_fEndState && !m_fFinished) {
        UpdateProgressView();
        m_pTimer->start();
    }
    if (m_fnWork)
        QMetaObject::invokeMethod(this, &TfmProcessingDlg::RunWork, Qt::QueuedConnection);
    if (m_fFinished)
        return result() != QDialog::Rejected;
    return exec() != QDialog::Rejected;
}

void TfmProcessingDlg::RunWork()
{
    if (m_fFinished)
        return;
    try {
        m_fnWork(this);
    } catch (...) {
        Finish(QDialog::Rejected);
        ShowAppException(std::current_exception());
        return;
    }
    Finish(m_fCancel ? QDialog::Rejected : QDialog::Accepted);
}

void TfmProcessingDlg::OnTimer()
{
    if (m_fEndState || m_fFinished)
        return;
    Poll();
    if (!m_fCancel && !m_fEndState && !m_fFinished)
        UpdateProgressView();
}

void TfmProcessingDlg::OnCancel()
{
    m_fCancel = true;
    Poll();
}

void TfmProcessingDlg::Poll()
{
    if (!m_fnPoll || m_fFinished)
        return;
    try {
        m_fnPoll(this);
    } catch (...) {
        // Shown once: the dialog ends first, so no further tick polls (and fails) behind the box. A
        // command being followed goes on in the background, as after Background.
        Finish(QDialog::Rejected);
        ShowAppException(std::current_exception());
    }
}

void TfmProcessingDlg::reject()
{
    // Esc presses Cancel while working; in an end state it closes as Close does.
    if (m_fEndState)
        Finish(kCloseResult);
    else if (m_pBtnCancel->isVisible())
        OnCancel();
}

void TfmProcessingDlg::hideEvent(QHideEvent* AEvent)
{
    m_pTimer->stop();
    QDialog::hideEvent(AEvent);
}

void TfmProcessingDlg::SetProcessName(const QString& AText)
{
    m_pLabel->setText(AText);
    adjustSize();
}

void TfmProcessingDlg::SetProgress(int64_t ACurrent, int64_t ATotal)
{
    FCurrent = ACurrent;
    FTotal = ATotal;
}

void TfmProcessingDlg::UpdateProgressView()
{
    if (FTotal >= 0) {
        if (FTotal > 0) {
            // The position never exceeds the maximum on the way.
            const int nMax = ClampToInt(FTotal);
            const int nPos = std::min(ClampToInt(FCurrent), nMax);
            if (m_pProgressBar->maximum() < nPos) {
                m_pProgressBar->setMaximum(nMax);
                m_pProgressBar->setValue(nPos);
            } else {
                m_pProgressBar->setValue(nPos);
                m_pProgressBar->setMaximum(nMax);
            }
        } else {
            m_pProgressBar->setRange(0, 0);
        }
        if (m_pProgressBar->isHidden()) {
            m_pProgressBar->show();
            adjustSize();
        }
    } else if (!m_pProgressBar->isHidden()) {
        m_pProgressBar->hide();
        adjustSize();
    }
}

void TfmProcessingDlg::EnterEndState(const QString& AText, bool AError)
{
    m_pTimer->stop();
    m_fEndState = true;
    m_pBusyMovie->stop();
    m_pImage->setMovie(nullptr);
    m_pImage->setPixmap(ProcessingIcon(AError ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation));
    m_pBtnBkgnd->hide();
    m_pBtnCancel->hide();
    m_pBtnClose->show();
    m_pBtnClose->setFocus();
    SetProcessName(AText);
}

void TfmProcessingDlg::SetSuccessMode(const QString& AText)
{
    EnterEndState(AText, false);
    FTotal = -1;
    UpdateProgressView();
}

void TfmProcessingDlg::SetErrorMode(const QString& AText)
{
    EnterEndState(AText, true);
    m_pProgressBar->setProperty("error", true);
    QPalette pal = m_pProgressBar->palette();
    pal.setColor(QPalette::Highlight, QColor(Qt::red));
    m_pProgressBar->setPalette(pal);
}

void TfmProcessingDlg::Close()
{
    Finish(QDialog::Rejected);
}

void TfmProcessingDlg::Finish(int AResult)
{
    if (m_fFinished)
        return;
    m_fFinished = true;
    m_pTimer->stop();
    done(AResult);
}

void TfmProcessingDlg::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TfmProcessingDlg::EnableCancelBtn(bool AValue)
{
    m_pBtnCancel->setVisible(AValue);
}

void TfmProcessingDlg::EnableBkgndBtn(bool AValue)
{
    m_pBtnBkgnd->setVisible(AValue);
}

void InstallProcessingDlg()
{
    SetProcessingDlgFactory([] { return std::make_unique<TfmProcessingDlg>(); });
}
