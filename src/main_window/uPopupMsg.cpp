// A popup message window.

#include "main_window/uPopupMsg.h"

#include "foundation/uAppSettings.h"
#include "platform/uIdleTime.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kPopupMargin = 6;
constexpr int kPopupIconSize = 64;
constexpr int kPopupCloseSize = 20;

uint32_t PopupUserIdleMs()
{
    uint32_t nIdle = 0;
    // Where the idle time is unknown the user counts as active.
    return TryGetUserIdleMs(nIdle) ? nIdle : 0;
}

// Overlays only what the theme sets: an empty name or a size of 0 keeps the family or size VFont
// came with.
void ApplyPopupFont(QFont& VFont, TAppFontElementId AId)
{
    TAppThemeFont font;
    AppSettingsOrDefaults().GetElementFont(AId, font, true);
    if (!font.m_sFontName.isEmpty())
        VFont.setFamily(font.m_sFontName);
    if (font.m_nFontSize > 0)
        VFont.setPointSize(font.m_nFontSize);
}

} // namespace

// Only resets the state and gives no interval, so the caller has to run the first Step itself, as
// StartTiming does.
void TPopupMsgTiming::Start()
{
    m_nMode = TMode::pmmWaitUserActive;
    m_fAlphaBlend = false;
    m_nAlpha = 255;
    m_fRunning = true;
}

int TPopupMsgTiming::TimeoutMs() const
{
    // Multiplied in 64 bits and capped at the largest int: 3,000,000 s would be 3,000,000,000 ms
    // and becomes 2,147,483,647.
    return static_cast<int>(std::min<uint64_t>(uint64_t(m_nTimeoutSec) * 1000, 0x7FFFFFFF));
}

TPopupMsgTiming::TStep TPopupMsgTiming::Step(uint32_t AUserIdleMs)
{
    TStep r;
    switch (m_nMode) {
    case TMode::pmmWaitUserActive:
        // After a second or more without input the mode stays and the check repeats in 750 ms, so
        // the timeout begins only once the user is active.
        if (AUserIdleMs >= 1000) {
            r.m_nIntervalMs = kWaitUserMs;
        } else if (m_nTimeoutSec == kNoTimeout) {
            // The interval stays 0, so the timer stops and the popup remains until something else
            // closes it.
            m_fRunning = false;
        } else {
            m_nMode = TMode::pmmWaitTimeout;
            r.m_nIntervalMs = TimeoutMs();
        }
        break;
    case TMode::pmmWaitTimeout:
        m_nMode = TMode::pmmFading;
        m_fAlphaBlend = true;
        // The fade runs from 250 down to 74 in steps of 4, which is 44 steps of 100 ms; the step
        // that finds 74 closes the window, about 4.5 s after the fade began.
        m_nAlpha = 250;
        r.m_nIntervalMs = kFadeStepMs;
        break;
    case TMode::pmmFading:
        if (m_nAlpha > 74) {
            m_nAlpha -= 4;
            r.m_nIntervalMs = kFadeStepMs;
        } else {
            m_fRunning = false;
            r.m_fClose = true;
        }
        break;
    }
    // An interval of 0 means that the timer will not call again, and MouseLeave starts the timeout
    // anew only when m_fRunning says so.
    if (r.m_nIntervalMs == 0)
        m_fRunning = false;
    return r;
}

void TPopupMsgTiming::MouseEnter()
{
    // m_nMode is left as it was, even in the middle of a fade; MouseLeave sets it before the
    // sequence runs again.
    m_fRunning = false;
    m_fAlphaBlend = false;
    m_nAlpha = 255;
}

int TPopupMsgTiming::MouseLeave()
{
    // A sequence that is still running was not held by the mouse, so its pending interval must not
    // be replaced.
    if (m_fRunning || m_nTimeoutSec == kNoTimeout)
        return 0;
    // The wait for an active user is skipped; the full timeout runs again and is followed by a
    // fade from the start.
    m_nMode = TMode::pmmWaitTimeout;
    m_fRunning = true;
    return TimeoutMs();
}

TfmPopupMsg::TfmPopupMsg(THWnd AOwner, uint32_t ATimeoutSec, std::function<void(TfmPopupMsg*)> AOnClick)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_hOwner(std::move(AOwner)), m_fnOnClick(std::move(AOnClick)), m_fnIdleMs(&PopupUserIdleMs),
      m_oTiming(ATimeoutSec)
{
    setObjectName(QStringLiteral("fmPopupMsg"));
    // Works together with WindowDoesNotAcceptFocus and NoFocus: showing the popup must not take
    // the keyboard from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Moves have to arrive with no button down too, or the close button would not light up under
    // the pointer.
    setMouseTracking(true);
    QFont font = this->font();
    ApplyPopupFont(font, TAppFontElementId::afePopupMsgMessage);
    setFont(font);
    m_pTimer = new QTimer(this);
    // Each step chooses its own interval, so ApplyStep starts the timer again after every step.
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &TfmPopupMsg::OnTimer);
}

