/*
 * Plays one sound at a time through a media player made on first use. The finish event given with
 * a sound is held until the sound ends, is stopped or gives way to the next one; all three go
 * through Finish, which calls it at most once.
 */
#include "main_window/uSoundPlayer.h"

#include "app/uMediaModule.h"
#include "foundation/uException.h"
#include "platform/uAudioOutputs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

QString SoundFeatureText()
{
    return QCoreApplication::translate("TSoundPlayer", "Playing sounds");
}

} // namespace

TSoundFinishEvent OwnedSoundFinish(std::function<void()> AOnFinish, const void* AOwner)
{
    TSoundFinishEvent finish;
    // An empty callback leaves m_fnCall unset; wrapped, it would look callable and throw when
    // called.
    if (AOnFinish)
        finish.m_fnCall = [AOnFinish = std::move(AOnFinish)](QObject*) { AOnFinish(); };
    finish.m_pObject = AOwner;
    return finish;
}

TSoundPlayer::TSoundPlayer(QObject* ASender) : m_pSender(ASender)
{
    // The back end's list may be empty only because it was made before the sound server came up: the
    // system is asked afresh before a sound is refused.
    HasOutputDevice = [] {
        return HasAudioOutput() || MediaModule(SoundFeatureText()).HasListedAudioOutput();
    };
}

TSoundPlayer::~TSoundPlayer()
{
    if (m_pPlayer) {
        // The end handler captures this, so it is removed before Stop. A pending finish event is
        // not called on destruction.
        m_pPlayer->SetOnEnd({});
        m_pPlayer->Stop();
    }
}

IMediaPlayer& TSoundPlayer::Player()
{
    if (!m_pPlayer) {
        std::unique_ptr<IMediaPlayer> p = MediaModule(SoundFeatureText()).CreatePlayer();
        p->SetOnEnd([this] { Finish(); });
        m_pPlayer = std::move(p);
    }
    return *m_pPlayer;
}

void TSoundPlayer::PlaySoundFile(const QString& APath, uint32_t AVolume, TSoundFinishEvent AOnFinish)
{
    if (IsPlaying())
        m_pPlayer->Stop();
    // The previous sound's event is called before the checks, so it arrives even if the new file
    // is then refused.
    Finish();
    if (!QFileInfo(APath).isFile())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\".").arg(APath));
    IMediaPlayer& rPlayer = Player();
    // Without a device the player would play into nothing and end as if the sound had been heard.
    if (HasOutputDevice && !HasOutputDevice())
        throw Exception(tr("The sound \"%1\" cannot be played: the system has no audio output device.").arg(APath));
    SetSoundVolume(AVolume);
    // Stored only after the checks, so a call that throws does not leave its event behind.
    m_pMPOnFinish = std::move(AOnFinish);
    rPlayer.Play(QFileInfo(APath).absoluteFilePath());
}

void TSoundPlayer::StopSound()
{
    if (IsPlaying())
        m_pPlayer->Stop();
    Finish();
}

void TSoundPlayer::RemoveSoundFinishEvent(const TSoundFinishEvent& AOnFinish)
{
    if (m_pMPOnFinish.SameAs(AOnFinish))
        m_pMPOnFinish = {};
}

void TSoundPlayer::SetSoundVolume(uint32_t AVolume)
{
    // Volume runs from 0 to 1000: 250 reaches the player as 0.25 and 1500 as 1.0. Without a player
    // it is only remembered.
    m_nVolume = std::min<uint32_t>(AVolume, 1000);
    if (m_pPlayer)
        m_pPlayer->SetVolume(float(m_nVolume) / 1000.0f);
}

uint32_t TSoundPlayer::Volume() const
{
    return m_nVolume;
}

bool TSoundPlayer::IsPlaying() const
{
    return m_pPlayer && m_pPlayer->IsPlaying();
}

void TSoundPlayer::Finish()
{
    // The slot is emptied before the call, so a handler may start another sound and its new event
    // is kept.
    TSoundFinishEvent pending = std::exchange(m_pMPOnFinish, {});
    if (pending)
        pending.m_fnCall(m_pSender);
}
