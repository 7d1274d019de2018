/*
 * Shows the state of an update check and passes the user's actions on to TCheckUpdatesDlgState,
 * which holds the logic. Notifications from the message window, timer ticks and button clicks
 * follow one pattern: tell the state, then let UpdateView copy its values into the widgets. The
 * dialog accepts itself once the state reports that the installer has started. Much of the
 * remaining code handles the window height, which depends on whether the history is shown.
 */
#include "settings_dialogs/uCheckUpdatesDlg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uWinStateForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

TfmCheckUpdatesDlg::TfmCheckUpdatesDlg(QWidget* AParent, std::function<bool()> ACloseMainWindow)
    : QDialog(AParent), m_oMsgWnd([this](TMessage& AMsg) {
          // m_oMsgWnd is declared before m_pState and so is built first, because the state needs
          // its handle. Until the state exists this handler has nothing to notify, hence the test
          // of m_pState.
          if (AMsg.Msg == UMAppUpdateNotify && m_pState) {
              m_pState->OnNotify();
              UpdateView();
              if (m_pState->InstallerStarted())
                  accept();
          }
      })
{
    setObjectName(QStringLiteral("fmCheckUpdatesDlg"));
    setWindowTitle(tr("Check for Updates"));
    InstallHelpKey(this, HelpContext::hcCheckUpdates);
    // The settings object must exist before the dialog is built, as it is dereferenced here
    // untested; a null g_pApp merely counts as not portable.
    m_pState =
        std::make_unique<TCheckUpdatesDlgState>(*g_pAppSettings, m_oMsgWnd.Handle(), GetAppVersion(),
                                                g_pApp != nullptr && g_pApp->m_fPortable, std::move(ACloseMainWindow));

    labStatus = new QLabel(this);
    labNewVersion = new QLabel(tr("New version is:"), this);
    labNewVersionVal = new QLabel(this);
    labThisVersion = new QLabel(tr("Your version is:"), this);
    labThisVersionVal = new QLabel(m_pState->ThisVersionText(), this);
    chkDontRemind = new QCheckBox(tr("Don't remind about this version"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    btnCancelDownload = new QToolButton(this);
    btnCancelDownload->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btnCancelDownload->setToolTip(tr("Cancel the update installation"));
    btnCancelDownload->hide();
    edtHistory = new QTextEdit(this);
    edtHistory->setReadOnly(true);
    edtHistory->setAcceptRichText(false);
    btnInstall = new QPushButton(tr("&Install"), this);
    // The shield marks an action that asks for elevated rights; a portable copy gets a plain
    // button.
    if (g_pApp == nullptr || !g_pApp->m_fPortable)
        btnInstall->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    chkDetails = new QCheckBox(tr("Details"), this);
    TimerProgress = new QTimer(this);
    // Roughly three progress updates a second while the timer runs.
    TimerProgress->setInterval(333);

    auto* pGrid = new QGridLayout(this);
    pGrid->addWidget(labStatus, 0, 0, 1, 2);
    pGrid->addWidget(labNewVersion, 1, 0);
    pGrid->addWidget(labNewVersionVal, 1, 1);
    pGrid->addWidget(labThisVersion, 2, 0);
    pGrid->addWidget(labThisVersionVal, 2, 1);
    auto* pProgress = new QHBoxLayout;
    pProgress->addWidget(ProgressBar1, 1);
    pProgress->addWidget(btnCancelDownload);
    pGrid->addLayout(pProgress, 3, 0, 1, 2);
    pGrid->addWidget(edtHistory, 4, 0, 1, 2);
    pGrid->setRowStretch(4, 1);
    pGrid->setColumnStretch(1, 1);
    pGrid->addWidget(chkDontRemind, 5, 0, 1, 2);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(chkDetails);
    pButtons->addStretch(1);
    pButtons->addWidget(btnInstall);
    pGrid->addLayout(pButtons, 6, 0, 1, 2);

    connect(btnInstall, &QPushButton::clicked, this, &TfmCheckUpdatesDlg::btnInstallClick);
    connect(chkDetails, &QCheckBox::clicked, this, &TfmCheckUpdatesDlg::chkDetailsClick);
    connect(btnCancelDownload, &QToolButton::clicked, this, &TfmCheckUpdatesDlg::btnCancelDownloadClick);
    connect(TimerProgress, &QTimer::timeout, this, [this] {
        m_pState->OnProgressTimer();
        UpdateView();
    });

    ApplyDialogFont(this);
    resize(440, 420);
    TWidgetWinState oState(*this);
    g_pAppSettings->RestoreWinState(oState, TSavePosWin::spwCheckUpdatesDlg, nullptr);
    // Taken after the restore, so it holds the restored height, or the default one if the restore
    // changed nothing. ApplyDetails returns to it when the details are opened.
    m_nSaveDlgHeight = height();
}

TfmCheckUpdatesDlg::~TfmCheckUpdatesDlg()
{
    m_pState.reset(); // unregisters from the updater
    if (!chkDetails->isChecked()) {
        // The remembered height is always the one with the details shown.
        setMinimumHeight(0);
        // Collapsed, the dialog has a fixed height, and resize() would be held to it. Both limits
        // are lifted first, so that a dialog fixed at 180 can go back to a remembered 420 before
        // its state is saved.
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), m_nSaveDlgHeight);
    }
    TWidgetWinState oState(*this);
    g_pAppSettings->SaveWinState(oState, TSavePosWin::spwCheckUpdatesDlg, nullptr);
}

void TfmCheckUpdatesDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A dialog can be shown more than once; the state is started and the boxes are filled only the
    // first time.
    if (!m_fShown) {
        m_fShown = true;
        FormShow();
    }
}

