// The progress dialog, driven as the application core drives it: work in place and a followed command,
// with fakes and with a command reading from the device emulator.

#include "settings_dialogs/uProcessingDlg.h"
#include "support/gui/GuiWait.h"

#include "app/uAppMsgBox.h"
#include "devices/DispatcherTestUtil.h"
#include "devices/uCvtAppCmd.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A command that stays pending for as long as nobody breaks it. Stopping takes two steps: BreakCmd
// only notes the request, and the next UpdateStatus turns it into E_ABORT. A test can thus tell a
// command that was left alone from one that was asked to stop, and the dialog has to keep polling
// after Cancel to see the end.
class TPendingCmd : public TZAppCmd
{
public:
    void BreakCmd() override { m_fBreakAsked = true; }
    void UpdateStatus() override
    {
        if (m_fBreakAsked)
            m_hrStatus = E_ABORT;
    }
    bool m_fBreakAsked = false;
};

// Registers the real dialog with the application core and collects message box texts, so that a
// reported failure can be compared and no box waits for a click.
class ProcessingDlgFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProcessingDlg();
        m_fnOldMsgBox = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aMessages << AText;
            return TMsgBoxResult::Ok;
        });
    }
    void TearDown() override
    {
        // The factory and the message handler are process-wide, and the handler captures this
        // fixture, so neither may outlive the test.
        SetProcessingDlgFactory({});
        SetAppMsgBoxHandler(m_fnOldMsgBox);
    }
    TMsgBoxHandler m_fnOldMsgBox;
    QStringList m_aMessages;
};

} // namespace

TEST_F(ProcessingDlgFixture, WorkInPlaceRunsToItsEndOrStopsAtCancel)
{
    TApp app;
    // Kept outside the work so that the number of steps done can be checked after the dialog has
    // closed.
    int nSteps = 0;
    EXPECT_TRUE(app.DoProgressDlg(QStringLiteral("Reading keys"), [&](IProcessingDlg*) {
        for (; nSteps < 10; ++nSteps)
            ASSERT_TRUE(app.ProgressCallback(nSteps, 10));
    }));
    EXPECT_EQ(nSteps, 10);

    // Cancel while the work runs: the next progress call says stop, and the dialog ends cancelled.
    bool fCancelSeen = false;
    const bool fResult = app.DoProgressDlg(QStringLiteral("Reading keys"), [&](IProcessingDlg* ADlg) {
        // The work receives only the interface; the buttons belong to the concrete window.
        auto* pDlg = dynamic_cast<TfmProcessingDlg*>(ADlg);
        ASSERT_NE(pDlg, nullptr);
        EXPECT_TRUE(pDlg->CancelButton()->isVisible());
        EXPECT_FALSE(pDlg->BackgroundButton()->isVisible());
        pDlg->CancelButton()->click();
        EXPECT_TRUE(pDlg->isVisible()); // Cancel only asks; the owner ends the work
        fCancelSeen = !app.ProgressCallback(1, 10);
    });
    EXPECT_TRUE(fCancelSeen);
    // The work returned normally after seeing the stop, yet the result is false: a cancelled run
    // does not count as done.
    EXPECT_FALSE(fResult);
}

TEST_F(ProcessingDlgFixture, FailedWorkIsReportedAndEndsCancelled)
{
    TApp app;
    // The exception does not leave DoProgressDlg: its text goes to the message box and the call
    // returns false.
    EXPECT_FALSE(app.DoProgressDlg(QStringLiteral("Writing keys"),
                                   [](IProcessingDlg*) { throw std::runtime_error("Port is busy"); }));
    EXPECT_EQ(m_aMessages, QStringList{QStringLiteral("Port is busy")});
}

