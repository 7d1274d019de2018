/*
 * Runs the progress dialog as a small state machine that reports to its window through hooks.
 * Prepare stores the callbacks, Showing makes the first poll and starts the timer, then RunWork
 * and Tick drive the dialog until a result is set. Every ending goes through End, which accepts
 * only the first result. Callbacks may end the dialog or change its mode, so state is checked
 * again after each poll.
 */
#include "app/uProcessingDlgState.h"

#include "app/uAppMsgBox.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

int ClampToBar(int64_t AValue, int64_t AMax)
{
    // The cast is lossless as long as AMax fits an int, which the caller ensures by its own cap.
    return static_cast<int>(std::clamp<int64_t>(AValue, 0, AMax));
}

} // namespace

void TProcessingDlgState::Prepare(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal,
                                  bool ACancelVisible, bool ABackgroundVisible)
{
    m_fnWork = std::move(AWork);
    m_fnPoll = std::move(APoll);
    FTotal = ATotal;
    SetProcessName(AText);
    m_fCancelVisible = ACancelVisible;
    m_fBkgndVisible = ABackgroundVisible;
    DoStateChanged();
}

void TProcessingDlgState::SetProcessName(const QString& AText)
{
    // A text 25 pixels high still gives 40, the picture's bottom, so nothing is resized; one of 64
    // grows the window by 24, and a later short text takes the 24 back.
    const int nNeeded = std::max(DoMeasureText(AText), static_cast<int>(ImageBottom));
    if (nNeeded != m_nLabelHeight) {
        const int nDelta = nNeeded - m_nLabelHeight;
        m_nLabelHeight = nNeeded;
        DoResizeBy(nDelta);
    }
    m_sProcessName = AText;
    DoStateChanged();
}

void TProcessingDlgState::SetProgress(int64_t ACurrent, int64_t ATotal)
{
    FCurrent = ACurrent;
    FTotal = ATotal;
}

void TProcessingDlgState::SetSuccessMode(const QString& AText)
{
    SetProcessName(AText);
    m_fTimer = false;
    m_nMode = TMode::pmSuccess;
    m_fBkgndVisible = false;
    m_fCancelVisible = false;
    // A negative total makes the view update below hide the bar and shrink the window; error mode
    // keeps the total and so the bar.
    FTotal = -1;
    DoStateChanged();
    UpdateProgressView();
}

void TProcessingDlgState::SetErrorMode(const QString& AText)
{
    SetProcessName(AText);
    m_fTimer = false;
    m_nMode = TMode::pmError;
    m_fBarError = true;
    m_fBkgndVisible = false;
    m_fCancelVisible = false;
    DoStateChanged();
}

void TProcessingDlgState::Close()
{
    End(mrCancel);
}

void TProcessingDlgState::EnableCancelBtn(bool AValue)
{
    m_fCancelVisible = AValue;
    DoStateChanged();
}

void TProcessingDlgState::EnableBkgndBtn(bool AValue)
{
    m_fBkgndVisible = AValue;
    DoStateChanged();
}

bool TProcessingDlgState::Showing()
{
    FCurrent = 0;
    m_fCancel = false;
    // The first poll may already end the dialog, in which case neither timer nor work starts.
    Poll();
    if (m_nResult != mrNone)
        return false;
    UpdateProgressView();
    if (m_nMode == TMode::pmWorking) {
        m_fTimer = true;
        DoStateChanged();
    }
    return static_cast<bool>(m_fnWork);
}

void TProcessingDlgState::RunWork()
{
    if (!m_fnWork || m_nResult != mrNone)
        return;
    try {
        m_fnWork(this);
    } catch (...) {
        End(mrCancel);
        ShowAppException(std::current_exception());
        return;
    }
    // If the work closed the dialog itself, that earlier result stands and this call does nothing.
    End(m_fCancel ? mrCancel : mrOk);
}

void TProcessingDlgState::Tick()
{
    if (!m_fTimer || m_nResult != mrNone)
        return;
    Poll();
    if (!m_fCancel && m_nResult == mrNone && m_nMode == TMode::pmWorking)
        UpdateProgressView();
}

void TProcessingDlgState::CancelPressed()
{
    if (m_nResult != mrNone)
        return;
    if (m_nMode != TMode::pmWorking) {
        End(mrClose);
        return;
    }
    if (!m_fCancelVisible)
        return;
    // Set before the poll, so the owner's callback already sees IsCancelled() as true.
    m_fCancel = true;
    Poll();
}

void TProcessingDlgState::UpdateProgressView()
{
    if (FTotal >= 0) {
        const int nMax = static_cast<int>(std::min<int64_t>(FTotal, std::numeric_limits<int>::max()));
        if (nMax > 0) {
            // The value never lies above the maximum in force: a bar keeps neither.
            const int nValue = ClampToBar(FCurrent, nMax);
            // The order depends on the old maximum. Going from 10 to 100 with value 50, the
            // maximum must rise first; going from 100 to 10 with value 5, the value must drop
            // first.
            if (m_nBarMax < nValue) {
                DoBarMaximum(nMax);
                DoBarValue(nValue);
            } else {
                DoBarValue(nValue);
                DoBarMaximum(nMax);
            }
        } else if (m_nBarMax != 0) {
            DoBarValue(0);
            DoBarMaximum(0);
        }
        m_nBarMax = nMax;
        if (!m_fBarVisible) {
            m_fBarVisible = true;
            // The window grows before the bar appears and shrinks only after it is hidden, so the
            // bar always has its room.
            DoResizeBy(BarHeight());
            DoBarVisible(true);
        }
    } else if (m_fBarVisible) {
        m_fBarVisible = false;
        DoBarVisible(false);
        DoResizeBy(-BarHeight());
    }
}

void TProcessingDlgState::Poll()
{
    if (!m_fnPoll || m_nResult != mrNone)
        return;
    try {
        m_fnPoll(this);
    } catch (...) {
        // Shown once: the dialog ends first, so no further tick polls (and fails) behind the box. A
        // command being followed goes on in the background, as after Background.
        End(mrCancel);
        ShowAppException(std::current_exception());
    }
}

void TProcessingDlgState::End(TResult AResult)
{
    if (m_nResult != mrNone)
        return;
    // Set before the hooks run, so a call they make back into End, Poll or Tick returns at once.
    m_nResult = AResult;
    m_fTimer = false;
    DoStateChanged();
    DoEnd(AResult);
}
