#pragma once

// The progress dialog's rules without its window: the progress fields, Cancel, the working, success
// and error states with their buttons and picture, the progress bar's steps in a safe order, and the
// window's height as the operation text and the bar change it. The window (in the interface) derives
// from it and shows what the hooks tell; tests derive fakes that record the hooks. Main thread only.

#include "app/uApp.h"

#include <QString>

#include <cstdint>

class TProcessingDlgState : public IProcessingDlg
{
public:
    enum class TMode : uint8_t
    {
        pmWorking,
        pmSuccess,
        pmError
    };
    // How the dialog ended: mrNone while it runs.
    enum TResult : int
    {
        mrNone = 0,
        mrOk = 1,
        mrCancel = 2,
        mrClose = 8
    };
    // The picture's place in the design, in pixels: the label is never lower than its bottom.
    static constexpr int ImageTop = 8;
    static constexpr int ImageSize = 32;
    static constexpr int ImageBottom = ImageTop + ImageSize;

    // ---- IProcessingDlg (Execute stays with the window) ----
    bool IsCancelled() const override { return m_fCancel; }
    // Measures the text wrapped in the label's width; the label (and with it the window) takes the
    // larger of the text's height and the picture's bottom.
    void SetProcessName(const QString& AText) override;
    // Stored; shown at the next tick or poll.
    void SetProgress(int64_t ACurrent, int64_t ATotal) override;
    void SetSuccessMode(const QString& AText) override;
    void SetErrorMode(const QString& AText) override;
    // The owner closes the dialog: it ends with Cancel.
    void Close() override;
    void ProcessEvents() override { DoProcessEvents(); }

    // ---- What the window calls ----
    // Before the modal run: callbacks, total, text and the two optional buttons.
    void Prepare(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal, bool ACancelVisible,
                 bool ABackgroundVisible);
    // The window is showing: progress 0, no Cancel, one poll, the progress view, the timer; true
    // when the work is to be started (by a queued call, once the modal loop runs).
    bool Showing();
    // The work, run once from the queued call; ends the dialog with OK or Cancel. An exception is
    // shown by the application's exception handler and ends it with Cancel.
    void RunWork();
    // The 300 ms timer: a poll and, unless cancelled, the progress view.
    void Tick();
    // Cancel (the button, Escape or the window's close while working): the dialog stays open, the
    // owner is asked at once. In an end state Escape and the close end the dialog as Close does.
    void CancelPressed();
    void BackgroundPressed() { End(mrCancel); }
    void ClosePressed() { End(mrClose); }
    void ResetCancel() { m_fCancel = false; }
    void EnableCancelBtn(bool AValue);
    void EnableBkgndBtn(bool AValue);

    // ---- State the window shows ----
    TMode Mode() const { return m_nMode; }
    bool CancelVisible() const { return m_fCancelVisible; }
    bool BackgroundVisible() const { return m_fBkgndVisible; }
    bool CloseVisible() const { return m_nMode != TMode::pmWorking; }
    bool BarVisible() const { return m_fBarVisible; }
    bool BarError() const { return m_fBarError; }
    bool TimerRunning() const { return m_fTimer; }
    TResult Result() const { return m_nResult; }
    int LabelHeight() const { return m_nLabelHeight; }
    const QString& ProcessName() const { return m_sProcessName; }
    int64_t Current() const { return FCurrent; }
    int64_t Total() const { return FTotal; }

protected:
    // The label starts as high as the picture's bottom; the window's height follows its changes.
    TProcessingDlgState() = default;

    // The bar's steps, in the order given. A maximum of 0 is the indeterminate (marquee) bar; the
    // value always lies within 0 .. the maximum in force when it is set.
    virtual void DoBarMaximum(int AMaximum) = 0;
    virtual void DoBarValue(int AValue) = 0;
    virtual void DoBarVisible(bool AVisible) = 0;
    // The window grows (or shrinks, negative) by ADelta pixels; the label's or the bar's height changed.
    virtual void DoResizeBy(int ADelta) = 0;
    // The height of AText wrapped in the label's width.
    virtual int DoMeasureText(const QString& AText) const = 0;
    // Mode, buttons, picture, bar colour, label text or timer changed.
    virtual void DoStateChanged() = 0;
    // The modal run ends with AResult (mrOk, mrCancel or mrClose).
    virtual void DoEnd(TResult AResult) = 0;
    virtual void DoProcessEvents() = 0;
    // The bar's height with its gap, by which the window grows and shrinks.
    virtual int BarHeight() const = 0;

    void UpdateProgressView();

private:
    // The owner's poll; an exception is shown once and ends the dialog as a failed work does.
    void Poll();
    void End(TResult AResult);

    TWorkEvent m_fnWork;
    TPollEvent m_fnPoll;
    int64_t FCurrent = 0;
    int64_t FTotal = 0;
    bool m_fCancel = false;
    TMode m_nMode = TMode::pmWorking;
    bool m_fCancelVisible = true;
    bool m_fBkgndVisible = false;
    bool m_fBarVisible = false;
    bool m_fBarError = false;
    bool m_fTimer = false;
    int m_nBarMax = 0; // the bar's maximum in force (0: marquee)
    int m_nLabelHeight = ImageBottom;
    QString m_sProcessName;
    TResult m_nResult = mrNone;
};