TEST_F(ProcessingDlgFixture, ProgressBarNeverPassesItsMaximumAndEndStatesShowOnlyClose)
{
    TfmProcessingDlg dlg;
    int nPolls = 0;
    int nWorkingHeight = 0;
    bool fValueAboveMax = false;
    // Listening to each change also catches states that last only a moment. With both limits at 0
    // Qt accepts any value, so setting 150 before the new maximum of 200 would be seen here as a
    // value above the maximum.
    QObject::connect(dlg.ProgressBar(), &QProgressBar::valueChanged, [&](int AValue) {
        if (AValue > dlg.ProgressBar()->maximum())
            fValueAboveMax = true;
    });
    // Each poll does one step and the next one checks it, so the dialog goes back to its event
    // loop in between.
    auto Poll = [&](IProcessingDlg*) {
        ++nPolls;
        if (nPolls == 1) {
            // A maximum of 0 is how QProgressBar is told to show a busy bar without a percentage.
            dlg.SetProgress(0, 0);
        } else if (nPolls == 2) {
            EXPECT_EQ(dlg.ProgressBar()->maximum(), 0) << "indeterminate";
            dlg.SetProgress(150, 200);
        } else if (nPolls == 3) {
            EXPECT_EQ(dlg.ProgressBar()->maximum(), 200);
            EXPECT_EQ(dlg.ProgressBar()->value(), 150);
            // Taken while the bar is still shown, to prove below that the window shrinks once the
            // bar is hidden.
            nWorkingHeight = dlg.height();
            dlg.SetSuccessMode(QStringLiteral("Keys written."));
            EXPECT_TRUE(dlg.ProgressBar()->isHidden());
            EXPECT_LT(dlg.height(), nWorkingHeight);
            EXPECT_TRUE(dlg.CloseButton()->isVisible());
            EXPECT_FALSE(dlg.CancelButton()->isVisible());
            // The key is queued and not sent at once, so that it arrives after this poll has
            // returned and the dialog is back in its own loop.
            QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Return); });
        }
    };
    EXPECT_TRUE(dlg.Execute(QStringLiteral("Writing keys"), {}, Poll, 100, true, true));
    EXPECT_EQ(dlg.result(), TfmProcessingDlg::kCloseResult);
    EXPECT_EQ(nPolls, 3) << "no poll after the end state";
    EXPECT_FALSE(fValueAboveMax);
    EXPECT_EQ(dlg.TextLabel()->text(), QStringLiteral("Keys written."));
}

TEST_F(ProcessingDlgFixture, ErrorKeepsTheBarAndEscCancelsWhileWorking)
{
    TfmProcessingDlg dlg;
    int nPolls = 0;
    auto Poll = [&](IProcessingDlg* ADlg) {
        ++nPolls;
        // Esc is sent during the second poll, and the third one must already find the dialog
        // cancelled.
        if (nPolls == 2)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (nPolls == 3) {
            EXPECT_TRUE(ADlg->IsCancelled()) << "Esc presses Cancel and asks the owner at once";
            ADlg->SetErrorMode(QStringLiteral("The controller does not answer."));
            // Unlike the success state, the error state leaves the bar visible and marks it
            // through a dynamic property.
            EXPECT_TRUE(dlg.ProgressBar()->isVisible());
            EXPECT_TRUE(dlg.ProgressBar()->property("error").toBool());
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.CloseButton()->click(); });
        }
    };
    // True although Esc was pressed earlier and an error was shown: the user closed the dialog
    // from an end state. The result alone does not say that the work succeeded.
    EXPECT_TRUE(dlg.Execute(QStringLiteral("Reading events"), {}, Poll, 100, true, false));
    EXPECT_EQ(nPolls, 3);
}

TEST_F(ProcessingDlgFixture, LongTextMakesTheWindowTallerAndAShortOneShorterAgain)
{
    TfmProcessingDlg dlg;
    dlg.SetProcessName(QStringLiteral("Short"));
    const int nShort = dlg.height();
    // Twelve copies of a 34-character sentence make 408 characters, enough to wrap onto several
    // lines.
    dlg.SetProcessName(QString(QStringLiteral("A long operation text that wraps. ")).repeated(12));
    EXPECT_GT(dlg.height(), nShort);
    dlg.SetProcessName(QStringLiteral("S"));
    // Exactly the first height again, so the height needed for the long text must not stay behind
    // as a minimum.
    EXPECT_EQ(dlg.height(), nShort);
    EXPECT_GE(dlg.TextLabel()->height(), 32) << "never shorter than the picture";
}

