#pragma once

// "Check for Updates": the running and the newest version, the history between them, "Don't remind
// about this version", and Install, which downloads, checks and starts the installer once the main
// window has closed. A thin widget over TCheckUpdatesDlgState.

#include "app/uCheckUpdatesDlgState.h"
#include "platform/uMessageWindow.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;

class TfmCheckUpdatesDlg : public QDialog
{
    Q_OBJECT
public:
    // ACloseMainWindow: see TCheckUpdatesDlgState.
    TfmCheckUpdatesDlg(QWidget* AParent, std::function<bool()> ACloseMainWindow);
    ~TfmCheckUpdatesDlg() override;

    TCheckUpdatesDlgState& State() { return *m_pState; }

    QLabel* labStatus = nullptr;
    QLabel* labNewVersion = nullptr;
    QLabel* labNewVersionVal = nullptr;
    QLabel* labThisVersion = nullptr;
    QLabel* labThisVersionVal = nullptr;
    QCheckBox* chkDontRemind = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTextEdit* edtHistory = nullptr;
    QPushButton* btnInstall = nullptr;
    QCheckBox* chkDetails = nullptr;
    QToolButton* btnCancelDownload = nullptr;
    QTimer* TimerProgress = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void FormShow();
    void UpdateView();
    void ShowHistoryText();
    void ApplyDetails(bool AShow);
    void btnInstallClick();
    void chkDetailsClick();
    void btnCancelDownloadClick();

    TMessageWindow m_oMsgWnd;
    std::unique_ptr<TCheckUpdatesDlgState> m_pState;
    int m_nSaveDlgHeight = 0;
    int m_nSuppress = 0; // the widgets are being set from the state
    bool m_fShown = false;
    bool m_fHistoryShown = false;
};

// The dialog with AParent as owner, shown modally and freed.
void ShowCheckUpdatesDlg(QWidget* AParent, std::function<bool()> ACloseMainWindow);
