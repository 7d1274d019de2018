#pragma once

// The main window's sound service over the program's real player, for tests that play sounds (into a
// PulseAudio null sink, support/gui/PulseNullSink.h) through the application object.

#include "app/uApp.h"
#include "main_window/uSoundPlayer.h"

class TSoundWnd : public IAppMainWnd
{
public:
    void ShowNotification(int, const QString&, const QString&) override {}
    bool ShowPopupMsg(int, const QString&, const QString&) override { return true; }
    bool ShowTrayMsg(int, const QString&, const QString&) override { return true; }
    bool CloseForRestart() override { return false; }
    void PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()> AOnFinish,
                       const void* AOwner) override
    {
        m_oPlayer.PlaySoundFile(APath, AVolume, OwnedSoundFinish(std::move(AOnFinish), AOwner));
    }
    void StopSound() override { m_oPlayer.StopSound(); }
    void RemoveSoundFinishEvent(const void* AOwner) override
    {
        m_oPlayer.RemoveSoundFinishEvent(OwnedSoundFinish({}, AOwner));
    }
    void SetSoundVolume(uint32_t AVolume) override { m_oPlayer.SetSoundVolume(AVolume); }
    TSoundPlayer m_oPlayer;
};
