/*
 * Holds the file and volume of a play-sound action and drives a test sound through g_pApp. Play
 * raises m_fSoundPlaying and the finish callback lowers it; in between, volume changes go on to
 * the player. Without an application object the player calls are skipped and the values can still
 * be edited.
 */
#include "task_pages/uTActSoundPgData.h"

#include "app/uApp.h"
#include "foundation/Zyb.Application.h"
#include "model/uTaskActions.h"
#include "task_pages/uTaskActionTest.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

TTActSoundPgData::~TTActSoundPgData()
{
    // The callback captures this object, so it must not run once the object is gone.
    if (m_fSoundPlaying && g_pApp != nullptr)
        g_pApp->RemoveSoundFinishEvent(this);
}

QString TTActSoundPgData::VolumeText(uint32_t AVolume)
{
    return QLocale().toString(double(AVolume) * 100.0 / 1000.0, 'f', 1) + QStringLiteral(" %");
}

void TTActSoundPgData::Load(const TSoundTaskAction& AAction)
{
    m_sSoundFile = AAction.m_sSoundFile;
    // A larger stored value, say 1500, becomes 1000, the slider's end.
    m_nSoundVolume = std::min<uint32_t>(AAction.m_nSoundVolume, 1000);
}

void TTActSoundPgData::Store(TSoundTaskAction& AAction) const
{
    AAction.m_sSoundFile = m_sSoundFile;
    AAction.m_nSoundVolume = m_nSoundVolume;
}

void TTActSoundPgData::SetVolume(uint32_t AVolume)
{
    m_nSoundVolume = std::min<uint32_t>(AVolume, 1000);
    if (m_fSoundPlaying && g_pApp != nullptr)
        g_pApp->SetSoundVolume(m_nSoundVolume);
}

void TTActSoundPgData::Play()
{
    if (m_sSoundFile.isEmpty() || g_pApp == nullptr)
        return;
    // A sound of ours that this one replaces clears the flag through its callback first.
    g_pApp->PlaySoundFile(ExpandTestText(m_sSoundFile), m_nSoundVolume, [this] { m_fSoundPlaying = false; }, this);
    // Raised after the call: earlier, the replaced sound's callback would clear it again, and a
    // call that raises would leave it set.
    m_fSoundPlaying = true;
}

void TTActSoundPgData::Stop()
{
    if (g_pApp != nullptr)
        g_pApp->StopSound();
}

QString TTActSoundPgData::DialogName() const
{
    return ExpandEnvStr(m_sSoundFile);
}

QString TTActSoundPgData::ExplorerItem() const
{
    if (m_sSoundFile.isEmpty())
        return {};
    const QString sFile = ExpandTestText(m_sSoundFile);
    const QFileInfo fi(sFile);
    return fi.exists() ? fi.absoluteFilePath() : sFile;
}
