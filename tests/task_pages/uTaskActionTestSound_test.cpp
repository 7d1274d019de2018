// "Test" of a play-sound action into a PulseAudio null sink started by the test: the first press plays
// the sound, a second press stops it; a sound that ends by itself clears the playing state, and a
// tester that goes away first is not called back.

#include "task_pages/uTaskActionTest.h"

#include "app/uApp.h"
#include "model/uTaskActions.h"
#include "support/gui/GuiWait.h"
#include "support/gui/PulseNullSink.h"
#include "support/gui/SoundWnd.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TaskActionSoundTest : public ::testing::Test
{
protected:
    // One sink serves the whole suite and has to exist before the first SetUp asks whether it is
    // running.
    static void SetUpTestSuite() { s_pSink = new TPulseNullSink; }
    static void TearDownTestSuite()
    {
        delete s_pSink;
        s_pSink = nullptr;
    }
    void SetUp() override
    {
        if (!s_pSink->Running())
            GTEST_SKIP() << "no PulseAudio daemon could be started";
        m_pOldApp = g_pApp;
        m_pOldWnd = g_pAppMainWnd;
        m_pApp = std::make_unique<TApp>(true);
        g_pApp = m_pApp.get();
        m_pWnd = std::make_unique<TSoundWnd>();
        g_pAppMainWnd = m_pWnd.get();
    }
    void TearDown() override
    {
        // TearDown runs even after a skip in SetUp. The globals were not replaced then and the
        // saved pointers are still null, so restoring them would overwrite the real values.
        if (!m_pApp)
            return;
        m_pWnd.reset();
        g_pAppMainWnd = m_pOldWnd;
        g_pApp = m_pOldApp;
    }
    // The file lies in the fixture's temporary directory and so outlives the action, which a test
    // may drop while the sound plays.
    std::unique_ptr<TSoundTaskAction> Sound(const char* AName, int AMilliseconds)
    {
        auto p = std::make_unique<TSoundTaskAction>();
        p->m_sSoundFile = m_oDir.filePath(QString::fromLatin1(AName));
        WriteToneWav(p->m_sSoundFile, AMilliseconds);
        return p;
    }

    static inline TPulseNullSink* s_pSink = nullptr;
    QTemporaryDir m_oDir;
    std::unique_ptr<TApp> m_pApp;
    std::unique_ptr<TSoundWnd> m_pWnd;
    TApp* m_pOldApp = nullptr;
    IAppMainWnd* m_pOldWnd = nullptr;
};

TEST_F(TaskActionSoundTest, TheSecondPressStops)
{
    TTaskActionTester tester;
    const auto pSound = Sound("long.wav", 5000);
    tester.Test(*pSound);
    EXPECT_TRUE(tester.SoundPlaying());
    // The tester reports playing at once, the player perhaps later; the wait makes sure the second
    // press meets a running sound.
    ASSERT_TRUE(WaitFor([&] { return m_pWnd->m_oPlayer.IsPlaying(); }));
    tester.Test(*pSound);
    EXPECT_FALSE(tester.SoundPlaying());
    EXPECT_TRUE(WaitFor([&] { return !m_pWnd->m_oPlayer.IsPlaying(); }));
}

TEST_F(TaskActionSoundTest, ASoundThatEndsClearsThePlayingStateAndAGoneTesterIsNotCalled)
{
    {
        TTaskActionTester tester;
        // The action is a temporary, freed at the end of this statement, so the tester must not
        // need it when the sound ends.
        tester.Test(*Sound("short.wav", 200));
        EXPECT_TRUE(tester.SoundPlaying());
        EXPECT_TRUE(WaitFor([&] { return !tester.SoundPlaying(); }));
    }
    {
        TTaskActionTester tester;
        tester.Test(*Sound("gone.wav", 3000));
        ASSERT_TRUE(WaitFor([&] { return m_pWnd->m_oPlayer.IsPlaying(); }));
    }
    EXPECT_FALSE(m_pWnd->m_oPlayer.HasPendingFinish()) << "the tester took its callback back";
    // The three-second sound may still be running, so it is stopped before TearDown destroys the
    // window with its player.
    m_pWnd->m_oPlayer.StopSound();
}

} // namespace
