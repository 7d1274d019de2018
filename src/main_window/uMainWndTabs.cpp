// The main window's document tabs and actions: the tab bar over the page panel, the host of the tabs,
// the action list and the tab actions bound to it.
#include "main_window/uMainWnd.h"

#include "controller_pages/ControllerPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/converter_page/ConverterPg.h"
#include "main_window/connection_page/uConnectPgImages.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainOwnActions.h"
#include "main_window/uMainTabActions.h"
#include "main_window/uPageMakers.h"
#include "main_window/uPageListImages.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QVBoxLayout>

// Sets up the document tabs and the action list, and later opens, refreshes and closes the tabs.
// Page makers are registered per tab type, and the tab host asks for a page through OnCreatePage.
// CreateDocTabs builds the host first, since the tab menu, the actions and their bindings refer to
// it. In idle time ProcessDocTabIdle refreshes captions and actions, and at shutdown the tabs go
// through CloseDocTabsAtShutdown.
void TfmMain::RegisterOwnPages()
{
    // A maker registered earlier is kept, so these three are defaults that can be replaced
    // beforehand.
    if (!HasPageMaker(TDocTabType::DocTabConnect))
        SetPageMaker(TDocTabType::DocTabConnect, [](IPageHost& AHost) { return new TfmConnectPg(AHost); });
    if (!HasPageMaker(TDocTabType::DocTabConverter))
        SetPageMaker(TDocTabType::DocTabConverter, [](IPageHost& AHost) { return new TfmConverterPg(AHost); });
    if (!HasPageMaker(TDocTabType::DocTabController))
        SetPageMaker(TDocTabType::DocTabController, [](IPageHost& AHost) { return new TfmControllerPg(AHost); });
}

QWidget* TfmMain::CreateDocTabs(QWidget* AParent)
{
    m_pTabBar = new TSmartTabBar(AParent);
    m_pTabBar->setObjectName(QStringLiteral("TabBar1"));
    m_pPagesArea->setParent(m_pTabBar);
    // A page's own minimum size stays inside the pages: opening a tab never makes the window grow.
    m_pPagesArea->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(m_pTabBar);
    layout->addWidget(m_pPagesArea);
    m_pDocTabs = std::make_unique<TDocTabHost>(m_pTabBar, m_pPagesArea);
    // The pinned connection tab shows its picture only (its name is its hint).
    m_pTabImages = std::make_unique<TImageList>();
    m_pTabImages->Add(ConnectTabImage());
    m_pTabBar->SetImages(m_pTabImages.get());
    m_pDocTabs->OnIdleFlags = [this](uint32_t AFlags) { AddIdleFlags(AFlags); };
    m_pDocTabs->OnCanConfirmSaveClosing = [this] { return CanConfirm(TConfirmFlag::cfSaveClosing); };
    // A tab type without a registered maker has no page.
    RegisterOwnPages();
    m_pDocTabs->OnCreatePage = [this](TDocTabType AType) { return MakeRegisteredPage(AType, PageHost()); };
    m_pDocTabs->OnTabOpened = [this](TDocTabData* ATab) {
        // Looked up anew at each event, because the connection page may not exist, for example
        // while its own tab is being opened.
        if (TfmConnectPg* pPage = ConnectPage())
            pPage->DocTabOpened(ATab);
    };
    m_pDocTabs->OnTabPreClose = [this](TDocTabData* ATab) {
        if (TfmConnectPg* pPage = ConnectPage())
            pPage->DocTabPreClose(ATab);
    };
    UpdateMainTabs();
    CreateTabMenu();

    m_pActions = std::make_unique<TMainActions>(this);
    m_pActions->OnCurrentTab = [this] { return m_pDocTabs->CurrTabData(); };
    BindMainTabActions(*m_pActions, *m_pDocTabs,
                       {[] { return g_pAppSettings->m_fTabRecentUse; },
                        [this] {
                            // Has to be set before close(), because CloseDocTabsAtShutdown reads
                            // it to decide whether the tabs may save.
                            g_pApp->m_fNoSaveMode = true;
                            close();
                        }});
    BindMainOwnActions(*m_pActions, *g_pAppSettings, [this] {
        // Saving is skipped when nothing was modified, but the notices are shown in both cases.
        if (g_pAppSettings->Modified())
            g_pAppSettings->Save();
        ShowSettingsNotices();
    });
    m_pActions->AssignIcons();
    // Takes the icon loader of the action list, so m_pActions must exist by now; UpdatePLImgs in
    // turn needs this object.
    m_pPLImgs = std::make_unique<TPageListImages>(m_pActions->OnLoadIcon);
    m_pTableImgs = MakeTableImages();
    UpdatePLImgs();
    // Adding the actions to the window lets their shortcuts work even when no visible menu or tool
    // bar contains them. Kinds without an action return null and are skipped.
    for (int i = 0; i < MyActionKindCount; ++i)
        if (QAction* action = m_pActions->Action(static_cast<TMyActionKind>(i)))
            addAction(action);
    return m_pTabBar;
}

void TfmMain::UpdateMainTabs()
{
    const TAppSettings& settings = *g_pAppSettings;
    // Lives until the end of the method, so the four setters below fall into one update of the
    // tabs.
    TSmartTabsUpdate update(m_pTabBar->Tabs());
    m_pTabBar->SetTabMinWidth(settings.m_nTabMinWidth);
    m_pTabBar->SetTabMaxWidth(settings.m_nTabMaxWidth);
    m_pTabBar->SetStretchTabs(settings.m_fStretchTabs);
    m_pTabBar->SetTabShowClose(settings.m_nTabShowClose);
}

void TfmMain::UpdatePLImgs()
{
    m_pPLImgs->Update(g_pAppSettings->m_fCtrPLBigIcons, g_pAppSettings->m_fFacPLBigIcons);
}

void TfmMain::OpenConnectTab()
{
    // There is one connection tab at most: an existing one is selected instead of adding a second.
    const int nIdx = m_pDocTabs->FindTabByType(TDocTabType::DocTabConnect);
    if (nIdx >= 0) {
        m_pDocTabs->SelectTab(nIdx);
        return;
    }
    const int nNew = m_pDocTabs->AddTab(TDocTabType::DocTabConnect, {}, false, true);
    if (nNew < 0)
        return;
    // Fetched before pinning, while nNew is certain to be the new tab's index.
    m_pConnTab = m_pDocTabs->GetTabData(nNew);
    m_pTabBar->PinTab(nNew);
    m_pConnTab->m_pTab->SetHint(m_pConnTab->m_pTab->Caption());
}

void TfmMain::ProcessDocTabIdle(uint32_t AFlags)
{
    if (AFlags & ifCtrTabCaptions)
        m_pDocTabs->UpdateCtrTabCaptions();
    // Runs on every call, with or without flags, so the enabled states follow the current tab.
    m_pActions->UpdateAll();
}

void TfmMain::CloseDocTabsAtShutdown()
{
    // The host may not have been created if startup ended early, hence the test.
    if (m_pDocTabs)
        m_pDocTabs->CloseAllAtShutdown(!g_pApp->m_fNoSaveMode); // "Exit without saving" stores nothing
    m_pConnTab = nullptr; // its record is gone with the tabs
}