void TfmCheckUpdatesDlg::FormShow()
{
    // While the counter is above 0, an UpdateView caused by a notification leaves chkDontRemind
    // alone and chkDetailsClick does nothing. It has to be back at 0 before the closing
    // UpdateView, which would otherwise skip that box.
    ++m_nSuppress;
    m_pState->Show();
    chkDetails->setChecked(g_pAppSettings->m_fUpdShowDetails);
    chkDontRemind->setChecked(m_pState->DontRemind());
    ApplyDetails(chkDetails->isChecked());
    --m_nSuppress;
    UpdateView();
}

// Sets the widgets from the state's present values, with no record of what changed, so it can be
// called after any event and as often as needed.
void TfmCheckUpdatesDlg::UpdateView()
{
    const TCheckUpdatesDlgState& s = *m_pState;
    labStatus->setText(s.StatusText());
    labNewVersionVal->setText(s.NewVersionText());
    SetControlFontBold(labNewVersionVal, s.NewVersionBold());
    btnInstall->setVisible(s.InstallVisible());
    // The user's tick is handed to the state only in done(), so a refresh in the meantime must not
    // clear it: state false and box ticked stays ticked.
    if (m_nSuppress == 0)
        chkDontRemind->setChecked(s.DontRemind() || chkDontRemind->isChecked());
    switch (s.ProgressMode()) {
    case TCheckUpdatesDlgState::TProgressMode::pmHidden:
        ProgressBar1->hide();
        break;
    case TCheckUpdatesDlgState::TProgressMode::pmMarquee:
        // A range of 0 to 0 makes QProgressBar show a moving busy indicator.
        ProgressBar1->setRange(0, 0);
        ProgressBar1->show();
        break;
    case TCheckUpdatesDlgState::TProgressMode::pmNormal:
        // The upper end is at least 1, because an unknown size of 0 would switch the bar to the
        // busy indicator. The value is capped too, as QProgressBar ignores one outside its range:
        // position 5 of maximum 0 becomes 1 of 1.
        ProgressBar1->setRange(0, std::max(1, s.ProgressMax()));
        ProgressBar1->setValue(std::min(s.ProgressPos(), std::max(1, s.ProgressMax())));
        ProgressBar1->show();
        break;
    }
    btnCancelDownload->setVisible(s.CancelVisible());
    // Calling start() on a running timer begins its interval anew, so frequent refreshes could
    // keep putting off the tick; it is started only when idle.
    if (s.ProgressTimerOn() && !TimerProgress->isActive())
        TimerProgress->start();
    else if (!s.ProgressTimerOn())
        TimerProgress->stop();
    ShowHistoryText();
}

void TfmCheckUpdatesDlg::ShowHistoryText()
{
    // The text is rebuilt on each refresh until the state calls the history final. After that it
    // is left alone, so the reader's scroll position and selection survive later refreshes.
    if (m_fHistoryShown)
        return;
    const QStringList& aLines = m_pState->HistoryLines();
    const QSignalBlocker blocker(edtHistory);
    edtHistory->clear();
    // Plain text from the network: no markup is read; only the headers are set in bold.
    QTextCursor oCursor(edtHistory->document());
    QTextCharFormat oNormal, oBold;
    oBold.setFontWeight(QFont::Bold);
    oBold.setForeground(Qt::black);
    for (qsizetype i = 0; i < aLines.size(); ++i) {
        // A new paragraph goes before each line but the first, which leaves no empty one at the
        // end.
        if (i > 0)
            oCursor.insertBlock();
        // Only the final history has version headers; before that, a line that happens to start
        // with "v" stays in normal type.
        const bool fHeader = m_pState->HistoryFinal() && aLines[i].startsWith(QLatin1Char('v'));
        oCursor.insertText(aLines[i], fHeader ? oBold : oNormal);
    }
    edtHistory->moveCursor(QTextCursor::Start);
    m_fHistoryShown = m_pState->HistoryFinal();
}

void TfmCheckUpdatesDlg::ApplyDetails(bool AShow)
{
    if (AShow) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        edtHistory->show();
        resize(width(), m_nSaveDlgHeight);
    } else {
        // The height is remembered only while the history is visible, or when none is known yet.
        // Hiding twice therefore does not replace the full height with the collapsed one.
        if (edtHistory->isVisible() || m_nSaveDlgHeight == 0)
            m_nSaveDlgHeight = height();
        edtHistory->hide();
        // The layout must be recalculated without the history before its minimum height is read;
        // otherwise the old, taller value could be used. Only the height is fixed, so the width
        // can still be changed.
        layout()->activate();
        setFixedHeight(minimumSizeHint().height());
    }
}

void TfmCheckUpdatesDlg::chkDetailsClick()
{
    if (m_nSuppress > 0)
        return;
    m_pState->SetDetails(chkDetails->isChecked());
    ApplyDetails(chkDetails->isChecked());
    UpdateView();
}

void TfmCheckUpdatesDlg::btnInstallClick()
{
    m_pState->Install();
    UpdateView();
    // Covers an installer that is already running when Install() returns; one that starts later
    // closes the dialog through the notification handler.
    if (m_pState->InstallerStarted())
        accept();
}

void TfmCheckUpdatesDlg::btnCancelDownloadClick()
{
    m_pState->CancelDownload();
    UpdateView();
}

void TfmCheckUpdatesDlg::done(int AResult)
{
    // Escape and the window's close button come through here as well, so the "Don't remind" choice
    // reaches the state however the dialog ends.
    m_pState->Close(chkDontRemind->isChecked());
    QDialog::done(AResult);
}

void ShowCheckUpdatesDlg(QWidget* AParent, std::function<bool()> ACloseMainWindow)
{
    TfmCheckUpdatesDlg oDlg(AParent, std::move(ACloseMainWindow));
    ExecModalForm(oDlg);
}
