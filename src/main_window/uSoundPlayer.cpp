#include "main_window/uSoundPlayer.h"

#include "foundation/uException.h"
#include "platform/uAudioOutputs.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

TSoundFinishEvent OwnedSoundFinish(std::function<void()> AOnFinish, const void* AOwner)
{
    TSoundFinishEvent finish;
    if (AOnFinish)
        finish.m_fnCall = [AOnFinish = std::move(AOnFinish)](QObject*) { AOnFinish(); };
    finish.m_pObject = AOwner;
    return finish;
}

TSoundPlayer::TSoundPlayer(QObject* ASender)
    : m_pSender(ASender), m_pPlayer(std::make_unique<QMediaPlayer>()), m_pOutput(std::make_unique<QAudioOutput>())
{
    // The back end's list may be empty only because it was made before the sound server came up: the
    // system is asked afresh before a sound is refused.
    HasOutputDevice = [] { return HasAudioOutput() || !QMediaDevices::audioOutputs().isEmpty(); };
    m_pPlayer->setAudioOutput(m_pOutput.get());
    connect(m_pPlayer.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus AStatus) {
        if (AStatus == QMediaPlayer::EndOfMedia || AStatus == QMediaPlayer::InvalidMedia)
            Finish();
    });
    // The backend finds out only now that the file cannot be played: the sound has ended.
    connect(m_pPlayer.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error AError, const QString&) {
        if (AError != QMediaPlayer::NoError)
            Finish();
    });
}

TSoundPlayer::~TSoundPlayer()
{
    m_pPlayer->disconnect(this);
    m_pPlayer->stop();
}

void TSoundPlayer::PlaySoundFile(const QString& APath, uint32_t AVolume, TSoundFinishEvent AOnFinish)
{
    if (IsPlaying())
        m_pPlayer->stop();
    Finish();
    if (!QFileInfo(APath).isFile())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\".").arg(APath));
    // Without a device the player would play into nothing and end as if the sound had been heard.
    if (HasOutputDevice && !HasOutputDevice())
        throw Exception(tr("The sound \"%1\" cannot be played: the system has no audio output device.").arg(APath));
    m_pPlayer->setSource(QUrl::fromLocalFile(QFileInfo(APath).absoluteFilePath()));
    SetSoundVolume(AVolume);
    m_pMPOnFinish = std::move(AOnFinish);
    m_pPlayer->play();
}

void TSoundPlayer::StopSound()
{
    if (IsPlaying())
        m_pPlayer->stop();
    Finish();
}

void TSoundPlayer::RemoveSoundFinishEvent(const TSoundFinishEvent& AOnFinish)
{
    if (m_pMPOnFinish.SameAs(AOnFinish))
        m_pMPOnFinish = {};
}

void TSoundPlayer::SetSoundVolume(uint32_t AVolume)
{
    m_pOutput->setVolume(float(std::min<uint32_t>(AVolume, 1000)) / 1000.0f);
}

uint32_t TSoundPlayer::Volume() const
{
    return uint32_t(std::lround(m_pOutput->volume() * 1000.0f));
}

bool TSoundPlayer::IsPlaying() const
{
    return m_pPlayer->playbackState() == QMediaPlayer::PlayingState;
}

void TSoundPlayer::Finish()
{
    TSoundFinishEvent pending = std::exchange(m_pMPOnFinish, {});
    if (pending)
        pending.m_fnCall(m_pSender);
}
