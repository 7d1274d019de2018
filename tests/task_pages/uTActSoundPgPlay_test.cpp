// The sound action page playing its test sound into a PulseAudio null sink started by the test: the
// volume moves the playing sound and, once it has ended, only the stored value; "Stop Playback" stops
// it; closing the dialog while it plays lets it play on and calls nothing back.

#include "task_pages/uTActSoundPg.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"

#include "task_pages/TaskDlgTestUtil.h"

#include "storage/DocTestUtil.h"
#include "support/gui/GuiWait.h"
#include "support/gui/PulseNullSink.h"
#include "support/gui/SoundWnd.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TActSoundPlayTest : public TaskDlgFixture
{
protected:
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
        TaskDlgFixture::SetUp();
        RegisterTaskPropertyPages();
        m_pOldWnd = g_pAppMainWnd;
        m_pWnd = std::make_unique<TSoundWnd>();
        g_pAppMainWnd = m_pWnd.get();
    }
    void TearDown() override
    {
        if (!m_pWnd)
            return;
        m_pDlg.reset();
        m_pWnd.reset();
        g_pAppMainWnd = m_pOldWnd;
        TaskDlgFixture::TearDown();
    }
    // The sound page of a new action in a new task, with a tone of AMilliseconds as its file.
    TfmTActSoundPg& Page(int AMilliseconds)
    {
        const QString sFile = Path(QStringLiteral("tone%1.wav").arg(AMilliseconds));
        WriteToneWav(sFile, AMilliseconds);
        Show(true);
        m_pDlg->AddActionOfType(TTaskActionType::tatPlaySound);
        auto* pPage = dynamic_cast<TfmTActSoundPg*>(m_pDlg->PageOf(m_pDlg->Data().m_oActions[0]));
        EXPECT_NE(pPage, nullptr);
        QTest::keyClicks(pPage->edtSoundFile, sFile);
        return *pPage;
    }
    TSoundPlayer& Player() { return m_pWnd->m_oPlayer; }

    static inline TPulseNullSink* s_pSink = nullptr;
    std::unique_ptr<TSoundWnd> m_pWnd;
    IAppMainWnd* m_pOldWnd = nullptr;
};

TEST_F(TActSoundPlayTest, TheVolumeMovesThePlayingSoundAndAfterItsEndOnlyTheStoredValue)
{
    TfmTActSoundPg& pg = Page(1500);
    pg.trSoundVolume->setValue(600);
    pg.PlaySound();
    ASSERT_TRUE(WaitFor([&] { return Player().IsPlaying(); }));
    EXPECT_TRUE(pg.Data().Playing());
    EXPECT_EQ(Player().Volume(), 600u) << "the sound starts at the chosen volume";
    pg.trSoundVolume->setValue(250);
    EXPECT_EQ(Player().Volume(), 250u) << "moved while it plays";
    ASSERT_TRUE(WaitFor([&] { return !pg.Data().Playing(); })) << "the sound's end clears the state";
    pg.trSoundVolume->setValue(900);
    EXPECT_EQ(Player().Volume(), 250u) << "after the end only the stored value moves";
    EXPECT_EQ(pg.Data().m_nSoundVolume, 900u);
    EXPECT_TRUE(AskedTexts().isEmpty());
}

TEST_F(TActSoundPlayTest, StopEndsTheSoundAndClosingWhileItPlaysLetsItPlayOn)
{
    TfmTActSoundPg& pg = Page(5000);
    pg.PlaySound();
    ASSERT_TRUE(WaitFor([&] { return Player().IsPlaying(); }));
    pg.StopSound();
    EXPECT_TRUE(WaitFor([&] { return !Player().IsPlaying(); }));
    EXPECT_FALSE(pg.Data().Playing());

    pg.PlaySound();
    ASSERT_TRUE(WaitFor([&] { return Player().IsPlaying(); }));
    ASSERT_TRUE(Player().HasPendingFinish());
    m_pDlg.reset();
    EXPECT_FALSE(Player().HasPendingFinish()) << "the closed page took its callback back";
    EXPECT_TRUE(Player().IsPlaying()) << "the sound plays on";
    Player().StopSound();
}

TEST_F(TActSoundPlayTest, AMissingFileIsToldAndNothingPlays)
{
    TfmTActSoundPg& pg = Page(100);
    pg.edtSoundFile->setText(Path(QStringLiteral("missing.wav")));
    pg.edtSoundFile->setModified(true);
    pg.PlaySound();
    ASSERT_EQ(AskedTexts().size(), 1);
    EXPECT_TRUE(AskedTexts()[0].contains(QStringLiteral("missing.wav"))) << AskedTexts()[0].toStdString();
    EXPECT_FALSE(pg.Data().Playing());
}

// On a machine without an audio output the page says so, rather than playing into nothing.
TEST_F(TActSoundPlayTest, WithoutAnAudioOutputThePageSaysSoAndNothingPlays)
{
    TfmTActSoundPg& pg = Page(300);
    Player().HasOutputDevice = [] { return false; };
    pg.PlaySound();
    ASSERT_EQ(AskedTexts().size(), 1);
    EXPECT_TRUE(AskedTexts()[0].contains(QStringLiteral("no audio output device"))) << AskedTexts()[0].toStdString();
    EXPECT_FALSE(pg.Data().Playing());
    EXPECT_FALSE(Player().IsPlaying());
}

} // namespace
