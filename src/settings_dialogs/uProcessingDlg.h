#pragma once

// The modal progress dialog with which the application core follows a long operation: either the work
// runs inside the dialog (Execute's work callback, reporting through SetProgress and ProcessEvents) or
// the dialog polls its owner every 300 ms, and the owner finally switches it to its success or error
// end state, after which only Close is left. Main thread only.

#include "app/uApp.h"

#include <QDialog>

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTimer;

class TfmProcessingDlg : public QDialog, public IProcessingDlg
{
    Q_OBJECT
public:
    // The modal result of Close in an end state.
    static constexpr int kCloseResult = 8;

    explicit TfmProcessingDlg(QWidget* AParent = nullptr);

    bool Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal, bool ACancelVisible,
                 bool ABackgroundVisible) override;
    bool IsCancelled() const override { return m_fCancel; }
    void ResetCancel() { m_fCancel = false; }
    void SetProcessName(const QString& AText) override;
    // Stored now, shown at the next tick or poll.
    void SetProgress(int64_t ACurrent, int64_t ATotal) override;
    void SetSuccessMode(const QString& AText) override;
    void SetErrorMode(const QString& AText) override;
    void Close() override;
    void ProcessEvents() override;
    void EnableCancelBtn(bool AValue);
    void EnableBkgndBtn(bool AValue);

    // > 0: determinate; 0: indeterminate; < 0: no bar.
    int64_t FCurrent = 0;
    int64_t FTotal = 0;

    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    QPushButton* BackgroundButton() const { return m_pBtnBkgnd; }
    QPushButton* CloseButton() const { return m_pBtnClose; }
    QLabel* TextLabel() const { return m_pLabel; }
    bool InEndState() const { return m_fEndState; }

    void reject() override;

protected:
    void hideEvent(QHideEvent* AEvent) override;

private:
    void RunWork();
    void OnTimer();
    void OnCancel();
    // The owner's get-state callback; an exception from it is shown once and ends the dialog.
    void Poll();
    void UpdateProgressView();
    void EnterEndState(const QString& AText, bool AError);
    void Finish(int AResult);

    QLabel* m_pImage = nullptr;
    QMovie* m_pBusyMovie = nullptr; // "Process32"
    QLabel* m_pLabel = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QPushButton* m_pBtnBkgnd = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QTimer* m_pTimer = nullptr;
    TWorkEvent m_fnWork;
    TPollEvent m_fnPoll;
    bool m_fCancel = false;
    bool m_fEndState = false;
    bool m_fFinished = false;
};

// Installs the dialog as the application core's progress dialog.
void InstallProcessingDlg();
