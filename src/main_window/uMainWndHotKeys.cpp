// Shortcuts and global hot keys of the main window: the configured shortcuts on the actions and
// tool actions, the global ones grabbed through the desktop while shortcuts are active.
#include "main_window/uMainWnd.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uMyToolTable.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainHotKeys.h"
#include "main_window/uMainToolBars.h"
#include "platform/uGlobalHotKeys.h"
#include "ui_kit/uGuiUtils.h"

#include <QAction>
#include <QGuiApplication>

// Puts the configured shortcuts on the window's actions and registers the global ones with the
// desktop. UpdateMyShortcuts applies both kinds from the same settings, and m_fSCActive switches
// them together. A global key comes back through OnHotKey to WMHotKey, which translates its id
// into a shortcut and runs the actions that carry it. CreateHotKeys must come before any update,
// because the updates use both objects it makes.
void TfmMain::CreateHotKeys()
{
    m_pGlobalHotKeys = std::make_unique<TGlobalHotKeys>(QGuiApplication::platformName());
    m_pGlobalHotKeys->OnHotKey = [this](int AId) { WMHotKey(AId); };
    m_pHotKeySlots = std::make_unique<TGlobalHotKeySlots>();
}

void TfmMain::SetShortcutsActive(bool AActive)
{
    m_fSCActive = AActive;
    UpdateMyShortcuts();
}

void TfmMain::UpdateMyShortcuts()
{
    _UpdateGlobalHotKeys();
    _UpdateActionShortcuts();
}

void TfmMain::_UpdateActionShortcuts()
{
    const TMyShortcuts& shortcuts = g_pAppSettings->m_rShortcuts;
    for (int i = 0; i < MyActionKindCount; ++i) {
        const auto kind = static_cast<TMyActionKind>(i);
        // While shortcuts are inactive an empty sequence is set, which takes the key off the
        // action.
        if (QAction* action = m_pActions->Action(kind))
            action->setShortcut(m_fSCActive ? ShortCutToKeySequence(shortcuts[kind].m_nHK) : QKeySequence());
    }
    if (!m_pToolBars)
        return;
    for (int t = 0; t < MyToolTypeCount; ++t) {
        const auto type = static_cast<TMyToolType>(t);
        QAction* tool = m_pToolBars->ToolAction(type);
        if (!tool)
            continue;
        const std::optional<TMyActionKind> kind = MyToolInfo(type).m_nAction;
        // Copies the key from the action just set above, so the loop over actions has to run
        // first. A tool without an action kind gets none.
        tool->setShortcut(kind && m_fSCActive ? m_pActions->Action(*kind)->shortcut() : QKeySequence());
    }
}

void TfmMain::_UpdateGlobalHotKeys()
{
    const TMyShortcuts& shortcuts = g_pAppSettings->m_rShortcuts;
    if (m_fSCActive && !m_pGlobalHotKeys->Available() && TGlobalHotKeySlots::AnyGlobal(shortcuts)) {
        // The warning is given once per window, however often the shortcuts are updated.
        if (!m_fGhkNotAvailableShown)
            g_pApp->AddAppMsg(TLogMsgType::lmWarning, QString(),
                              tr("Global hot keys are not available on this desktop."));
        m_fGhkNotAvailableShown = true;
    }
    m_pHotKeySlots->Update(
        m_fSCActive, shortcuts,
        [this](int AId, uint16_t AShortCut) {
            uint16_t key = 0;
            uint32_t mods = 0;
            ShortCutToHotKey(AShortCut, key, mods);
            return m_pGlobalHotKeys->Register(AId, uint8_t(key), mods);
        },
        [this](int AId) { m_pGlobalHotKeys->Unregister(AId); });
}

void TfmMain::WMHotKey(int AId)
{
    const uint16_t shortcut = m_pHotKeySlots->ShortCutOf(AId);
    // Several actions may share one shortcut, so each of them is tried in turn.
    for (TMyActionKind kind : TGlobalHotKeySlots::KindsOf(shortcut, g_pAppSettings->m_rShortcuts)) {
        QAction* action = m_pActions->Action(kind);
        if (!action)
            continue;
        // The key can arrive while the window is in the background, so the enabled state is
        // refreshed before it is trusted.
        m_pActions->MyActionUpdate(action);
        if (action->isEnabled())
            m_pActions->MyActionExecute(action);
    }
}

const std::vector<uint16_t>& TfmMain::GlobalHotKeySlots() const
{
    return m_pHotKeySlots->Slots();
}

void TfmMain::UseGlobalHotKeys(std::unique_ptr<TGlobalHotKeys> AHotKeys)
{
    const bool active = m_fSCActive;
    // Runs an update as inactive while the old object is still in place, so that keys are released
    // through the object that registered them. Only then is it replaced, and the saved state is
    // applied to the new one.
    m_fSCActive = false;
    _UpdateGlobalHotKeys();
    m_pGlobalHotKeys = std::move(AHotKeys);
    m_pGlobalHotKeys->OnHotKey = [this](int AId) { WMHotKey(AId); };
    m_fSCActive = active;
    _UpdateGlobalHotKeys();
}
