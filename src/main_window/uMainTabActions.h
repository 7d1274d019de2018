#pragma once

// Binds the tab actions of the main window ("Next Tab", "Prev Tab", "Tab 1" … "Tab 9", "&Close",
// "C&lose All", "&Save", "Sa&ve All", "Exit without saving") to its document tabs. Main thread only.

#include <functional>

class TDocTabHost;
class TMainActions;

struct TMainTabActionHooks
{
    // Whether next and previous follow the order of use ("tabRecentUse").
    std::function<bool()> m_fnRecentUse;
    // After "Exit without saving" closed every document tab: enter no-save mode and close the window.
    std::function<void()> m_fnExitNoSave;
};

void BindMainTabActions(TMainActions& AActions, TDocTabHost& AHost, TMainTabActionHooks AHooks);