TEST_F(ProcessingDlgFixture, BackgroundLeavesAFollowedCommandRunning)
{
    TApp app;
    auto* pCmd = new TPendingCmd;
    pCmd->m_sCmdName = QStringLiteral("Reading keys");
    app.AddCmd(pCmd);
    // Arranged before the call, because DoCmdProgressDlg does not return until the dialog has
    // ended.
    WhenModalShown([](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmProcessingDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        ASSERT_TRUE(pDlg->BackgroundButton()->isVisible());
        pDlg->BackgroundButton()->click();
    });
    // False does not mean failure here. The command is still pending, was never asked to break and
    // is marked as running in the background.
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    EXPECT_FALSE(pCmd->m_fBreakAsked);
    EXPECT_TRUE(pCmd->m_fBgMode);

    // Followed again, Cancel breaks the command and the dialog closes once it has stopped.
    WhenModalShown([](QWidget* AModal) { qobject_cast<TfmProcessingDlg*>(AModal)->CancelButton()->click(); });
    // Cancel leads to BreakCmd, a later status update gives E_ABORT, and only that ends the
    // dialog.
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    EXPECT_TRUE(pCmd->m_fBreakAsked);
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
}

TEST_F(ProcessingDlgFixture, FailingPollIsShownOnceAndLeavesTheCommandInTheBackground)
{
    TApp app;
    auto* pCmd = new TPendingCmd;
    pCmd->m_sCmdName = QStringLiteral("Reading keys");
    app.AddCmd(pCmd);
    int nPolls = 0;
    TfmProcessingDlg dlg;
    auto Poll = [&](IProcessingDlg* ADlg) {
        ++nPolls;
        // The first poll succeeds, so this exception comes up while the modal loop is already
        // running.
        if (nPolls == 2)
            throw std::runtime_error("Lost the converter");
        app.CmdProgress_GetState(ADlg);
    };
    // Execute is called directly instead of through DoCmdProgressDlg, so the dialog and the
    // command that the application works with during the polls are set by hand.
    app.m_oProcDlg = &dlg;
    app.m_pLParam1 = pCmd;
    EXPECT_FALSE(dlg.Execute(QStringLiteral("Reading keys"), {}, Poll, 100, true, true));
    // The dialog is destroyed before the application object, as it was declared later, so the
    // pointer must not stay set.
    app.m_oProcDlg = nullptr;
    app.m_pLParam1 = nullptr;
    EXPECT_EQ(m_aMessages, QStringList{QStringLiteral("Lost the converter")});
    EXPECT_EQ(nPolls, 2);
    // Lets anything still waiting in the event queue run; a leftover poll would raise the count to
    // 3.
    ProcessQueued();
    EXPECT_EQ(nPolls, 2) << "no poll after the failure";
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    // Losing the progress display says nothing about the command itself, so it must not be broken.
    EXPECT_FALSE(pCmd->m_fBreakAsked);

    // Failing at the very first poll, before the modal loop runs, ends it all the same.
    m_aMessages.clear();
    TfmProcessingDlg first;
    EXPECT_FALSE(first.Execute(
        QStringLiteral("Reading keys"), {}, [](IProcessingDlg*) { throw 42; }, 100, true, true));
    // An int carries no message text, so a general one is shown instead.
    EXPECT_EQ(m_aMessages, QStringList{QStringLiteral("Unknown exception")});
}

TEST_F(ProcessingDlgFixture, BusyPictureAnimatesUntilAnEndState)
{
    TfmProcessingDlg dlg;
    // Takes the first label found as the picture, so this depends on the order in which the dialog
    // creates its labels. With no label at all, value(0) gives null and the next check fails.
    auto pImage = dlg.findChildren<QLabel*>().value(0);
    ASSERT_NE(pImage, nullptr);
    ASSERT_NE(pImage->movie(), nullptr);
    EXPECT_TRUE(pImage->movie()->isValid());
    EXPECT_EQ(pImage->movie()->frameCount(), 12);
    EXPECT_EQ(pImage->movie()->state(), QMovie::Running);
    dlg.SetErrorMode(QStringLiteral("Failed"));
    // A QLabel shows either a movie or a pixmap, so the still picture of the end state takes the
    // animation's place.
    EXPECT_EQ(pImage->movie(), nullptr);
    EXPECT_FALSE(pImage->pixmap().isNull());
}

namespace {

// Ends any modal dialog that is still open after the limit, so that a hang fails instead of blocking.
class TWatchdog
{
public:
    // The limit counts from construction and the timer fires once, so one object ends at most one
    // hanging dialog.
    explicit TWatchdog(int AMilliseconds = 30000)
    {
        m_oTimer.setSingleShot(true);
        QObject::connect(&m_oTimer, &QTimer::timeout, [this] {
            m_fFired = true;
            // Rejecting ends the modal loop, so the blocked call returns and the test can go on to
            // its own checks.
            if (auto pModal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                pModal->done(QDialog::Rejected);
        });
        m_oTimer.start(AMilliseconds);
    }
    // To be checked at the end of a test, because a dialog ended by the timer could otherwise pass
    // for one that was cancelled.
    bool Fired() const { return m_fFired; }

private:
    QTimer m_oTimer;
    bool m_fFired = false;
};

// The dialog with real work: steps done in place, and a command that reads a controller's memory
// from the device emulator on a pseudo-terminal.
class ProcessingDlgDevice : public ProcessingDlgFixture
{
protected:

