// The main window's clipboard exchange, sound player and debug-log entries.
#include "main_window/uMainWnd.h"

#include "foundation/uDebugLog.h"
#include "main_window/uClpbrdExchange.h"
#include "main_window/uSoundPlayer.h"

// Forwards the window's clipboard, sound and log calls to the objects that do the work. Clipboard
// calls go straight to m_pClpbrd, which must exist by then. The sound player is created by the
// first call that needs one, while stopping a sound or removing a finish event leaves a missing
// player missing.
TClpbrdDataType TfmMain::ClpbrdDataType() const
{
    return m_pClpbrd->DataType();
}

void TfmMain::SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue)
{
    m_pClpbrd->SaveClpbrdData(AType, AValue);
}

std::optional<TJSONValue> TfmMain::LoadClpbrdData(TClpbrdDataType AType) const
{
    return m_pClpbrd->LoadClpbrdData(AType);
}

TSoundPlayer* TfmMain::SoundPlayer()
{
    if (!m_pSoundPlayer)
        m_pSoundPlayer = new TSoundPlayer(this);
    return m_pSoundPlayer;
}

void TfmMain::PlaySoundFile(const QString& APath, uint32_t AVolume, const TSoundFinishEvent& AOnFinish)
{
    SoundPlayer()->PlaySoundFile(APath, AVolume, AOnFinish);
}

void TfmMain::PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()> AOnFinish,
                            const void* AOwner)
{
    // The owner pointer becomes part of the finish event, so the callback can later be removed by
    // naming its owner, without keeping the event itself.
    SoundPlayer()->PlaySoundFile(APath, AVolume, OwnedSoundFinish(std::move(AOnFinish), AOwner));
}

void TfmMain::StopSound()
{
    if (m_pSoundPlayer)
        m_pSoundPlayer->StopSound();
}

void TfmMain::RemoveSoundFinishEvent(const TSoundFinishEvent& AOnFinish)
{
    if (m_pSoundPlayer)
        m_pSoundPlayer->RemoveSoundFinishEvent(AOnFinish);
}

void TfmMain::RemoveSoundFinishEvent(const void* AOwner)
{
    // The callback is left empty because the owner is what identifies the event here.
    RemoveSoundFinishEvent(OwnedSoundFinish({}, AOwner));
}

void TfmMain::SetSoundVolume(uint32_t AVolume)
{
    SoundPlayer()->SetSoundVolume(AVolume);
}

bool TfmMain::IsLoggable(TLogLevel ALevel) const
{
    return DebugLog().IsLoggable(ALevel, TLogComponent::lcUndef);
}

void TfmMain::AddLog(TLogMsgType AMsgType, const QString& AMsgText)
{
    DebugLog().AddMsg(AMsgType, QStringLiteral("Main"), AMsgText);
}
