#pragma once

// The program's sound player (tasks and notifications play through it): one sound at a time; a new
// sound ends the previous one and completes its finish callback first. Every finish callback runs
// exactly once: when the sound ends, is stopped or replaced, or turns out not to be playable. The
// sounds play through the media module (app/uMediaModule.h), opened when the first sound is played.
// Main thread only.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IMediaPlayer;

// A finish callback that can be named again to remove it: the same object and code mean the same
// callback. A callback without an object cannot be removed.
struct TSoundFinishEvent
{
    std::function<void(QObject* ASender)> m_fnCall;
    const void* m_pObject = nullptr;
    int m_nCode = 0;

    explicit operator bool() const { return bool(m_fnCall); }
    bool SameAs(const TSoundFinishEvent& AOther) const
    {
        return m_pObject != nullptr && m_pObject == AOther.m_pObject && m_nCode == AOther.m_nCode;
    }
};

// The finish callback of the application object's sound service: a plain function, named by the
// object that asked for the sound (code 0), so that the object can take it back.
TSoundFinishEvent OwnedSoundFinish(std::function<void()> AOnFinish, const void* AOwner);

class TSoundPlayer : public QObject
{
    Q_OBJECT
public:
    // ASender is what the finish callbacks receive (the main window).
    explicit TSoundPlayer(QObject* ASender = nullptr);
    ~TSoundPlayer() override;

    // Plays the file at AVolume (0 to 1000). A missing file raises EFOpenError, a missing media module
    // ELibraryMissing, and a system without an audio output device Exception, at once (after the previous
    // sound's callback has run); a file that cannot be played ends with its callback.
    void PlaySoundFile(const QString& APath, uint32_t AVolume, TSoundFinishEvent AOnFinish = {});
    // Whether the system has an audio output device to play on: a sound server that answers or an ALSA
    // playback device (HasAudioOutput), or a device the media module's back end lists. Tests may set their
    // own answer; unset, the sound is played without asking.
    std::function<bool()> HasOutputDevice;
    void StopSound();
    // Forgets the pending callback without calling it, if it is that one.
    void RemoveSoundFinishEvent(const TSoundFinishEvent& AOnFinish);
    void SetSoundVolume(uint32_t AVolume);
    // The volume the sound plays at (0 to 1000).
    uint32_t Volume() const;
    bool IsPlaying() const;
    bool HasPendingFinish() const { return bool(m_pMPOnFinish); }

private:
    void Finish();
    // The module's player, made with the first sound.
    IMediaPlayer& Player();

    QObject* m_pSender;
    std::unique_ptr<IMediaPlayer> m_pPlayer;
    uint32_t m_nVolume = 1000;
    TSoundFinishEvent m_pMPOnFinish;
};