    // Starts the emulator with AArgs and connects a converter with its controller at address 3;
    // AReplyMs is the converter's time-out for a controller's reply.
    void StartRig(const QStringList& AArgs, int AReplyMs)
    {
        TDispRig::TOptions o;
        o.fCtrSearch = false;
        o.aArgs = AArgs;
        ASSERT_NO_FATAL_FAILURE(m_oRig.Start(o));
        // Has to be set before OpenCvt, so that the converter gets these parameters before it
        // connects.
        m_oRig.m_oDisp->m_fnPrepareCvt = [AReplyMs](TDispCvt* ACvt) {
            ACvt->SetParams(19200, 0, 0, false, AReplyMs, 0);
            // With a time-out of 2500 ms, two tries of one unanswered request take about 5
            // seconds: long enough for a dialog to open and be clicked, and well inside the 20
            // seconds that the background test waits.
            ACvt->SetRequestTries(2);
            ACvt->SetPeriods(500, INFINITE);
            ACvt->SetCtrSearch(false);
            ACvt->SetEnabled(true);
        };
        m_hCvt = m_oRig.OpenCvt();
        ASSERT_EQ(m_oRig.Run([&](auto cb) { return m_hCvt->Connect(cb); }), S_OK);
        // With the search switched off no controller is found by itself, so its handle is made
        // directly from a known model, serial number and address.
        m_hCtr = m_oRig.m_oDisp->CreateCtrHandle(m_hCvt->m_pCvt, MakeCtrId(0x24, 0x1234, 3), TCtrModel::ctrmQ7tNet,
                                                 nullptr, nullptr);
    }
    // The controller handle was made on the converter, so it goes first. Tests call this
    // themselves after their last command has been released.
    void StopRig()
    {
        m_oRig.m_oDisp->DestroyCtrHandle(m_hCtr);
        m_oRig.m_oDisp->DestroyCvtHandle(m_hCvt);
    }

    // A memory read handed to the application, with a reference of the test's own.
    TCvtAppCmd* StartRead()
    {
        auto* pCmd = new TCvtAppCmd;
        // The extra reference keeps the command readable after the application has let go of it.
        // The caller gives it back with ReleaseRef.
        pCmd->AddRef();
        pCmd->StartReadCtrMemory(m_hCtr, 1);
        m_oApp.AddCmd(pCmd);
        return pCmd;
    }

