// The application object's running commands, program messages and progress dialog.

#include "app/AppObserver.h"
#include "app/uApp.h"
#include "foundation/uAppSettings.h"

#include <gtest/gtest.h>

namespace {

// A command whose end the test controls. BreakCmd merely notes the request, and the next
// UpdateStatus turns it into E_ABORT, so cancelling takes effect at a status poll rather than at
// once. The destructor reports through a flag outside the object, which lets a test check for
// deletion without touching a freed pointer.
class TTestCmd : public TZAppCmd
{
public:
    explicit TTestCmd(bool* AFreed = nullptr) : m_pFreed(AFreed) {}
    ~TTestCmd() override
    {
        if (m_pFreed != nullptr)
            *m_pFreed = true;
    }
    void BreakCmd() override
    {
        ++m_nBreaks;
        m_fBreakAsked = true;
    }
    void UpdateStatus() override
    {
        if (m_fBreakAsked)
            m_hrStatus = E_ABORT;
    }
    // Completion as a real command reports it: with a reference of its own around the report.
    void Finish(HRESULT AStatus)
    {
        m_hrStatus = AStatus;
        // Without this reference, a report that drops the last other one would free the command
        // while this method is still running on it.
        AddRef();
        CallAppCmdDone();
        ReleaseRef();
    }
    bool* m_pFreed;
    bool m_fBreakAsked = false;
    int m_nBreaks = 0;
};

class AppCmdsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
    }
    void TearDown() override
    {
        g_pAppSettings = m_pOldSettings;
        // The factories set by the tests may capture test locals by reference, so they must not
        // outlive the test.
        SetProcessingDlgFactory({});
    }
    TAppSettings m_oSettings{false};
    TAppSettings* m_pOldSettings = nullptr;
};

TEST_F(AppCmdsFixture, CommandLifeAndMessages)
{
    TApp app;
    // Constructing the application object is enough to make it the host of the commands.
    ASSERT_EQ(TZAppCmd::Host(), &app);
    TAppObserver obs;
    app.AddNotifyHandler<&TAppObserver::OnApp>(&obs);

    bool fFreed = false;
    auto pCmd = new TTestCmd(&fFreed);
    pCmd->m_sInitiator = QStringLiteral("Converter 1");
    pCmd->m_sCmdName = QStringLiteral("Reading keys");
    pCmd->m_fBgMode = true;
    app.AddCmd(pCmd);
    // The reference count owns the command, so the test does not delete it; from here one
    // ReleaseRef is enough to free it.
    EXPECT_EQ(pCmd->m_nRefCount, 1);
    EXPECT_EQ(app.m_oCmds, std::vector<TZAppCmd*>{pCmd});
    EXPECT_EQ(app.m_nBgModeCmds, 1);
    ASSERT_EQ(app.m_oAppMsgs.size(), 1u);
    EXPECT_EQ(app.m_oAppMsgs[0].m_nType, TLogMsgType::lmInfo);
    EXPECT_EQ(app.m_oAppMsgs[0].m_sSource, QStringLiteral("Converter 1"));
    EXPECT_EQ(app.m_oAppMsgs[0].m_sText, QStringLiteral("Executing \"Reading keys\"..."));
    ASSERT_FALSE(obs.aCalls.empty());
    EXPECT_TRUE(obs.aCalls[0].Contains(TApp::TAppUFlag::aufAppCmdList));

    // A success status other than 0 is still a success message.
    pCmd->Finish(1);
    EXPECT_TRUE(fFreed); // nobody held it any more: gone at the poll in CmdDone
    // The command is freed by now, so these checks go through the application object and leave
    // pCmd alone.
    EXPECT_TRUE(app.m_oCmds.empty());
    EXPECT_EQ(app.m_nBgModeCmds, 0);
    ASSERT_EQ(app.m_oAppMsgs.size(), 2u);
    EXPECT_EQ(app.m_oAppMsgs[1].m_nType, TLogMsgType::lmInfo);
    EXPECT_TRUE(app.m_oAppMsgs[1].m_sText.startsWith(QStringLiteral("Reading keys completed successfully.")));

    // A failure, while a page still holds the command: kept among the finished ones until released.
    fFreed = false;
    auto pFail = new TTestCmd(&fFreed);
    pFail->m_sCmdName = QStringLiteral("Writing keys");
    app.AddCmd(pFail);
    // Plays the page's part: this extra reference keeps the finished command alive in m_oDoneCmds
    // until the ReleaseRef below, which frees it and takes it off that list.
    pFail->AddRef();
    pFail->Finish(E_ABORT);
    EXPECT_FALSE(fFreed);
    EXPECT_TRUE(app.m_oCmds.empty());
    EXPECT_EQ(app.m_oDoneCmds, std::vector<TZAppCmd*>{pFail});
    EXPECT_EQ(app.m_oAppMsgs.back().m_nType, TLogMsgType::lmError);
    pFail->ReleaseRef();
    EXPECT_TRUE(fFreed);
    EXPECT_TRUE(app.m_oDoneCmds.empty());

    // Released by its last holder while still running: removed and freed at once.
    fFreed = false;
    auto pRun = new TTestCmd(&fFreed);
    app.AddCmd(pRun);
    pRun->ReleaseRef();
    EXPECT_TRUE(fFreed);
    EXPECT_TRUE(app.m_oCmds.empty());
    // The observer is declared after the application object and is destroyed before it, so a
    // handler left registered would point to a dead object.
    app.RemoveNotifyHandler(&obs);
}

