#pragma once

// The modal progress dialog with which the application core follows a long operation: either the work
// runs inside the dialog (Execute's work callback, reporting through SetProgress and ProcessEvents) or
// the dialog polls its owner every 300 ms, and the owner finally switches it to its success or error
// end state, after which only Close is left. Its rules are TProcessingDlgState's; this window shows
// them. Main thread only.

#include "app/uProcessingDlgState.h"

#include <QDialog>

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTimer;

class TfmProcessingDlg : public QDialog, public TProcessingDlgState
{
    Q_OBJECT
public:
    // The modal result of Close in an end state.
    static constexpr int kCloseResult = mrClose;

    explicit TfmProcessingDlg(QWidget* AParent = nullptr);

    bool Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal, bool ACancelVisible,
                 bool ABackgroundVisible) override;

    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    QPushButton* BackgroundButton() const { return m_pBtnBkgnd; }
    QPushButton* CloseButton() const { return m_pBtnClose; }
    QLabel* TextLabel() const { return m_pLabel; }
    bool InEndState() const { return Mode() != TMode::pmWorking; }

    // Escape and the window's close: Cancel while working (the dialog stays open), Close in an end state.
    void reject() override;

protected:
    void hideEvent(QHideEvent* AEvent) override;

    void DoBarMaximum(int AMaximum) override;
    void DoBarValue(int AValue) override;
    void DoBarVisible(bool AVisible) override;
    void DoResizeBy(int ADelta) override;
    int DoMeasureText(const QString& AText) const override;
    void DoStateChanged() override;
    void DoEnd(TResult AResult) override;
    void DoProcessEvents() override;
    int BarHeight() const override;

private:
    QLabel* m_pImage = nullptr;
    QMovie* m_pBusyMovie = nullptr; // "Process32"
    QLabel* m_pLabel = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QPushButton* m_pBtnBkgnd = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QTimer* m_pTimer = nullptr;
    TMode m_nShownMode = TMode::pmWorking;
};

// Installs the dialog as the application core's progress dialog.
void InstallProcessingDlg();