    TApp m_oApp;
    TDispRig m_oRig;
    TCvtHandle* m_hCvt = nullptr;
    TCtrHandle* m_hCtr = nullptr;
};

TEST_F(ProcessingDlgDevice, WorkInPlaceStopsAtTheNextStepAfterCancel)
{
    // This test works without the emulator: its steps only sleep, so StartRig and StopRig are not
    // called.
    int nSteps = 0;
    bool fAboveMax = false;
    WhenModalShown([&](QWidget* AModal) {
        auto pDlg = qobject_cast<TfmProcessingDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        QObject::connect(pDlg->ProgressBar(), &QProgressBar::valueChanged, [pDlg, &fAboveMax](int AValue) {
            fAboveMax = fAboveMax || AValue > pDlg->ProgressBar()->maximum();
        });
        // Cancel a little later, from a timer, while the work runs.
        QTimer::singleShot(200, pDlg, [pDlg] { pDlg->CancelButton()->click(); });
    });
    bool fGoOnAfterCancel = false;
    const bool fResult = m_oApp.DoProgressDlg(QStringLiteral("Exporting"), [&](IProcessingDlg* ADlg) {
        for (; nSteps < 200; ++nSteps) {
            // Read before the progress call: if Cancel was already known at this point and the
            // call still says go on, the flag below records it.
            const bool fCancelledBefore = ADlg->IsCancelled();
            if (!m_oApp.ProgressCallback(nSteps, 200))
                break;
            fGoOnAfterCancel = fGoOnAfterCancel || fCancelledBefore;
            QThread::msleep(10);
        }
    });
    EXPECT_FALSE(fResult);
    EXPECT_GT(nSteps, 0);
    // Fewer than 200 steps shows that the loop was left through the break and did not simply run
    // out.
    EXPECT_LT(nSteps, 200);
    EXPECT_FALSE(fGoOnAfterCancel) << "the first progress call after Cancel says stop";
    EXPECT_FALSE(fAboveMax);
}

TEST_F(ProcessingDlgDevice, BackgroundReturnsAtOnceAndCancelAborts)
{
    // The controllers never answer: a read stays pending until its tries are spent.
    ASSERT_NO_FATAL_FAILURE(StartRig({QStringLiteral("--no-answer")}, 2500));
    TWatchdog watchdog;

    TCvtAppCmd* pCmd = StartRead();
    // Leaving through Background must not wait for the read, whose controller stays silent.
    WhenModalShown([](QWidget* AModal) {
        auto pDlg = qobject_cast<TfmProcessingDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        ASSERT_TRUE(pDlg->BackgroundButton()->isVisible());
        pDlg->BackgroundButton()->click();
    });
    EXPECT_FALSE(m_oApp.DoCmdProgressDlg(pCmd));
    // Still pending just after the call has returned, so the dialog neither waited for the read
    // nor broke it.
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    EXPECT_TRUE(pCmd->m_fBgMode);
    // It ends later, in the background.
    EXPECT_TRUE(PumpUntil(
        [&] {
            // The status is refreshed on each turn before it is looked at, as the dialog that
            // followed the command is gone.
            pCmd->UpdateStatus();
            return pCmd->m_hrStatus != E_PENDING;
        },
        20000));
    // It ended by running out of tries and not through a break, which would have left E_ABORT.
    EXPECT_NE(pCmd->m_hrStatus, E_ABORT);
    // Gives back the first command's reference before the pointer is used for a second one.
    pCmd->ReleaseRef();

    pCmd = StartRead();
    WhenModalShown([](QWidget* AModal) { qobject_cast<TfmProcessingDlg*>(AModal)->CancelButton()->click(); });
    EXPECT_FALSE(m_oApp.DoCmdProgressDlg(pCmd));
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
    // Cancel stops the command and, unlike the Background button, does not mark it as a background
    // one.
    EXPECT_FALSE(pCmd->m_fBgMode);
    pCmd->ReleaseRef();
    EXPECT_FALSE(watchdog.Fired());
    StopRig();
}

TEST_F(ProcessingDlgDevice, EndedCommandEndsTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartRig({QStringLiteral("--bank-size"), QStringLiteral("8192")}, 700));
    TWatchdog watchdog;

    // Success: the end state shows only Close, which ends the dialog with the close result.
    TCvtAppCmd* pCmd = StartRead();
    // QPointer turns null when the dialog is destroyed, so a timer tick that comes after that does
    // nothing.
    QPointer<TfmProcessingDlg> pSeen;
    WhenModalShown([&](QWidget* AModal) { pSeen = qobject_cast<TfmProcessingDlg*>(AModal); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // How long the read takes is not known, so the dialog is looked at every 50 ms and closed
        // only once it is in its end state with the button showing.
        if (pSeen && pSeen->InEndState() && pSeen->CloseButton()->isVisible())
            pSeen->CloseButton()->click();
    });
    closer.start(50);
    EXPECT_TRUE(m_oApp.DoCmdProgressDlg(pCmd));
    // Stopped before the second read, whose dialog has to end without any click.
    closer.stop();
    EXPECT_EQ(pCmd->m_hrStatus, S_OK);
    pCmd->ReleaseRef();

    // A command that skips its success message closes the dialog by itself.
    pCmd = StartRead();
    // Set before the dialog starts to follow the command, so that it already applies when the read
    // ends.
    pCmd->m_fSkipSuccMsg = true;
    // Nobody presses Close this time. If the dialog stayed open, the watchdog would end it and the
    // check of Fired below would fail.
    m_oApp.DoCmdProgressDlg(pCmd);
    EXPECT_EQ(pCmd->m_hrStatus, S_OK);
    pCmd->ReleaseRef();
    EXPECT_FALSE(watchdog.Fired()) << "the dialog did not end with its command";
    // A successful read reports nothing through message boxes; any texts that did turn up are
    // printed with the failure.
    EXPECT_TRUE(m_aMessages.isEmpty()) << m_aMessages.join('\n').toStdString();
    StopRig();
}

} // namespace
