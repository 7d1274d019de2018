// The modal progress dialog.

#include "settings_dialogs/uProcessingDlg.h"

#include "ui_kit/uAppImages.h"
#include "ui_kit/uKitForms.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kProcessingTickMs = 300;
constexpr int kProcessingWidth = 371;
constexpr int kProcessingMargin = 8;
// The label beside the picture, fixed so that texts are measured in the width they are shown in.
constexpr int kProcessingLabelWidth =
    kProcessingWidth - 2 * kProcessingMargin - TProcessingDlgState::ImageSize - kProcessingMargin;

// The picture is square, in the same size as the working animation, so the swap to an end state
// does not move the label beside it.
QPixmap ProcessingIcon(QStyle::StandardPixmap AIcon)
{
    return QApplication::style()->standardIcon(AIcon).pixmap(TProcessingDlgState::ImageSize,
                                                             TProcessingDlgState::ImageSize);
}

} // namespace

// Builds all the widgets once; later calls only show, hide or refill them. The window hints ask
// for a title bar alone, with no system menu or close button.
TfmProcessingDlg::TfmProcessingDlg(QWidget* AParent)
    : QDialog(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(tr("Processing"));
    setModal(true);

    m_pImage = new QLabel(this);
    m_pImage->setObjectName(QStringLiteral("Image1"));
    m_pImage->setFixedSize(ImageSize, ImageSize);
    m_pBusyMovie = new QMovie(AppProcessGifPath(), QByteArray(), this);
    m_pImage->setMovie(m_pBusyMovie);
    m_pBusyMovie->start();
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("labTransferName"));
    m_pLabel->setWordWrap(true);
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLabel->setFixedSize(kProcessingLabelWidth, LabelHeight());
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_pProgressBar->setTextVisible(false);
    m_pProgressBar->setRange(0, 0); // as the rules start: indeterminate
    m_pProgressBar->hide();
    m_pBtnCancel = new QPushButton(tr("Cancel"), this);
    m_pBtnBkgnd = new QPushButton(tr("&Background"), this);
    m_pBtnClose = new QPushButton(tr("Close"), this);
    m_pBtnClose->setDefault(true);
    // Without auto-default, neither button takes over as the default when it gets the focus. Enter
    // in the dialog then belongs to Close, and QDialog passes over a default button that is
    // hidden.
    m_pBtnCancel->setAutoDefault(false);
    m_pBtnBkgnd->setAutoDefault(false);

    auto* pTop = new QHBoxLayout;
    pTop->setSpacing(kProcessingMargin);
    pTop->addWidget(m_pImage, 0, Qt::AlignTop);
    pTop->addWidget(m_pLabel, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pBtnBkgnd);
    pButtons->addWidget(m_pBtnCancel);
    pButtons->addWidget(m_pBtnClose);
    pButtons->addStretch();
    auto* pMain = new QVBoxLayout(this);
    pMain->setContentsMargins(kProcessingMargin, kProcessingMargin, kProcessingMargin, kProcessingMargin);
    pMain->addLayout(pTop);
    pMain->addWidget(m_pProgressBar);
    pMain->addLayout(pButtons);
    // The window always has the layout's own size: it cannot be dragged larger, and it shrinks or
    // grows as the bar and the buttons are hidden or shown.
    pMain->setSizeConstraint(QLayout::SetFixedSize);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kProcessingTickMs);
    connect(m_pTimer, &QTimer::timeout, this, [this] { Tick(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { CancelPressed(); });
    connect(m_pBtnBkgnd, &QPushButton::clicked, this, [this] { BackgroundPressed(); });
    connect(m_pBtnClose, &QPushButton::clicked, this, [this] { ClosePressed(); });

    ApplyDialogFont(this);
    // Fills in the text and the button visibility from the state's initial values, so that the
    // first size is computed from what will really be shown.
    DoStateChanged();
    adjustSize();
}

bool TfmProcessingDlg::Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal,
                               bool ACancelVisible, bool ABackgroundVisible)
{
    Prepare(AText, std::move(AWork), std::move(APoll), ATotal, ACancelVisible, ABackgroundVisible);
    if (QWidget* pOwner = QApplication::activeWindow(); pOwner != nullptr && pOwner != this) {
        // The size must be settled before the move, because rect() gives the half width and height
        // used for centring.
        adjustSize();
        move(pOwner->frameGeometry().center() - rect().center());
    }
    // The first poll runs before the modal loop: a command that has already ended closes the
    // dialog here, where done() could not end a loop that is not running yet.
    const bool fWork = Showing();
    if (Result() != mrNone)
        return Result() != mrCancel;
    // Queued, so the work starts only when exec() below is running its event loop. Called
    // directly, it would run before the dialog is modal and on screen.
    if (fWork)
        QMetaObject::invokeMethod(this, [this] { RunWork(); }, Qt::QueuedConnection);
    return exec() != QDialog::Rejected;
}

