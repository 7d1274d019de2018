#pragma once

// How the settings dialog hands its working copy to the live settings: through the live setters
// inside one update bracket, so that every observer learns what changed; blocks of related settings
// are copied only when they differ. Settings that no page edits (window places, tool bars, columns,
// sort orders and the like) are never copied, so what other windows changed meanwhile survives.
// Main thread only.

#include <functional>

class IWinStateForm;
class TAppSettings;

struct TSettingsApplyEnv
{
    // Writes (true) or removes (false, when present) the program's autostart entry; raises an
    // exception when it cannot. Unset: nothing is done.
    std::function<void(bool AWrite)> m_fnAutoStart;
    // The main window, against which dialog positions are converted when "relative positions" changes.
    const IWinStateForm* m_pMainForm = nullptr;
};

// Copies ACopy into ALive: the autostart entry first, then the reader, update and folder settings,
// which the observers learn at once (a first notification inside the bracket, so that the documents
// folder is in place before the backup settings are stored), then everything else, notified when the
// bracket closes. The bracket is closed also when a step raises. Returns whether the interface
// language changed (the caller asks for the restart after everything else is stored).
bool ApplySettingsCopy(const TAppSettings& ACopy, TAppSettings& ALive, bool AAutorun, const TSettingsApplyEnv& AEnv);

// The program's own autostart entry ("Brelvapp", starting the running executable with "/autorun"):
// written, or removed when present. Raises EOSError when the desktop's autostart folder refuses it.
void WriteProgramAutoStart(bool AWrite);
// Whether that entry exists.
bool ProgramAutoStartExists();
