// The sound player against a real PulseAudio daemon with a null sink, started by the test: WAV files
// the test writes are played; finish callbacks run once each and in order, a broken file goes on.

#include "main_window/uSoundPlayer.h"

#include "app/uMediaModule.h"
#include "foundation/uException.h"
#include "foundation/uLateLib.h"
#include "support/gui/GuiWait.h"
#include "support/gui/PulseNullSink.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Plays short generated tones through a real sound server and records every finish callback, so
// that the tests can tell whether each came once, in order and with the right sender. One server
// is shared by the whole suite, while each test has its own directory, players and records. A
// pending callback is completed when its sound ends, is stopped, is replaced or cannot be played,
// unless it was removed before. Sounds end through the event loop, so tests wait for that, whereas
// stopping and replacing complete the callback within the call.
class SoundPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pSink = new TPulseNullSink; }
    static void TearDownTestSuite()
    {
        delete s_pSink;
        // Cleared so that SetUp, which tests the pointer, cannot meet a deleted server if the
        // suite is run again.
        s_pSink = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so machines without the daemon
        // report no failure.
        if (!s_pSink || !s_pSink->Running())
            GTEST_SKIP() << "no PulseAudio daemon could be started";
        ASSERT_TRUE(m_oDir.isValid());
    }
    QString Wav(const char* AName, int AMilliseconds)
    {
        const QString path = m_oDir.filePath(QString::fromLatin1(AName));
        WriteToneWav(path, AMilliseconds);
        return path;
    }
    // The event carries this fixture and the code as its identity for a later removal. The name is
    // captured as a pointer and read only when the callback runs, so callers must pass a string
    // literal or other text that lives that long.
    TSoundFinishEvent Recorder(const char* AName, int ACode = 1)
    {
        return {[this, AName](QObject* ASender) {
                    m_aCalls.emplace_back(AName);
                    m_aSenders.push_back(ASender);
                },
                this, ACode};
    }

    static inline TPulseNullSink* s_pSink = nullptr;
    QTemporaryDir m_oDir;
    QObject m_oSender;
    std::vector<std::string> m_aCalls;
    // Grows in step with m_aCalls: the same index in both belongs to the same callback.
    std::vector<QObject*> m_aSenders;
};

