#pragma once

// A popup message: a small frameless window near a screen corner with an icon, a bold title and the
// wrapped text. It never takes the focus, waits until the user has been active, stays for the
// configured time, fades out and closes itself; the mouse over it holds it. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "platform/uMessageWindow.h"

#include <QWidget>
#include <cstdint>
#include <functional>

class QTimer;

// The popup's timing without a screen: each step takes the user's idle time and gives the next
// interval (0: the timer stops) and whether the window closes now.
class TPopupMsgTiming
{
public:
    enum class TMode : uint8_t
    {
        pmmWaitUserActive,
        pmmWaitTimeout,
        pmmFading
    };
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
    static constexpr int kWaitUserMs = 750;
    static constexpr int kFadeStepMs = 100;

    explicit TPopupMsgTiming(uint32_t ATimeoutSec) : m_nTimeoutSec(ATimeoutSec) {}

    struct TStep
    {
        int m_nIntervalMs = 0;
        bool m_fClose = false;
    };
    // Showing: waits for the user; the first step runs at once.
    void Start();
    TStep Step(uint32_t AUserIdleMs);
    // The mouse over the window stops the sequence and makes it opaque; leaving starts the timeout
    // anew (the interval to start, 0 for none).
    void MouseEnter();
    int MouseLeave();

    TMode Mode() const { return m_nMode; }
    bool AlphaBlend() const { return m_fAlphaBlend; }
    int Alpha() const { return m_nAlpha; }
    bool Running() const { return m_fRunning; }

private:
    int TimeoutMs() const;

    uint32_t m_nTimeoutSec;
    TMode m_nMode = TMode::pmmWaitUserActive;
    bool m_fAlphaBlend = false;
    int m_nAlpha = 255;
    bool m_fRunning = false;
};

class TfmPopupMsg : public QWidget
{
    Q_OBJECT
public:
    // AOwner receives the close message (WM_USER + 4) and the clicks.
    TfmPopupMsg(THWnd AOwner, uint32_t ATimeoutSec, std::function<void(TfmPopupMsg*)> AOnClick);

    TLogMsgType FIconType = TLogMsgType::lmUndef;
    QString FTitle;
    QString FMessage;
    TDateTime FShowTime = 0;

    // Starts the timing (call after showing); the user's idle time comes from AIdleMs (tests).
    void StartTiming();
    void SetIdleSource(std::function<uint32_t()> AIdleMs) { m_fnIdleMs = std::move(AIdleMs); }
    const TPopupMsgTiming& Timing() const { return m_oTiming; }
    QRect CloseButtonRect() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void OnTimer();
    void ApplyStep(const TPopupMsgTiming::TStep& AStep);
    void ApplyOpacity();

    THWnd m_hOwner;
    std::function<void(TfmPopupMsg*)> m_fnOnClick;
    std::function<uint32_t()> m_fnIdleMs;
    TPopupMsgTiming m_oTiming;
    QTimer* m_pTimer = nullptr;
    bool m_fClosePushed = false;
    bool m_fCloseHot = false;
    bool m_fDraging = false;
    QPoint m_ptDrag0;
    QPoint m_ptPress;
};
