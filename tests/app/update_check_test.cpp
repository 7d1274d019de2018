/*
 * Tests when the program looks for updates by itself, how the interval between checks adapts, and
 * how the user is told. RunProgram plays one program start: it builds a check over a fake window,
 * lets it ask for its timer, fires the timer by hand and pumps events until the updater's answer
 * has come through the window to the check. Settings, host and clock belong to the fixture and
 * carry over from run to run, so a test moves m_dtNow forward by days to make the next check due.
 * The descriptor comes from a local server, and PutTestVersion decides which version it offers.
 */
#include "app/uAppUpdateCheck.h"
#include "foundation/uFileUtils.h"
#include "support/LiveSettings.h"
#include "support/UpdateTestServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// News cuts the period by a third and its absence adds a third, in whole days: 75 becomes 50, and
// 50 becomes 66 (66.67 cut down).
TEST(UpdatePeriod, ShrinksAndGrowsByAThirdWithinItsBounds)
{
    struct Case
    {
        uint32_t nFrom;
        bool fNews;
        uint32_t nTo;
    };
    // Growth ends between 7 and 183: 3 would give 4 and is raised to 7, 150 would give 200 and is
    // held at 183. Shrinking has the same cap, so 300 goes to 200 and then 183, but 9 gives 6,
    // below the floor that growth has.
    const Case aCases[] = {
        {75, true, 50},   {50, false, 66},   {66, false, 88},   {88, false, 117},
        {300, true, 183}, // the cap applies after the reduction
        {3, false, 7},    {183, false, 183}, {150, false, 183}, {9, true, 6},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.fNews ? ShrinkUpdatePeriod(c.nFrom) : GrowUpdatePeriod(c.nFrom), c.nTo) << c.nFrom;
}

// The window as the check sees it; the updater's notifications go to the check as the window's would.
class TFakeUpdateHost : public IAppUpdateCheckHost
{
public:
    THWnd UpdaterHandle() const override { return m_oWnd.Handle(); }
    // No real timer runs: the interval is only remembered, with 0 for stopped, and the tests call
    // OnTimer themselves.
    void StartCheckTimer(int AIntervalMs) override { m_nTimerMs = AIntervalMs; }
    void StopCheckTimer() override { m_nTimerMs = 0; }
    bool IsModalOpen() const override { return m_fModal; }
    bool IsTrayIconVisible() const override { return m_fTray; }
    void ShowCheckUpdatesDlg() override { ++m_nDialogs; }
    void ShowUpdaterTrayMsg(const QString& AHint) override { m_aBalloons << AHint; }
    void AddAppMsg(TLogMsgType AType, const QString& ASource, const QString& AText) override
    {
        EXPECT_EQ(ASource, QStringLiteral("Check for Updates"));
        m_aMsgs.emplace_back(AType, AText);
    }

    // Set only while a check is alive. With nullptr a late notification is dropped instead of
    // reaching a destroyed object.
    TAppUpdateCheck* m_pCheck = nullptr;
    TMessageWindow m_oWnd{[this](TMessage& AMsg) {
        if (AMsg.Msg == UMAppUpdateNotify && m_pCheck)
            m_pCheck->OnNotify();
    }};
    int m_nTimerMs = 0;
    bool m_fModal = false, m_fTray = false;
    int m_nDialogs = 0;
    QStringList m_aBalloons;
    std::vector<std::pair<TLogMsgType, QString>> m_aMsgs;
};

class AppUpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SharedTestCerts().isEmpty());
        ASSERT_NE(m_oServer.Port(), 0) << m_oServer.ErrorOutput().toStdString();
        SetAppUpdateAddresses(m_oServer.Url(QStringLiteral("release.txt")), {});
        // The check reads its dates through this provider, so adding to m_dtNow is the same as
        // letting days pass.
        m_oOldClock = SetNowProvider([this] { return m_dtNow; });
    }
    void TearDown() override
    {
        // The shared updater goes first, while the window it notifies and the server it may be
        // talking to still exist.
        FreeAppUpdater();
        SetAppUpdateAddresses({}, {});
        SetNowProvider(m_oOldClock);
    }

    void PutTestVersion(const char* AVersion)
    {
        ASSERT_TRUE(
            m_oServer.Put(QStringLiteral("release.txt"), "v" + QByteArray(AVersion) + ": https://127.0.0.1/p.run\r\n"));
    }
    void RemoveDescriptor() { m_oServer.Remove(QStringLiteral("release.txt")); }

    // One run of the program: the window's creation, the timer if it was started, the check's end.
    // False when the check did not end in time.
    bool RunProgram(bool& VTimerStarted)
    {
        // A new check for each run stands for a restart; only what it wrote to the settings is
        // remembered.
        TAppUpdateCheck oCheck(m_oHost, Settings(), TestVersion("1.0"));
        m_oHost.m_pCheck = &oCheck;
        oCheck.Start();
        // A start that is not due leaves the interval at 0, where the previous run's OnTimer put
        // it. Such a run counts as ended, and the caller tells the cases apart by VTimerStarted.
        VTimerStarted = m_oHost.m_nTimerMs == 10000;
        if (!VTimerStarted) {
            m_oHost.m_pCheck = nullptr;
            return true;
        }
        oCheck.OnTimer();
        EXPECT_EQ(m_oHost.m_nTimerMs, 0);
        EXPECT_TRUE(oCheck.IsChecking());
        // The updater's notification is a window message, so without processEvents OnNotify would
        // not be called and the check would not end.
        const bool fEnded = PollUntil([&] {
            QCoreApplication::processEvents();
            return !oCheck.IsChecking();
        });
        // Read here because oCheck is gone once the function returns.
        m_fStayedRegistered = oCheck.IsRegistered();
        m_oHost.m_pCheck = nullptr;
        return fEnded;
    }
    // True only if the check was due and also ended in time.
    bool RunProgram()
    {
        bool fTimer = false;
        return RunProgram(fTimer) && fTimer;
    }
    TAppSettings& Settings() { return m_oSettings.m_oSettings; }

    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // declared before it and outlive it.
    int m_argc = 1;
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    QCoreApplication m_oApp{m_argc, m_argv};
    TUpdateTestServer m_oServer;
    TLiveSettings m_oSettings;
    TFakeUpdateHost m_oHost;
    TDateTime m_dtNow = EncodeDate(2026, 1, 1);
    TNowProvider m_oOldClock;
    bool m_fStayedRegistered = false;
};

TEST_F(AppUpdateCheck, PeriodFollowsHowOftenVersionsAppear)
{
    EXPECT_EQ(Settings().m_nUpdAutoPeriod, 75u);
    PutTestVersion("2.0");
    ASSERT_TRUE(RunProgram());
    EXPECT_EQ(Settings().m_nUpdAutoPeriod, 50u);
    EXPECT_EQ(Settings().m_nUpdNewVersion, TestVersion("2.0"));
    EXPECT_EQ(Settings().m_dtUpdCheckDate, m_dtNow);
    EXPECT_EQ(Settings().m_dtUpdRemindDate, m_dtNow);
    EXPECT_TRUE(Settings().Modified());
    EXPECT_EQ(m_oHost.m_nDialogs, 1);
    ASSERT_EQ(m_oHost.m_aMsgs.size(), 1u);
    EXPECT_EQ(m_oHost.m_aMsgs[0],
              std::make_pair(TLogMsgType::lmInfo, QStringLiteral("A new version of Brelvane is available.")));
    EXPECT_TRUE(m_fStayedRegistered); // for the dialog

    // The user skips this version: later checks find nothing new and tell nothing.
    Settings().m_nUpdIgnoreVersion = TestVersion("2.0");
    bool fTimer = true;
    // The last check left a period of 50 days, so day 49 is one too early.
    m_dtNow += 49;
    ASSERT_TRUE(RunProgram(fTimer));
    EXPECT_FALSE(fTimer); // not due yet
    for (uint32_t nNext : {66u, 88u, 117u}) {
        // From the second round on exactly one period has passed since the last check, so the day
        // the period ends already counts as due.
        m_dtNow += Settings().m_nUpdAutoPeriod;
        ASSERT_TRUE(RunProgram());
        EXPECT_EQ(Settings().m_nUpdAutoPeriod, nNext);
        EXPECT_FALSE(m_fStayedRegistered);
    }
    EXPECT_EQ(m_oHost.m_nDialogs, 1);
    EXPECT_EQ(m_oHost.m_aMsgs.size(), 1u);

    // Another version is newer again.
    PutTestVersion("2.1");
    // Only 2.0 is skipped, so 2.1 is news and cuts the period: 117 less a third is 78.
    m_dtNow += Settings().m_nUpdAutoPeriod;
    ASSERT_TRUE(RunProgram());
    EXPECT_EQ(Settings().m_nUpdAutoPeriod, 78u);
    EXPECT_EQ(m_oHost.m_nDialogs, 2);

    Settings().m_fUpdAutoCheck = false;
    m_dtNow += 1000;
    ASSERT_TRUE(RunProgram(fTimer));
    EXPECT_FALSE(fTimer);
}

