/*
 * Supplies neutral defaults for the page interface: notifications do nothing, while queries and
 * actions answer false and leave their output arguments untouched. Only the tab name has a real
 * default.
 */
#include "main_window/uDocPage.h"

// Stores the host by reference, so the host has to outlive the page.
TDocPage::TDocPage(IPageHost& AHost, QWidget* AParent) : QWidget(AParent), m_rHost(AHost)
{
}

void TDocPage::Init(TDocTabParam)
{
}

QString TDocPage::GetTabName()
{
    return windowTitle();
}

bool TDocPage::GetModifiedFlag()
{
    return false;
}

bool TDocPage::GetStatusInfo(TDocStatusInfo&)
{
    return false;
}

void TDocPage::Save()
{
}

void TDocPage::OnTabOpen(bool)
{
}

void TDocPage::OnTabClose(bool, bool)
{
}

void TDocPage::OnAppSettingsChange()
{
}

void TDocPage::OnDbChange()
{
}

bool TDocPage::MyActionExecute(TMyActionKind)
{
    return false;
}

bool TDocPage::MyActionUpdate(TMyActionKind, QAction*)
{
    return false;
}

bool TDocPage::UpdateMyToolMenu(TMyToolType, QMenu*)
{
    return false;
}

void TDocPage::UpdateMainToolBar()
{
}

void TDocPage::UpdateMainStatusBar()
{
}

bool TDocPage::TryGetMainVarValue(TAppVarKind, TAppVarValue&)
{
    return false;
}