// QDialog sends both Escape and a close request here. The base method is not called, so whether
// the dialog ends is left to the state's rules and DoEnd.
void TfmProcessingDlg::reject()
{
    CancelPressed();
}

// Stops the polling however the dialog came to be hidden, also when DoEnd was not the way out.
void TfmProcessingDlg::hideEvent(QHideEvent* AEvent)
{
    m_pTimer->stop();
    QDialog::hideEvent(AEvent);
}

void TfmProcessingDlg::DoBarMaximum(int AMaximum)
{
    // A range whose two ends are both 0 makes Qt show a busy bar without a percentage. The minimum
    // stays 0 in both branches.
    if (AMaximum == 0)
        m_pProgressBar->setRange(0, 0);
    else
        m_pProgressBar->setMaximum(AMaximum);
}

void TfmProcessingDlg::DoBarValue(int AValue)
{
    m_pProgressBar->setValue(AValue);
}

void TfmProcessingDlg::DoBarVisible(bool AVisible)
{
    m_pProgressBar->setVisible(AVisible);
    adjustSize();
}

// The change in height is ignored: the label takes its full height from LabelHeight() again, so
// repeated calls cannot add up an error.
void TfmProcessingDlg::DoResizeBy(int)
{
    // The layout gives the window the label's and the bar's new heights.
    m_pLabel->setFixedHeight(LabelHeight());
    adjustSize();
}

int TfmProcessingDlg::DoMeasureText(const QString& AText) const
{
    // The rectangle is 1 << 20, or 1048576, pixels high, so that only the width limits the text
    // and the result is its full wrapped height.
    return QFontMetrics(m_pLabel->font())
        .boundingRect(QRect(0, 0, kProcessingLabelWidth, 1 << 20), Qt::TextWordWrap, AText)
        .height();
}

// The height the window gains with the bar: the bar itself and the one layout gap that comes with
// it.
int TfmProcessingDlg::BarHeight() const
{
    return m_pProgressBar->sizeHint().height() + layout()->spacing();
}

// Copies the whole state into the widgets. It may be called at any time and repeatedly, so each
// step below acts only on a difference or does no harm when repeated.
void TfmProcessingDlg::DoStateChanged()
{
    m_pLabel->setText(ProcessName());
    m_pBtnCancel->setVisible(CancelVisible());
    m_pBtnBkgnd->setVisible(BackgroundVisible());
    m_pBtnClose->setVisible(CloseVisible());
    // start() on a running QTimer begins the interval anew, so frequent state changes would keep
    // putting off the next tick.
    if (TimerRunning() && !m_pTimer->isActive())
        m_pTimer->start();
    else if (!TimerRunning())
        m_pTimer->stop();
    // The shown mode starts as pmWorking, so this runs when the work ends and not on later calls
    // with the same mode, which would pull the focus back to Close.
    if (Mode() != m_nShownMode) {
        m_nShownMode = Mode();
        m_pBusyMovie->stop();
        m_pImage->setMovie(nullptr);
        m_pImage->setPixmap(ProcessingIcon(Mode() == TMode::pmError ? QStyle::SP_MessageBoxCritical
                                                                    : QStyle::SP_MessageBoxInformation));
        m_pBtnClose->setFocus();
    }
    // The dynamic property remembers that the bar is already red, so the palette is replaced once.
    if (BarError() && !m_pProgressBar->property("error").toBool()) {
        m_pProgressBar->setProperty("error", true);
        QPalette pal = m_pProgressBar->palette();
        pal.setColor(QPalette::Highlight, QColor(Qt::red));
        m_pProgressBar->setPalette(pal);
    }
}

void TfmProcessingDlg::DoEnd(TResult AResult)
{
    m_pTimer->stop();
    // The result given here is what exec() returns to Execute, where Rejected alone means false;
    // Ok and Close both give true.
    done(AResult == mrOk ? QDialog::Accepted : AResult == mrCancel ? QDialog::Rejected : kCloseResult);
}

void TfmProcessingDlg::DoProcessEvents()
{
    // Lets the dialog repaint and take clicks while work occupies the main thread. Button handlers
    // can therefore run in the middle of that work.
    QCoreApplication::processEvents();
}

void InstallProcessingDlg()
{
    // Each call of the factory makes a new dialog without a parent, owned by the caller through
    // the returned pointer.
    SetProcessingDlgFactory([] { return std::make_unique<TfmProcessingDlg>(); });
}
