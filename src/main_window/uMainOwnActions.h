#pragma once

// Binds the main window's own actions that work on the settings: the program-messages panel, the
// debug log, saving the settings and the converter search. Main thread only.

#include <functional>

class TAppSettings;
class TMainActions;

// "Save settings" runs the window's saving of the settings.
void BindMainOwnActions(TMainActions& AActions, TAppSettings& ASettings, std::function<void()> ASaveSettings);
