/*
 * Connects the tab actions to the document tabs, each with a function that runs it and one that
 * sets its enabled state. Closing and saving all ask the tabs whether they are possible, while the
 * others stay enabled. AHost is kept by pointer and has to outlive the bindings; the hooks are
 * copied and may be empty.
 */
#include "main_window/uMainTabActions.h"

#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "ui_kit/uSmartTabs.h"

#include <QAction>

void BindMainTabActions(TMainActions& AActions, TDocTabHost& AHost, TMainTabActionHooks AHooks)
{
    using K = TMyActionKind;
    TDocTabHost* host = &AHost;
    // An empty hook counts as false.
    auto recentUse = [fn = AHooks.m_fnRecentUse] { return fn && fn(); };
    AActions.SetOwnAction(K::maNextTab, [host, recentUse](QAction*) { host->SelectNextTab(recentUse()); },
                          [](QAction* AAction) { AAction->setEnabled(true); });
    AActions.SetOwnAction(K::maPrevTab, [host, recentUse](QAction*) { host->SelectPrevTab(recentUse()); },
                          [](QAction* AAction) { AAction->setEnabled(true); });
    // Relies on the nine tab actions having consecutive values: i = 2 stands for maTab1 + 2 and
    // selects index 2, the third tab.
    for (int i = 0; i < 9; ++i)
        AActions.SetOwnAction(static_cast<K>(int(K::maTab1) + i), [host, i](QAction*) { host->SelectTab(i); },
                              [](QAction* AAction) { AAction->setEnabled(true); });
    AActions.SetOwnAction(
        K::maFileClose,
        [host](QAction*) {
            // Asked again when run, because the enabled state dates from the last update and the
            // current tab's data is dereferenced next.
            if (host->CanCloseCurrent())
                host->CloseTab(host->CurrTabData()->m_pTab->Index(), true, true, false);
        },
        [host](QAction* AAction) { AAction->setEnabled(host->CanCloseCurrent()); });
    AActions.SetOwnAction(
        K::maFileCloseAll, [host](QAction*) { host->CloseAllDocTabButConnect(true, nullptr); },
        [host](QAction* AAction) { AAction->setEnabled(host->CanFileCloseAll()); });
    // "&Save" has no update of its own: it stays enabled and saves only a modified page.
    AActions.SetOwnAction(K::maFileSave, [host](QAction*) { host->DoSave(); },
                          [](QAction* AAction) { AAction->setEnabled(true); });
    AActions.SetOwnAction(
        K::maFileSaveAll, [host](QAction*) { host->DoSaveAll(); },
        [host](QAction* AAction) { AAction->setEnabled(host->AnyDocModified()); });
    AActions.SetOwnAction(
        K::maAppExitWS,
        [host, exit = AHooks.m_fnExitNoSave](QAction*) {
            // The exit hook runs only if closing the tabs reports success, so a refusal leaves the
            // window open.
            if (host->CloseAllDocTabButConnect(false, nullptr) && exit)
                exit();
        },
        [](QAction* AAction) { AAction->setEnabled(true); });
}