TEST_F(AppUpdateCheck, FailuresAndAbsentNewsLengthenThePeriodUpToItsCap)
{
    RemoveDescriptor();
    // Starting at the cap shows that a failure does not push the period past it: 183 would grow to
    // 244.
    Settings().m_nUpdAutoPeriod = 183;
    ASSERT_TRUE(RunProgram());
    EXPECT_EQ(Settings().m_nUpdAutoPeriod, 183u);
    ASSERT_EQ(m_oHost.m_aMsgs.size(), 1u);
    EXPECT_EQ(m_oHost.m_aMsgs[0].first, TLogMsgType::lmError);
    EXPECT_FALSE(m_oHost.m_aMsgs[0].second.isEmpty());
    EXPECT_EQ(Settings().m_dtUpdCheckDate, m_dtNow); // a failed check counts as a check
    EXPECT_FALSE(m_fStayedRegistered);

    // The running version itself: nothing to tell.
    PutTestVersion("1.0");
    Settings().m_nUpdNewVersion = TestVersion("1.0");
    Settings().m_nUpdAutoPeriod = 3;
    m_dtNow += 3;
    ASSERT_TRUE(RunProgram());
    EXPECT_EQ(Settings().m_nUpdAutoPeriod, 7u);
    // Still the one message from the failed check above.
    EXPECT_EQ(m_oHost.m_aMsgs.size(), 1u);
    EXPECT_EQ(m_oHost.m_nDialogs, 0);
}

TEST_F(AppUpdateCheck, TheUserIsToldByDialogOrBalloon)
{
    struct Case
    {
        bool fModal, fTray;
        int nDialogs, nBalloons;
    };
    // An open modal window rules out the dialog; the balloon then takes its place if there is a
    // tray icon, and otherwise neither appears.
    const Case aCases[] = {{false, false, 1, 0}, {false, true, 1, 0}, {true, true, 0, 1}, {true, false, 0, 0}};
    const char* aVersions[] = {"2.0", "2.1", "2.2", "2.3"};
    for (size_t i = 0; i < std::size(aCases); ++i) {
        const Case& c = aCases[i];
        SCOPED_TRACE(i);
        m_oHost.m_fModal = c.fModal;
        m_oHost.m_fTray = c.fTray;
        m_oHost.m_nDialogs = 0;
        m_oHost.m_aBalloons.clear();
        PutTestVersion(aVersions[i]);
        // More than the cap of 183 days, so each round is due whatever the period has become.
        m_dtNow += 200;
        ASSERT_TRUE(RunProgram());
        EXPECT_EQ(m_oHost.m_nDialogs, c.nDialogs);
        EXPECT_EQ(m_oHost.m_aBalloons.size(), size_t(c.nBalloons));
        // No finished check may stay in the shared updater, or the next run would only remind, as
        // the next test shows.
        FreeAppUpdater();
    }
}

TEST_F(AppUpdateCheck, AnEarlierCheckOfThisRunOnlyReminds)
{
    PutTestVersion("2.0");
    // The dialog checked already in this run.
    TMessageWindow oDialog([](TMessage&) {});
    TAppUpdaterThread* pUpdater = GetAppUpdater(oDialog.Handle());
    pUpdater->StartGet({TAppUpdaterFlag::aufCheckUpdates});
    // The result is read from the updater directly, so no events need pumping and the dialog's
    // window can ignore its messages.
    ASSERT_TRUE(PollUntil([&] { return pUpdater->GetResult(nullptr).Contains(TAppUpdaterFlag::aufCheckUpdates); }));
    Settings().m_nUpdNewVersion = TestVersion("2.0");
    // One full day back is just enough for another reminder.
    Settings().m_dtUpdRemindDate = m_dtNow - 1;
    m_oHost.m_fTray = true;

    // RunProgram does not fit here, since it expects OnTimer to start a check. The host's m_pCheck
    // stays nullptr.
    TAppUpdateCheck oCheck(m_oHost, Settings(), TestVersion("1.0"));
    oCheck.Start();
    oCheck.OnTimer();
    EXPECT_FALSE(oCheck.IsChecking());
    EXPECT_EQ(pUpdater->GetHandlerCount(), 2);
    EXPECT_EQ(m_oHost.m_nDialogs, 0);
    // No modal window is open, yet a reminder comes as a balloon; the dialog is kept for a version
    // found by a check of its own.
    EXPECT_EQ(m_oHost.m_aBalloons, QStringList{QStringLiteral("A new version of Brelvane is available.")});
    EXPECT_EQ(Settings().m_dtUpdRemindDate, m_dtNow);
    // Told less than a day ago: silent.
    oCheck.OnTimer();
    EXPECT_EQ(m_oHost.m_aBalloons.size(), 1u);
    // Both windows give up the updater while they still exist; the last release frees it, so
    // pUpdater is not used afterwards.
    oCheck.Release();
    ReleaseAppUpdater(oDialog.Handle());
}

} // namespace
