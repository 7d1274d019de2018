#pragma once

// The play-sound action page without its screen: the file and the volume it edits, the volume's
// text, and the test sound it plays through the application's player (the file's variables expanded
// with the program's own). Moving the volume while the test sound plays changes the sound at once.
// Going away while it plays takes the finish callback back and lets the sound play on.
// Main thread only.

#include <QString>

#include <cstdint>

class TSoundTaskAction;

class TTActSoundPgData
{
public:
    TTActSoundPgData() = default;
    ~TTActSoundPgData();
    TTActSoundPgData(const TTActSoundPgData&) = delete;
    TTActSoundPgData& operator=(const TTActSoundPgData&) = delete;

    // The volume (0 to 1000) as a percentage with one decimal in the locale's form: "33.3 %".
    static QString VolumeText(uint32_t AVolume);

    void Load(const TSoundTaskAction& AAction);
    void Store(TSoundTaskAction& AAction) const;
    bool Valid() const { return !m_sSoundFile.isEmpty(); }

    // Stores the volume and passes it to the test sound while that plays.
    void SetVolume(uint32_t AVolume);
    // Plays the file at the volume (nothing without a file); raises when the file cannot be opened.
    void Play();
    // Stops whatever the player plays.
    static void Stop();
    bool Playing() const { return m_fSoundPlaying; }

    // The name the browse dialog starts with: the file with the environment's variables expanded.
    QString DialogName() const;
    // What "Show in the file manager" shows: the expanded file (its full path when it exists); empty without one.
    QString ExplorerItem() const;

    QString m_sSoundFile;
    uint32_t m_nSoundVolume = 1000;

private:
    bool m_fSoundPlaying = false;
};
