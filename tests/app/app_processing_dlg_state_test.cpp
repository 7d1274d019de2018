// The progress dialog's rules without a window, and the application object following a command
// through them.

#include "app/uAppMsgBox.h"
#include "app/uProcessingDlgState.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rules with every hook recorded. Execute runs the showing and then ticks as the timer would,
// doing what the test asks before each tick.
class TRecordingDlg : public TProcessingDlgState
{
public:
    using TAction = std::function<void(TRecordingDlg& ADlg, int ATick)>;
    // What a dialog that the application object frees showed at its end.
    struct TSeen
    {
        bool fBarVisible = false;
        bool fOutOfRange = false;
        int nEnds = 0;
    };
    ~TRecordingDlg() override
    {
        if (m_pSeen != nullptr)
            *m_pSeen = {BarVisible(), m_fOutOfRange, m_nEnds};
    }

    bool Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal, bool ACancelVisible,
                 bool ABackgroundVisible) override
    {
        Prepare(AText, std::move(AWork), std::move(APoll), ATotal, ACancelVisible, ABackgroundVisible);
        if (Showing())
            RunWork();
        for (int i = 0; i < 50 && Result() == mrNone; ++i) {
            if (m_fnBeforeTick)
                m_fnBeforeTick(*this, i);
            if (Result() == mrNone)
                Tick();
        }
        return Result() != mrCancel;
    }

    std::vector<std::string> m_aBar; // "max N", "value N", "show", "hide", in order
    int m_nWindowHeight = 100;
    int m_nEnds = 0;
    int m_nMax = 0, m_nValue = 0;
    bool m_fOutOfRange = false; // a value a bar would have refused
    TAction m_fnBeforeTick;
    TSeen* m_pSeen = nullptr;

protected:
    void DoBarMaximum(int AMaximum) override
    {
        m_aBar.push_back("max " + std::to_string(AMaximum));
        m_nMax = AMaximum;
        m_fOutOfRange = m_fOutOfRange || m_nValue > m_nMax;
    }
    void DoBarValue(int AValue) override
    {
        m_aBar.push_back("value " + std::to_string(AValue));
        m_nValue = AValue;
        m_fOutOfRange = m_fOutOfRange || AValue < 0 || AValue > m_nMax;
    }
    void DoBarVisible(bool AVisible) override { m_aBar.push_back(AVisible ? "show" : "hide"); }
    void DoResizeBy(int ADelta) override { m_nWindowHeight += ADelta; }
    // 16 pixels a line of 40 characters.
    int DoMeasureText(const QString& AText) const override { return 16 * (1 + (int(AText.size()) - 1) / 40); }
    void DoStateChanged() override {}
    void DoEnd(TResult) override { ++m_nEnds; }
    void DoProcessEvents() override {}
    int BarHeight() const override { return 20; }
};

TEST(ProcessingDlgState, BarStepsStayInRangeInTheSafeOrder)
{
    struct TStep
    {
        int64_t nCurrent, nTotal;
        std::vector<std::string> aSteps;
    };
    const TStep aCases[] = {
        {150, 200, {"max 200", "value 150"}}, // from the marquee: the maximum first
        {50, 100, {"value 50", "max 100"}},   // a smaller maximum: the value first
        {300, 200, {"max 200", "value 200"}}, // above the total: held at the maximum
        {-5, 200, {"value 0", "max 200"}},    // below zero: held at 0
        {10, 0, {"value 0", "max 0"}},        // back to the marquee
        {10, 0, {}},                          // unchanged
        {5, -1, {"hide"}},                    // no bar
        {5, 50, {"max 50", "value 5", "show"}},
    };
    TRecordingDlg dlg;
    dlg.Prepare(QStringLiteral("Working"), {}, {}, 0, true, false);
    EXPECT_FALSE(dlg.Showing()); // no work to start
    EXPECT_EQ(dlg.m_aBar, std::vector<std::string>{"show"}); // the marquee appears
    EXPECT_EQ(dlg.m_nWindowHeight, 120);
    EXPECT_TRUE(dlg.TimerRunning());
    for (const TStep& c : aCases) {
        SCOPED_TRACE(std::to_string(c.nCurrent) + " of " + std::to_string(c.nTotal));
        dlg.m_aBar.clear();
        dlg.SetProgress(c.nCurrent, c.nTotal);
        EXPECT_TRUE(dlg.m_aBar.empty()); // shown at the next tick only
        dlg.Tick();
        EXPECT_EQ(dlg.m_aBar, c.aSteps);
    }
    EXPECT_FALSE(dlg.m_fOutOfRange);
    EXPECT_EQ(dlg.m_nWindowHeight, 120); // hidden and shown again
}

