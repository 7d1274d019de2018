/*
 * Gives each sub-page operation a neutral default, so a page overrides only what it needs:
 * notifications are dropped, and queries return false without touching their output arguments.
 */
#include "controller_pages/uCtrDocTab.h"

void TCtrDocPage::Init() {}

void TCtrDocPage::Save() {}

void TCtrDocPage::OnPageClose(bool ASave, bool)
{
    // The call is virtual, so a page that overrides only Save is still saved on closing.
    if (ASave)
        Save();
}

void TCtrDocPage::OnAppSettingsChange() {}

void TCtrDocPage::OnDbChange() {}

void TCtrDocPage::OnCtrInfoChange(TCtrIUFlags) {}

void TCtrDocPage::OnCtrNotify(TCtrNotifs) {}

void TCtrDocPage::OnPgNotify(TCtrPgNotifMsg) {}

bool TCtrDocPage::MyActionExecute(TMyActionKind)
{
    return false;
}

bool TCtrDocPage::MyActionUpdate(TMyActionKind, QAction*)
{
    return false;
}

bool TCtrDocPage::UpdateMyToolMenu(TMyToolType, QMenu*)
{
    return false;
}

void TCtrDocPage::UpdateMainToolBar() {}

void TCtrDocPage::UpdateMainStatusBar() {}

bool TCtrDocPage::TryGetMainVarValue(TAppVarKind, TAppVarValue&)
{
    return false;
}
