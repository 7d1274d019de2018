/*
 * Gives each settings action two functions: one that runs it and one that refreshes its checked or
 * enabled state. Both read the settings at the moment they are called, so a refresh shows the
 * current value whoever changed it.
 */
#include "main_window/uMainOwnActions.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"

#include <QAction>

namespace {

// The update of an action whose checked state mirrors a setting.
TMainActions::TUpdate CheckedByOwnSetting(std::function<bool()> AIsOn)
{
    return [isOn = std::move(AIsOn)](QAction* AAction) {
        AAction->setCheckable(true);
        AAction->setChecked(isOn());
        AAction->setEnabled(true);
    };
}

} // namespace

void BindMainOwnActions(TMainActions& AActions, TAppSettings& ASettings, std::function<void()> ASaveSettings)
{
    using K = TMyActionKind;
    // The functions below keep this pointer, so the settings object has to outlive the bindings.
    TAppSettings* s = &ASettings;
    AActions.SetOwnAction(
        K::maAppMsgPanel, [s](QAction*) { s->SetAmPanelCollapsed(!s->m_fAmpCollapsed); },
        CheckedByOwnSetting([s] { return !s->m_fAmpCollapsed; }));
    AActions.SetOwnAction(
        K::maDebugLog, [s](QAction*) { s->SetDebugLog(!s->m_fDebugLog); },
        CheckedByOwnSetting([s] { return s->m_fDebugLog; }));
    AActions.SetOwnAction(
        K::maCvtSearch,
        [s](QAction*) {
            // The flag is flipped directly, so the change has to be announced by the separate call
            // that follows, once the new value is in place.
            s->m_fCvtSearchOn = !s->m_fCvtSearchOn;
            s->SetCvtSearchChanged();
        },
        CheckedByOwnSetting([s] { return s->m_fCvtSearchOn; }));
    AActions.SetOwnAction(
        K::maSaveSettings,
        [save = std::move(ASaveSettings)](QAction*) {
            if (save)
                save();
        },
        [s](QAction* AAction) { AAction->setEnabled(s->Modified()); });
}