TEST(ProcessingDlgState, TextHeightMovesTheWindowButNeverBelowThePicture)
{
    TRecordingDlg dlg;
    EXPECT_EQ(dlg.LabelHeight(), TProcessingDlgState::ImageBottom);
    dlg.SetProcessName(QStringLiteral("Short"));
    EXPECT_EQ(dlg.m_nWindowHeight, 100);
    dlg.SetProcessName(QString(120, QLatin1Char('x'))); // three lines: 48 > 40
    EXPECT_EQ(dlg.LabelHeight(), 48);
    EXPECT_EQ(dlg.m_nWindowHeight, 108);
    dlg.SetProcessName(QString(200, QLatin1Char('x'))); // five lines
    EXPECT_EQ(dlg.m_nWindowHeight, 140);
    dlg.SetProcessName(QStringLiteral("S"));
    EXPECT_EQ(dlg.LabelHeight(), TProcessingDlgState::ImageBottom);
    EXPECT_EQ(dlg.m_nWindowHeight, 100);
    EXPECT_EQ(dlg.ProcessName(), QStringLiteral("S"));
}

TEST(ProcessingDlgState, EndStatesAndButtons)
{
    TRecordingDlg ok;
    ok.Prepare(QStringLiteral("Working"), {}, {}, 100, true, true);
    ok.Showing();
    ok.SetSuccessMode(QStringLiteral("Done."));
    EXPECT_EQ(ok.Mode(), TProcessingDlgState::TMode::pmSuccess);
    EXPECT_FALSE(ok.CancelVisible());
    EXPECT_FALSE(ok.BackgroundVisible());
    EXPECT_TRUE(ok.CloseVisible());
    EXPECT_FALSE(ok.TimerRunning());
    EXPECT_FALSE(ok.BarVisible()); // success hides the bar
    EXPECT_EQ(ok.m_nWindowHeight, 100);
    ok.CancelPressed(); // Escape in an end state closes
    EXPECT_EQ(ok.Result(), TProcessingDlgState::mrClose);

    TRecordingDlg failed;
    failed.Prepare(QStringLiteral("Working"), {}, {}, 100, true, false);
    failed.Showing();
    failed.SetErrorMode(QStringLiteral("Failed."));
    EXPECT_TRUE(failed.BarVisible()); // the bar stays, in its error colour
    EXPECT_TRUE(failed.BarError());
    EXPECT_TRUE(failed.CloseVisible());
    failed.ClosePressed();
    failed.ClosePressed(); // ends once
    EXPECT_EQ(failed.Result(), TProcessingDlgState::mrClose);
    EXPECT_EQ(failed.m_nEnds, 1);
}

class ProcessingDlgCmd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
        m_fnOldBox = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aBoxes << AText;
            return TMsgBoxResult::Ok;
        });
    }
    void TearDown() override
    {
        SetProcessingDlgFactory({});
        SetAppMsgBoxHandler(m_fnOldBox);
        g_pAppSettings = m_pOldSettings;
    }

    TAppSettings m_oSettings{false};
    TAppSettings* m_pOldSettings = nullptr;
    TMsgBoxHandler m_fnOldBox;
    QStringList m_aBoxes;
};

// A command whose progress and end the test sets.
class TStepCmd : public TZAppCmd
{
public:
    void BreakCmd() override { m_fBreak = true; }
    void UpdateStatus() override
    {
        if (m_fBreak)
            m_hrStatus = E_ABORT;
    }
    bool m_fBreak = false;
};

