/*
 * Triggers the actions bound by BindMainOwnActions and checks that each toggles its setting, shows
 * it as checked after UpdateAll, and that the save action runs the given callback.
 */
#include "main_window/uMainOwnActions.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"

#include <gtest/gtest.h>

#include <QAction>

namespace {

TEST(MainOwnActions, SettingActionsToggleTheirSettingAndShowItChecked)
{
    QObject owner;
    TMainActions actions(&owner);
    TAppSettings settings(true);
    int saves = 0;
    BindMainOwnActions(actions, settings, [&] { ++saves; });

    struct Case
    {
        TMyActionKind kind;
        std::function<bool()> setting;
    };
    // The panel's setting is stored the other way round: its action is checked while
    // m_fAmpCollapsed is false.
    const Case cases[] = {
        {TMyActionKind::maDebugLog, [&] { return settings.m_fDebugLog; }},
        {TMyActionKind::maAppMsgPanel, [&] { return !settings.m_fAmpCollapsed; }},
        {TMyActionKind::maCvtSearch, [&] { return settings.m_fCvtSearchOn; }},
    };
    for (const Case& c : cases) {
        QAction* action = actions.Action(c.kind);
        // Only the change is compared, so the defaults in TAppSettings do not matter here.
        const bool before = c.setting();
        action->trigger();
        EXPECT_NE(c.setting(), before) << action->objectName().toStdString();
        actions.UpdateAll();
        EXPECT_EQ(action->isChecked(), c.setting()) << action->objectName().toStdString();
        EXPECT_TRUE(action->isEnabled());
    }

    QAction* save = actions.Action(TMyActionKind::maSaveSettings);
    actions.UpdateAll();
    EXPECT_EQ(save->isEnabled(), settings.Modified());
    save->trigger();
    EXPECT_EQ(saves, 1);
}

} // namespace
