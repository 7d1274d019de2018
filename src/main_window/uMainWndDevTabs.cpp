// The main window's tabs of devices: finding the tab of a controller or a converter, opening a
// converter's tab, closing tabs for the connection page, the automatic processing of controller
// pages, and the registered dialogs of "Add a task..." and "Controller properties".
#include "main_window/uMainWnd.h"

#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/uConnectPgActions.h"
#include "main_window/uDevPageLinks.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainPageHost.h"
#include "main_window/uPageMakers.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

// Connects the main window with its device tabs and the connection page. Tabs are found by asking
// a page's link interface which controller or converter object it shows, and comparing that
// pointer with the one sought. ConnectPage gives the other methods the connection page or null, so
// each of them copes with its absence. InstallAddTaskDlg and BindDevTabActions hook handlers into
// m_pActions and m_pMenus, which therefore have to exist before either is called.
void TfmMain::InstallAddTaskDlg()
{
    if (AddTaskDlg())
        m_pActions->OnAddTaskDlg = [this] {
            if (AddTaskDlg())
                AddTaskDlg()(PageHost());
        };
}

IPageHost& TfmMain::PageHost() const
{
    return *m_pPageHost;
}

// Null while there is no connection tab or when its view is not a TfmConnectPg, so callers test
// the result first.
TfmConnectPg* TfmMain::ConnectPage() const
{
    return m_pConnTab ? qobject_cast<TfmConnectPg*>(m_pConnTab->GetView()) : nullptr;
}

// Matches by address, not by content: an equal copy of the controller's data finds nothing. Gives
// -1 for a null pointer, and also before the tab host exists.
int TfmMain::FindCtrTab(const TCtrInfo* ACtrI) const
{
    if (!m_pDocTabs || ACtrI == nullptr)
        return -1;
    return m_pDocTabs->FindTab([ACtrI](const TDocTabData& ATab) {
        // The tab type is tested before the cast, and a page without the link interface counts as
        // no match instead of failing.
        const auto* pLink = ATab.m_nType == TDocTabType::DocTabController
                                ? dynamic_cast<const ICtrPageLink*>(ATab.GetView())
                                : nullptr;
        return pLink != nullptr && pLink->LinkCtrInfo() == ACtrI;
    });
}

int TfmMain::FindCvtTab(const TCvtInfo* ACvtI) const
{
    if (!m_pDocTabs || ACvtI == nullptr)
        return -1;
    return m_pDocTabs->FindTab([ACvtI](const TDocTabData& ATab) {
        const auto* pLink = ATab.m_nType == TDocTabType::DocTabConverter
                                ? dynamic_cast<const ICvtPageLink*>(ATab.GetView())
                                : nullptr;
        return pLink != nullptr && pLink->LinkCvtInfo() == ACvtI;
    });
}

void TfmMain::OpenConverterTab(TCvtInfo* ACvtI, bool AActivate)
{
    const int nIdx = FindCvtTab(ACvtI);
    if (nIdx >= 0) {
        // A converter that already has a tab gets no second one; with AActivate false the existing
        // tab stays in the background and the call changes nothing.
        if (AActivate)
            m_pDocTabs->SelectTab(nIdx);
        return;
    }
    m_pDocTabs->AddTab(TDocTabType::DocTabConverter, ACvtI, false, AActivate);
}

bool TfmMain::DoAddConverter()
{
    TfmConnectPg* pPage = ConnectPage();
    return pPage != nullptr && pPage->ShowNewCvtDlg();
}

bool TfmMain::ShowControllerDlg(TCvtHandle* ACvtH)
{
    return RunControllerDlg(this, ACvtH);
}

void TfmMain::ShowCtrSearchMenu()
{
    QMenu* pMenu = m_pMenus->CtrSearchMenu();
    const int nIdx = TMyToolBarHlpr::FindToolByType(m_pTbMain, TMyToolType::mtCtrSearch);
    auto* pButton = nIdx >= 0 ? qobject_cast<QToolButton*>(m_pTbMain->Item(nIdx)) : nullptr;
    // The menu hangs below its tool button only if the user can see that button; with the bar or
    // the button hidden it opens at the mouse pointer.
    if (pButton != nullptr && m_pTbMain->isVisible() && pButton->isVisible())
        pMenu->popup(pButton->mapToGlobal(pButton->rect().bottomLeft()));
    else
        pMenu->popup(QCursor::pos());
}

// The controller search's two submenus hold the connection page's scan actions, ticked by the
// selected converters' scan parameters.
static void FillCtrSearchMenu(TfmConnectPg* APage, QMenu* ATypes, QMenu* AMethods)
{
    if (APage == nullptr)
        return;
    // The selection is refreshed before SelInfo is read below, since the tick is derived from the
    // selected converters' scan types.
    APage->UpdateSelectDevice();
    TConnPgActions& a = APage->PageActions();
    a.UpdateAll();
    using TItem = TMainMenus::TCtrSearchTypeItem;
    const TItem nTicked = TMainMenus::CheckedCtrSearchType(APage->SelInfo().m_nCtrsScanTypes);
    for (const auto& [pAction, nItem] : {std::pair{a.actCtrSearchNetCtrTypes, TItem::NetControllers},
                                         std::pair{a.actCtrSearchELockTypes, TItem::ELocks},
                                         std::pair{a.actCtrSearchAllTypes, TItem::All}}) {
        // At most one of the three types ends up ticked, because all are compared with the same
        // nTicked value.
        pAction->setChecked(nItem == nTicked);
        ATypes->addAction(pAction);
    }
    for (QAction* p : {a.actCtrSearchAuto, a.actCtrSearchScanQuick, a.actCtrSearchScanPoolAddrs})
        AMethods->addAction(p);
}

void TfmMain::BindDevTabActions()
{
    m_pActions->SetOwnAction(TMyActionKind::maCtrSearch, [this](QAction*) { ShowCtrSearchMenu(); });
    m_pMenus->OnFillCtrSearchMenu = [this](QMenu* ATypes, QMenu* AMethods) {
        FillCtrSearchMenu(ConnectPage(), ATypes, AMethods);
    };
    // The second function is the action's update: it enables adding a converter only while a
    // connection page exists to show the dialog.
    m_pActions->SetOwnAction(
        TMyActionKind::maCvtAdd, [this](QAction*) { DoAddConverter(); },
        [this](QAction* AAction) { AAction->setEnabled(ConnectPage() != nullptr); });
}

bool TfmMain::CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto)
{
    return m_pDocTabs->CloseTab(ATabIdx, AQuery, ASave, AAuto);
}

void TfmMain::DocTabStatusChange(QWidget* APage)
{
    if (TDocTabData* pTab = m_pDocTabs ? m_pDocTabs->FindByPage(APage) : nullptr)
        m_pDocTabs->DocTabStatusChange(pTab);
}

void TfmMain::UMAutoProcessCtrDone()
{
    if (TfmConnectPg* pPage = ConnectPage())
        pPage->AutoProcessCtrDone();
}