TEST_F(SoundPlayerTest, ASecondSoundCompletesTheFirstOnceBeforeItStartsAndEndsItself)
{
    TSoundPlayer player(&m_oSender);
    // Three seconds is far longer than the steps before the second call, so the first sound is
    // still playing when it is replaced.
    player.PlaySoundFile(Wav("first.wav", 3000), 500, Recorder("first"));
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
    EXPECT_TRUE(m_aCalls.empty());
    player.PlaySoundFile(Wav("second.wav", 300), 1000, Recorder("second", 2));
    EXPECT_EQ(m_aCalls, std::vector<std::string>{"first"}) << "the first is completed before the second starts";
    ASSERT_TRUE(WaitFor([&] { return m_aCalls.size() == 2; }));
    EXPECT_EQ(m_aCalls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(m_aSenders, (std::vector<QObject*>{&m_oSender, &m_oSender}));
    // Lets events still queued for either sound arrive, so that a second completion would show in
    // the count.
    ProcessQueued();
    player.StopSound();
    EXPECT_EQ(m_aCalls.size(), 2u) << "no callback runs twice";
}

// Two failures with different ends: unreadable content is reported later through the callback, a
// file that cannot be opened at once through an exception.
TEST_F(SoundPlayerTest, AFileThatCannotBePlayedEndsWithItsCallbackAndAMissingOneRaises)
{
    TSoundPlayer player(&m_oSender);
    const QString broken = m_oDir.filePath(QStringLiteral("broken.wav"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the text contains zero bytes; without it the array would stop
    // after the first five. The 28 bytes are 4 for "RIFF", 4 for the size, 4 for "WAVE" and 16 of
    // junk where the chunks should be.
    file.write(QByteArray("RIFF\x10\x00\x00\x00WAVEjunkjunkjunkjunk", 28));
    file.close();
    player.PlaySoundFile(broken, 1000, Recorder("broken"));
    ASSERT_TRUE(WaitFor([&] { return m_aCalls.size() == 1; })) << "a task waiting for the sound goes on";
    EXPECT_FALSE(player.HasPendingFinish());

    player.PlaySoundFile(Wav("long.wav", 3000), 1000, Recorder("long"));
    // The exception does not leave the old sound running: "long" is completed before the missing
    // file is tried, and "missing" is never called.
    EXPECT_THROW(player.PlaySoundFile(m_oDir.filePath(QStringLiteral("missing.wav")), 1000, Recorder("missing")),
                 EFOpenError);
    EXPECT_EQ(m_aCalls, (std::vector<std::string>{"broken", "long"})) << "the playing sound completed first";
    EXPECT_FALSE(player.HasPendingFinish()) << "the missing file's callback is not kept";
}

// The suite's sound server answers, so a player finds a device whatever the multimedia back end listed
// when its first player was made (in a program of many test files, before the server ran).
TEST_F(SoundPlayerTest, TheRunningSoundServerCountsAsADevice)
{
    TSoundPlayer player(&m_oSender);
    // The check is a replaceable function object, and calling an empty one would throw, so it is
    // first tested for being set.
    ASSERT_TRUE(bool(player.HasOutputDevice));
    EXPECT_TRUE(player.HasOutputDevice());
    player.PlaySoundFile(Wav("short.wav", 200), 1000, Recorder("short"));
    ASSERT_TRUE(WaitFor([&] { return m_aCalls.size() == 1; }));
}

// Without an audio output device the sound is refused at once with a message that says so, rather than
// played into nothing and reported as played.
TEST_F(SoundPlayerTest, WithoutAnAudioDeviceTheSoundIsRefusedWithTheReason)
{
    TSoundPlayer player(&m_oSender);
    player.PlaySoundFile(Wav("long.wav", 3000), 1000, Recorder("long"));
    // Replaced only after "long" has started, so the refusal meets a player that still has a
    // callback to complete.
    player.HasOutputDevice = [] { return false; };
    QString sError;
    // Caught by hand because the text matters: it has to name both the reason and the file.
    try {
        player.PlaySoundFile(Wav("chime.wav", 300), 1000, Recorder("chime"));
    } catch (const Exception& e) {
        sError = e.Message();
    }
    EXPECT_TRUE(sError.contains(QStringLiteral("no audio output device"))) << sError.toStdString();
    EXPECT_TRUE(sError.contains(QStringLiteral("chime.wav"))) << sError.toStdString();
    EXPECT_EQ(m_aCalls, (std::vector<std::string>{"long"})) << "the playing sound completed first";
    EXPECT_FALSE(player.HasPendingFinish());
    EXPECT_FALSE(player.IsPlaying());
}

// Without the media module the sound is refused at once with a message that names the module.
TEST_F(SoundPlayerTest, WithoutTheMediaModuleTheSoundIsRefusedNamingIt)
{
    TSoundPlayer player(&m_oSender);
    player.PlaySoundFile(Wav("long.wav", 3000), 1000, Recorder("long"));
    // Changed after the first player has started its sound, so that only the fresh player below
    // has to load under the missing name.
    SetMediaModuleFileName(QStringLiteral("libbrelv_media_missing.so"));
    QString sError;
    try {
        TSoundPlayer fresh(&m_oSender);
        fresh.PlaySoundFile(Wav("chime.wav", 300), 1000, Recorder("chime"));
    } catch (const ELibraryMissing& e) {
        sError = e.Message();
    }
    // The empty name restores the default for the tests that follow, before any check runs.
    SetMediaModuleFileName({});
    EXPECT_TRUE(sError.startsWith(QStringLiteral("Playing sounds needs the library \"libbrelv_media.so\"")))
        << sError.toStdString();
    // Pending callbacks belong to one player, so a refusal in the fresh one must not complete the
    // sound of the other.
    EXPECT_TRUE(m_aCalls.empty()) << "the other player's sound goes on";
    player.StopSound();
    EXPECT_EQ(m_aCalls, (std::vector<std::string>{"long"}));
}

// An event is recognised by its object and its code together; the function itself plays no part in
// the comparison.
TEST_F(SoundPlayerTest, RemovingACallbackForgetsOnlyThatOne)
{
    TSoundPlayer player(&m_oSender);
    player.PlaySoundFile(Wav("a.wav", 3000), 200, Recorder("a", 7));
    player.RemoveSoundFinishEvent(Recorder("other", 8));
    EXPECT_TRUE(player.HasPendingFinish()) << "another code";
    // The code 7 is right but the object is null, so the pending callback has to stay.
    player.RemoveSoundFinishEvent({[](QObject*) {}, nullptr, 7});
    EXPECT_TRUE(player.HasPendingFinish()) << "another object";
    player.SetSoundVolume(900);
    player.StopSound();
    EXPECT_EQ(m_aCalls, std::vector<std::string>{"a"});

    player.PlaySoundFile(Wav("b.wav", 200), 1000, Recorder("b", 9));
    // This builds a new function object, yet the fixture and code 9 are the same, which is enough
    // to remove the callback.
    player.RemoveSoundFinishEvent(Recorder("b", 9));
    EXPECT_FALSE(player.HasPendingFinish());
    // The start is awaited first; otherwise the wait for the end could succeed before the sound
    // had begun.
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
    ProcessQueued();
    EXPECT_EQ(m_aCalls, std::vector<std::string>{"a"}) << "a removed callback is never called";
}

} // namespace

// A plain callback without a sender is tied to an owner's address, which alone decides who may
// take it back.
TEST_F(SoundPlayerTest, ThePlainCallbackOfTheApplicationIsTakenBackByItsOwnerOnly)
{
    TSoundPlayer player(&m_oSender);
    int owner = 0;
    int other = 0;
    int calls = 0;
    player.PlaySoundFile(Wav("owned.wav", 3000), 1000, OwnedSoundFinish([&] { ++calls; }, &owner));
    player.RemoveSoundFinishEvent(OwnedSoundFinish({}, &other));
    // A null owner is no wildcard: it must not match a callback that has an owner.
    player.RemoveSoundFinishEvent(OwnedSoundFinish({}, nullptr));
    EXPECT_TRUE(player.HasPendingFinish()) << "another owner, or none, takes nothing back";
    player.StopSound();
    EXPECT_EQ(calls, 1) << "stopping completes the callback";

    player.PlaySoundFile(Wav("taken.wav", 3000), 1000, OwnedSoundFinish([&] { ++calls; }, &owner));
    player.RemoveSoundFinishEvent(OwnedSoundFinish({}, &owner));
    EXPECT_FALSE(player.HasPendingFinish());
    // Stopping and then draining the queue covers both ways in which a removed callback could
    // still be called.
    player.StopSound();
    ProcessQueued();
    EXPECT_EQ(calls, 1) << "a callback taken back is never called";
}