void TfmPopupMsg::StartTiming()
{
    m_oTiming.Start();
    ApplyOpacity();
    OnTimer();
}

void TfmPopupMsg::OnTimer()
{
    ApplyStep(m_oTiming.Step(m_fnIdleMs()));
}

void TfmPopupMsg::ApplyStep(const TPopupMsgTiming::TStep& AStep)
{
    ApplyOpacity();
    if (AStep.m_fClose) {
        close();
        return;
    }
    if (AStep.m_nIntervalMs > 0)
        m_pTimer->start(AStep.m_nIntervalMs);
    else
        m_pTimer->stop();
}

void TfmPopupMsg::ApplyOpacity()
{
    // Alpha 250 gives an opacity of about 0.98 and 74 about 0.29; without blending the alpha is
    // ignored.
    setWindowOpacity(m_oTiming.AlphaBlend() ? m_oTiming.Alpha() / 255.0 : 1.0);
}

QRect TfmPopupMsg::CloseButtonRect() const
{
    // Painting, hit tests and partial updates all use this rectangle, so they agree after a
    // resize. In a window 300 wide it covers x 274 to 293 and y 6 to 25.
    return QRect(width() - kPopupMargin - kPopupCloseSize, kPopupMargin, kPopupCloseSize, kPopupCloseSize);
}

void TfmPopupMsg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the adjustment the right and bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect rInner = rect().adjusted(kPopupMargin, kPopupMargin, -kPopupMargin, -kPopupMargin);
    int nTextLeft = rInner.left();
    // SP_CustomBase stands for no icon here; the text then starts at the left margin.
    QStyle::StandardPixmap nIcon = QStyle::SP_CustomBase;
    if (FIconType == TLogMsgType::lmInfo)
        nIcon = QStyle::SP_MessageBoxInformation;
    else if (FIconType == TLogMsgType::lmWarning)
        nIcon = QStyle::SP_MessageBoxWarning;
    else if (FIconType == TLogMsgType::lmError)
        nIcon = QStyle::SP_MessageBoxCritical;
    if (nIcon != QStyle::SP_CustomBase) {
        // The icon shrinks with a low window: a height of 60 leaves 48 inside the margins, so the
        // icon is 48 instead of 64.
        const int nSize = std::min(kPopupIconSize, rInner.height());
        const QRect rIcon(rInner.left(), rInner.top() + (rInner.height() - nSize) / 2, nSize, nSize);
        style()->standardIcon(nIcon).paint(&p, rIcon);
        // right() is the last pixel inside the rectangle, hence the 1 before the gap of 8: an icon
        // of 48 at x 6 ends at 53 and the text starts at 62.
        nTextLeft = rIcon.right() + 1 + 8;
    }
    QFont titleFont = font();
    titleFont.setBold(true);
    // Applied after setBold, and it changes family and size only, so the title stays bold under a
    // theme font.
    ApplyPopupFont(titleFont, TAppFontElementId::afePopupMsgTitle);
    const QFontMetrics titleMetrics(titleFont);
    const int nTitleHeight = titleMetrics.height();
    const QRect rClose = CloseButtonRect();
    p.setFont(titleFont);
    p.setPen(palette().windowText().color());
    // The title stops 4 pixels before the close button, while the message below uses the whole
    // inner width. In a very narrow window this can go negative, so the eliding clamps it to 0.
    const int nTitleWidth = rClose.left() - 4 - nTextLeft;
    p.drawText(QRect(nTextLeft, rInner.top(), nTitleWidth, nTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(FTitle, Qt::ElideRight, std::max(0, nTitleWidth)));
    p.setFont(font());
    const QRect rText(nTextLeft, rInner.top() + nTitleHeight + 5, rInner.right() + 1 - nTextLeft,
                      rInner.bottom() + 1 - (rInner.top() + nTitleHeight + 5));
    // Wrapped at words; the last line that fits ends with an ellipsis when text is left over.
    const QFontMetrics textMetrics(font());
    // Whole lines only: 50 pixels at a line spacing of 15 give 3 lines. At least one line is
    // allowed, so that a tiny window still shows a start of the text.
    const int nLines = std::max(1, rText.height() / textMetrics.lineSpacing());
    QString sShown = FMessage;
    const QRect rNeeded = textMetrics.boundingRect(rText, Qt::TextWordWrap, sShown);
    if (rNeeded.height() > rText.height()) {
        // The ellipsis is measured along with the text, since it can itself cause another wrap.
        // Every pass drops one character and measures again; an empty string ends the loop.
        while (!sShown.isEmpty() &&
               textMetrics.boundingRect(rText, Qt::TextWordWrap, sShown + QStringLiteral("\u2026")).height() >
                   nLines * textMetrics.lineSpacing())
            sShown.chop(1);
        sShown += QStringLiteral("\u2026");
    }
    p.drawText(rText, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, sShown);

    p.setRenderHint(QPainter::Antialiasing);
    if (m_fClosePushed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF1, 0xF1, 0xF1));
        p.drawEllipse(rClose);
    }
    const QRect rCross(rClose.center() - QPoint(5, 5), QSize(10, 10));
    p.setPen(QPen(QColor(0xE5, 0xE5, 0xE5), 2));
    p.drawLine(rCross.topLeft(), rCross.bottomRight());
    p.drawLine(rCross.topRight(), rCross.bottomLeft());
    // The thin cross goes over the wider pale one, and only its colour shows whether the pointer
    // is on the button.
    p.setPen(QPen(m_fCloseHot ? QColor(0xA3, 0xA3, 0xA3) : QColor(0xC7, 0xC7, 0xC7), 1));
    p.drawLine(rCross.topLeft(), rCross.bottomRight());
    p.drawLine(rCross.topRight(), rCross.bottomLeft());
}