TEST_F(AppCmdsFixture, ProgramMessagesKeepTheNewest)
{
    TApp app;
    for (int i = 1; i <= 129; ++i)
        app.AddAppMsg(TLogMsgType::lmInfo, QStringLiteral("test"), QString::number(i), 1.0);
    // The 129th message pushes out the oldest, "1", which leaves "2" at the front.
    ASSERT_EQ(app.m_oAppMsgs.size(), 128u);
    EXPECT_EQ(app.m_oAppMsgs.front().m_sText, QStringLiteral("2"));
    EXPECT_EQ(app.m_oAppMsgs.back().m_dtDate, 1.0);
    m_oSettings.m_nAppMsgsMax = 10;
    app.AddAppMsg(TLogMsgType::lmWarning, QStringLiteral("test"), QStringLiteral("new"));
    // The lower limit is applied when the next message is added: the new one and the nine before
    // it, 121 to 129, remain.
    ASSERT_EQ(app.m_oAppMsgs.size(), 10u);
    EXPECT_EQ(app.m_oAppMsgs.front().m_sText, QStringLiteral("121"));
    EXPECT_NE(app.m_oAppMsgs.back().m_dtDate, 0.0); // 0: now
    app.ClearAppMsgs();
    EXPECT_TRUE(app.m_oAppMsgs.empty());
}

