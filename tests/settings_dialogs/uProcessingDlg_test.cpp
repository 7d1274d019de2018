// The progress dialog, driven as the application core drives it: work in place and a followed command.

#include "settings_dialogs/uProcessingDlg.h"
#include "support/gui/GuiWait.h"

#include "app/uAppMsgBox.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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
    int nSteps = 0;
    EXPECT_TRUE(app.DoProgressDlg(QStringLiteral("Reading keys"), [&](IProcessingDlg*) {
        for (; nSteps < 10; ++nSteps)
            ASSERT_TRUE(app.ProgressCallback(nSteps, 10));
    }));
    EXPECT_EQ(nSteps, 10);

    // Cancel while the work runs: the next progress call says stop, and the dialog ends cancelled.
    bool fCancelSeen = false;
    const bool fResult = app.DoProgressDlg(QStringLiteral("Reading keys"), [&](IProcessingDlg* ADlg) {
        auto* pDlg = dynamic_cast<TfmProcessingDlg*>(ADlg);
        ASSERT_NE(pDlg, nullptr);
        EXPECT_TRUE(pDlg->CancelButton()->isVisible());
        EXPECT_FALSE(pDlg->BackgroundButton()->isVisible());
        pDlg->CancelButton()->click();
        EXPECT_TRUE(pDlg->isVisible()); // Cancel only asks; the owner ends the work
        fCancelSeen = !app.ProgressCallback(1, 10);
    });
    EXPECT_TRUE(fCancelSeen);
    EXPECT_FALSE(fResult);
}

TEST_F(ProcessingDlgFixture, FailedWorkIsReportedAndEndsCancelled)
{
    TApp app;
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
    QObject::connect(dlg.ProgressBar(), &QProgressBar::valueChanged, [&](int AValue) {
        if (AValue > dlg.ProgressBar()->maximum())
            fValueAboveMax = true;
    });
    auto Poll = [&](IProcessingDlg*) {
        ++nPolls;
        if (nPolls == 1) {
            dlg.SetProgress(0, 0);
        } else if (nPolls == 2) {
            EXPECT_EQ(dlg.ProgressBar()->maximum(), 0) << "indeterminate";
            dlg.SetProgress(150, 200);
        } else if (nPolls == 3) {
            EXPECT_EQ(dlg.ProgressBar()->maximum(), 200);
            EXPECT_EQ(dlg.ProgressBar()->value(), 150);
            nWorkingHeight = dlg.height();
            dlg.SetSuccessMode(QStringLiteral("Keys written."));
            EXPECT_TRUE(dlg.ProgressBar()->isHidden());
            EXPECT_LT(dlg.height(), nWorkingHeight);
            EXPECT_TRUE(dlg.CloseButton()->isVisible());
            EXPECT_FALSE(dlg.CancelButton()->isVisible());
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
        if (nPolls == 2)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (nPolls == 3) {
            EXPECT_TRUE(ADlg->IsCancelled()) << "Esc presses Cancel and asks the owner at once";
            ADlg->SetErrorMode(QStringLiteral("The controller does not answer."));
            EXPECT_TRUE(dlg.ProgressBar()->isVisible());
            EXPECT_TRUE(dlg.ProgressBar()->property("error").toBool());
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.CloseButton()->click(); });
        }
    };
    EXPECT_TRUE(dlg.Execute(QStringLiteral("Reading events"), {}, Poll, 100, true, false));
    EXPECT_EQ(nPolls, 3);
}

TEST_F(ProcessingDlgFixture, LongTextMakesTheWindowTallerAndAShortOneShorterAgain)
{
    TfmProcessingDlg dlg;
    dlg.SetProcessName(QStringLiteral("Short"));
    const int nShort = dlg.height();
    dlg.SetProcessName(QString(QStringLiteral("A long operation text that wraps. ")).repeated(12));
    EXPECT_GT(dlg.height(), nShort);
    dlg.SetProcessName(QStringLiteral("S"));
    EXPECT_EQ(dlg.height(), nShort);
    EXPECT_GE(dlg.TextLabel()->height(), 32) << "never shorter than the picture";
}

TEST_F(ProcessingDlgFixture, BackgroundLeavesAFollowedCommandRunning)
{
    TApp app;
    auto* pCmd = new TPendingCmd;
    pCmd->m_sCmdName = QStringLiteral("Reading keys");
    app.AddCmd(pCmd);
    WhenModalShown([](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmProcessingDlg*>(AModal);
        ASSERT_NE(pDlg, nullptr);
        ASSERT_TRUE(pDlg->BackgroundButton()->isVisible());
        pDlg->BackgroundButton()->click();
    });
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    EXPECT_FALSE(pCmd->m_fBreakAsked);
    EXPECT_TRUE(pCmd->m_fBgMode);

    // Followed again, Cancel breaks the command and the dialog closes once it has stopped.
    WhenModalShown([](QWidget* AModal) { qobject_cast<TfmProcessingDlg*>(AModal)->CancelButton()->click(); });
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    EXPECT_TRUE(pCmd->m_fBreakAsked);
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
}