void TfmPopupMsg::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    // A press on the close button only arms it and starts no drag; the release decides.
    if (CloseButtonRect().contains(AEvent->position().toPoint())) {
        m_fClosePushed = true;
        update(CloseButtonRect());
        return;
    }
    // The grab point is kept in window coordinates and the press in screen coordinates: the window
    // follows the pointer, so a local position could not tell a drag from a click.
    m_ptDrag0 = AEvent->position().toPoint();
    m_ptPress = AEvent->globalPosition().toPoint();
    m_fDraging = true;
}

void TfmPopupMsg::mouseMoveEvent(QMouseEvent* AEvent)
{
    // Holds a sequence that is running although the pointer is already inside, for example when
    // StartTiming comes after the enter event.
    if (m_pTimer->isActive() || m_oTiming.AlphaBlend()) {
        m_pTimer->stop();
        m_oTiming.MouseEnter();
        ApplyOpacity();
    }
    const bool fHot = CloseButtonRect().contains(AEvent->position().toPoint());
    if (fHot != m_fCloseHot) {
        m_fCloseHot = fHot;
        update(CloseButtonRect());
    }
    // The pointer minus the grab point is the new top left corner: a pointer at (500, 300) that
    // grabbed (20, 10) puts it at (480, 290).
    if (m_fDraging)
        move(AEvent->globalPosition().toPoint() - m_ptDrag0);
}

void TfmPopupMsg::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::RightButton) {
        close();
        return;
    }
    if (AEvent->button() != Qt::LeftButton)
        return;
    if (m_fClosePushed) {
        m_fClosePushed = false;
        update(CloseButtonRect());
        // Releasing outside the button cancels the closing.
        if (CloseButtonRect().contains(AEvent->position().toPoint()))
            close();
        return;
    }
    if (!m_fDraging)
        return;
    m_fDraging = false;
    const QPoint d = AEvent->globalPosition().toPoint() - m_ptPress;
    // Only the net distance counts, up to 2 pixels each way: (2, -2) is a click, (3, 0) was a
    // drag.
    if (std::abs(d.x()) <= 2 && std::abs(d.y()) <= 2 && m_fnOnClick)
        m_fnOnClick(this);
}

void TfmPopupMsg::enterEvent(QEnterEvent* AEvent)
{
    m_pTimer->stop();
    m_oTiming.MouseEnter();
    ApplyOpacity();
    QWidget::enterEvent(AEvent);
}

void TfmPopupMsg::leaveEvent(QEvent* AEvent)
{
    if (m_fCloseHot) {
        m_fCloseHot = false;
        update(CloseButtonRect());
    }
    if (const int nMs = m_oTiming.MouseLeave(); nMs > 0)
        m_pTimer->start(nMs);
    QWidget::leaveEvent(AEvent);
}

void TfmPopupMsg::closeEvent(QCloseEvent* AEvent)
{
    // No step may follow once the window is closed. The fade's end, the right button and the close
    // button all come through here, so the owner is told the same way each time.
    m_pTimer->stop();
    QWidget::closeEvent(AEvent);
    PostMessage(m_hOwner, WM_USER + 4);
}