TEST_F(ProcessingDlgCmd, FollowingACommandThroughTheRules)
{
    TApp app;
    TRecordingDlg::TSeen seen;
    TRecordingDlg::TAction fnAction;
    SetProcessingDlgFactory([&] {
        auto p = std::make_unique<TRecordingDlg>();
        p->m_fnBeforeTick = fnAction;
        p->m_pSeen = &seen;
        return p;
    });

    // Progress and a renewed text while pending, then success: only Close is left.
    auto pCmd = new TStepCmd;
    pCmd->m_sCmdName = QStringLiteral("Reading keys");
    app.AddCmd(pCmd);
    QString sShown, sExpected;
    fnAction = [&](TRecordingDlg& ADlg, int ATick) {
        if (ATick == 0) {
            pCmd->m_nPos = 150;
            pCmd->m_nMax = 200;
        } else if (ATick == 1) {
            EXPECT_EQ(ADlg.m_nValue, 150);
            EXPECT_EQ(ADlg.m_nMax, 200);
            pCmd->m_sCmdName = QStringLiteral("Reading keys, bank 2");
            ++pCmd->m_nStatusChgId;
        } else if (ATick == 2) {
            sShown = ADlg.ProcessName();
            sExpected = pCmd->GetStatusText(true);
            pCmd->m_hrStatus = S_OK;
        } else if (ADlg.Mode() == TProcessingDlgState::TMode::pmSuccess) {
            ADlg.ClosePressed();
        }
    };
    EXPECT_TRUE(app.DoCmdProgressDlg(pCmd));
    EXPECT_EQ(sShown, sExpected); // renewed when the status change number moved
    EXPECT_TRUE(sShown.contains(QStringLiteral("bank 2")));
    EXPECT_FALSE(seen.fBarVisible);
    EXPECT_FALSE(seen.fOutOfRange);

    // Cancel: the command is broken and the dialog closes with Cancel.
    pCmd = new TStepCmd;
    app.AddCmd(pCmd);
    fnAction = [](TRecordingDlg& ADlg, int ATick) {
        if (ATick == 1)
            ADlg.CancelPressed();
    };
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    EXPECT_TRUE(pCmd->m_fBreak);
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);

    // Ended before the dialog showed, skipping its success message: the first poll closes it.
    pCmd = new TStepCmd;
    pCmd->m_fSkipSuccMsg = true;
    pCmd->m_hrStatus = S_OK;
    app.AddCmd(pCmd);
    fnAction = [](TRecordingDlg&, int) { ADD_FAILURE() << "ticked after the first poll closed it"; };
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    EXPECT_EQ(seen.nEnds, 1);
    EXPECT_TRUE(m_aBoxes.isEmpty());
}

TEST_F(ProcessingDlgCmd, FailingPollIsShownOnceAndTheCommandGoesOn)
{
    TApp app;
    SetProcessingDlgFactory([] { return std::make_unique<TRecordingDlg>(); });
    auto pCmd = new TStepCmd;
    pCmd->AddRef(); // the test's
    app.AddCmd(pCmd);
    int nPolls = 0;
    TRecordingDlg dlg;
    app.m_oProcDlg = &dlg;
    app.m_pLParam1 = pCmd;
    const bool fResult = dlg.Execute(
        QStringLiteral("Reading"), {},
        [&](IProcessingDlg* ADlg) {
            if (++nPolls == 3)
                throw EOSError(QStringLiteral("Lost the converter"), 5);
            app.CmdProgress_GetState(ADlg);
        },
        100, true, true);
    app.m_oProcDlg = nullptr;
    app.m_pLParam1 = nullptr;
    EXPECT_FALSE(fResult);
    EXPECT_EQ(nPolls, 3);
    EXPECT_EQ(m_aBoxes, QStringList{QStringLiteral("Lost the converter")});
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    EXPECT_FALSE(pCmd->m_fBreak);

    // A failed work ends the dialog with Cancel, shown the same way.
    m_aBoxes.clear();
    EXPECT_FALSE(app.DoProgressDlg(QStringLiteral("Export"), [](IProcessingDlg*) { throw 7; }));
    EXPECT_EQ(m_aBoxes, QStringList{QStringLiteral("Unknown exception")});
    pCmd->ReleaseRef();
}

} // namespace