// A progress dialog that runs its polling callback as a timer would, and answers as told.
class TFakeDlg : public IProcessingDlg
{
public:
    // What the dialog does on its third poll: press Cancel, send the command to the background, or
    // let the command end.
    enum class TAction
    {
        Cancel,
        Background,
        WaitForEnd
    };
    // What the dialog showed, kept after it is freed.
    struct TSeen
    {
        QString sMode;
        bool fClosed = false, fBackgroundVisible = false;
        int64_t nCurrent = -1, nTotal = -1;
    };
    TFakeDlg(TAction AAction, TTestCmd* ACmd, TSeen* ASeen = nullptr) : m_nAction(AAction), m_pCmd(ACmd), m_pSeen(ASeen)
    {
    }
    ~TFakeDlg() override
    {
        // The application frees the dialog before the test can look at it, so its state is copied
        // out here. The values must follow the order of the fields in TSeen.
        if (m_pSeen != nullptr)
            *m_pSeen = {m_sMode, m_fClosed, m_fBackgroundVisible, m_nCurrent, m_nTotal};
    }
    bool Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t, bool, bool ABackground) override
    {
        m_sText = AText;
        m_fBackgroundVisible = ABackground;
        if (AWork)
            AWork(this);
        // Ends once the caller closes the dialog or puts it into an end state. The limit of ten
        // passes keeps a test from hanging when neither happens.
        for (int i = 0; i < 10 && !m_fClosed && m_sMode.isEmpty(); ++i) {
            if (APoll)
                APoll(this);
            // Acting at i == 2 gives the caller three ordinary polls first and leaves up to seven
            // more in which it can react.
            if (i == 2 && m_nAction == TAction::Cancel)
                m_fCancelled = true;
            // Returns at once with the command still running, unlike the other two actions, which
            // go on polling.
            if (i == 2 && m_nAction == TAction::Background)
                return true;
            // Sets the status directly, as if the command had ended by itself; the caller finds it
            // on its next poll.
            if (i == 2 && m_nAction == TAction::WaitForEnd && m_pCmd != nullptr)
                m_pCmd->m_hrStatus = m_hrEnd;
        }
        return !m_fCancelled;
    }
    bool IsCancelled() const override { return m_fCancelled; }
    void SetProcessName(const QString& AText) override { m_sText = AText; }
    void SetProgress(int64_t ACurrent, int64_t ATotal) override
    {
        m_nCurrent = ACurrent;
        m_nTotal = ATotal;
    }
    void SetSuccessMode(const QString& AText) override { m_sMode = QStringLiteral("success: ") + AText; }
    void SetErrorMode(const QString& AText) override { m_sMode = QStringLiteral("error: ") + AText; }
    void Close() override { m_fClosed = true; }
    void ProcessEvents() override {}

    TAction m_nAction;
    TTestCmd* m_pCmd;
    TSeen* m_pSeen;
    HRESULT m_hrEnd = S_OK;
    QString m_sText, m_sMode;
    bool m_fCancelled = false, m_fClosed = false, m_fBackgroundVisible = false;
    int64_t m_nCurrent = -1, m_nTotal = -1;
};

TEST_F(AppCmdsFixture, FollowingACommandInTheProgressDialog)
{
    TApp app;
    TFakeDlg::TSeen seen;
    TFakeDlg::TSeen* pLast = &seen;
    TFakeDlg::TAction nAction = TFakeDlg::TAction::Cancel;
    TTestCmd* pCmd = nullptr;
    HRESULT hrEnd = S_OK;
    // Captures by reference, so one factory serves the whole test: pCmd, nAction and hrEnd must be
    // set before the DoCmdProgressDlg call that is to use them. Each new dialog overwrites seen
    // when it is destroyed.
    SetProcessingDlgFactory([&] {
        auto p = std::make_unique<TFakeDlg>(nAction, pCmd, &seen);
        p->m_hrEnd = hrEnd;
        return p;
    });

    // Cancel: the command is asked to stop, ends cancelled, and the dialog closes without an error.
    pCmd = new TTestCmd();
    pCmd->m_sCmdName = QStringLiteral("Update");
    pCmd->m_nPos = 30;
    pCmd->m_nMax = 200;
    app.AddCmd(pCmd);
    EXPECT_FALSE(app.DoCmdProgressDlg(pCmd));
    // The dialog may be polled again after Cancel, yet the command must be asked to stop just
    // once.
    EXPECT_EQ(pCmd->m_nBreaks, 1);
    EXPECT_EQ(pLast->nCurrent, 30);
    EXPECT_EQ(pLast->nTotal, 200);
    EXPECT_TRUE(pLast->fClosed);
    EXPECT_TRUE(pLast->sMode.isEmpty());
    EXPECT_TRUE(pLast->fBackgroundVisible);
    EXPECT_EQ(app.m_oProcDlg, nullptr);

    // Background: the command goes on in background mode.
    pCmd = new TTestCmd();
    app.AddCmd(pCmd);
    nAction = TFakeDlg::TAction::Background;
    EXPECT_TRUE(app.DoCmdProgressDlg(pCmd));
    EXPECT_TRUE(pCmd->m_fBgMode);
    // Back to the count it had after AddCmd: following the command in the dialog must not leave a
    // reference behind.
    EXPECT_EQ(pCmd->m_nRefCount, 1);
    app.UpdateCmdsStatus();
    EXPECT_EQ(app.m_nBgModeCmds, 1);

    // The end of the command: a failure shows the error state, a success the success state unless
    // the command asks to skip it.
    struct TCase
    {
        HRESULT hr;
        bool fSkip;
        QString sModePrefix;
        bool fClosed;
    };
    // An end state, error or success, keeps the dialog open for the user to read. With the success
    // message skipped there is nothing to show, so the dialog has to close itself.
    const TCase aCases[] = {
        {E_FAIL, false, "error: Failed to execute", false},
        {S_OK, false, "success: ", false},
        {S_OK, true, "", true},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sModePrefix.toStdString());
        pCmd = new TTestCmd();
        pCmd->m_fSkipSuccMsg = c.fSkip;
        app.AddCmd(pCmd);
        nAction = TFakeDlg::TAction::WaitForEnd;
        hrEnd = c.hr;
        app.DoCmdProgressDlg(pCmd);
        if (c.sModePrefix.isEmpty())
            EXPECT_TRUE(pLast->sMode.isEmpty()) << pLast->sMode.toStdString();
        else
            EXPECT_TRUE(pLast->sMode.startsWith(c.sModePrefix)) << pLast->sMode.toStdString();
        EXPECT_EQ(pLast->fClosed, c.fClosed);
    }
}

TEST_F(AppCmdsFixture, DelayedDialogFollowsTheNewestForegroundCommand)
{
    TApp app;
    EXPECT_EQ(app.DelayedProgressCmd(), nullptr); // nothing runs
    auto pOld = new TTestCmd();
    auto pBg = new TTestCmd();
    pBg->m_fBgMode = true;
    app.AddCmd(pOld);
    app.AddCmd(pBg);
    // pBg was added later but runs in the background, so the older foreground command is chosen.
    EXPECT_EQ(app.DelayedProgressCmd(), pOld);
    auto pNew = new TTestCmd();
    app.AddCmd(pNew);
    EXPECT_EQ(app.DelayedProgressCmd(), pNew);
    // This setting overrides the commands' own flags: pOld and pNew are still in the foreground,
    // yet no dialog is due.
    m_oSettings.m_fCmdInBkgnd = true;
    EXPECT_EQ(app.DelayedProgressCmd(), nullptr);
    m_oSettings.m_fCmdInBkgnd = false;
    pOld->m_fBgMode = true;
    pNew->m_fBgMode = true;
    EXPECT_EQ(app.DelayedProgressCmd(), nullptr); // all in the background
    // Two of the three flags were set after AddCmd, so the count has to follow later changes as
    // well.
    EXPECT_EQ(app.m_nBgModeCmds, 3);
}

TEST_F(AppCmdsFixture, SynchronousWorkReportsProgressAndCancel)
{
    TApp app;
    SetProcessingDlgFactory([] { return std::make_unique<TFakeDlg>(TFakeDlg::TAction::Cancel, nullptr); });
    int nSteps = 0;
    int nParam = 7;
    const bool fResult = app.DoProgressDlg(
        QStringLiteral("Export"),
        [&](IProcessingDlg* ADlg) {
            EXPECT_EQ(app.m_pLParam1, &nParam);
            for (int i = 0; i < 5; ++i) {
                ++nSteps;
                // The cancel flag is set at i == 1, after that step's callback has already
                // returned true. The callback at i == 2 is the first to report it, by which time
                // nSteps is 3.
                if (!app.ProgressCallback(i, 5))
                    break;
                if (i == 1)
                    static_cast<TFakeDlg*>(ADlg)->m_fCancelled = true;
            }
        },
        &nParam);
    EXPECT_FALSE(fResult);
    EXPECT_EQ(nSteps, 3);
    EXPECT_EQ(app.m_oProcDlg, nullptr);
}

} // namespace
