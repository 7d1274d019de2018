/*
 * Passes the requests of the pages on to the main window. The document tabs, tool bars, actions
 * and menus are reached through pointers that may be null, so they are tested on each call:
 * without them a query gives a neutral answer (null, 0, -1, false or an empty string) and a
 * command does nothing. Requests that the window handles itself go straight to it. Showing the
 * controller table is the one operation with a sequence of its own, and there the order of the
 * steps matters.
 */
#include "main_window/uMainPageHost.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "ui_kit/uTableCtrl.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainWnd.h"
#include "main_window/uPageListImages.h"
#include "ui_kit/uQuickSearchPanel.h"

bool TMainPageHost::StatusBarActive() const
{
    return m_rMain.GetStatusBarActive();
}

void TMainPageHost::SetStatusBarItemCount(int ASelected, int ATotal)
{
    m_rMain.SetStatusBarItemCount(ASelected, ATotal);
}

void TMainPageHost::PageStatusChanged(QWidget* APage)
{
    m_rMain.DocTabStatusChange(APage);
}

bool TMainPageHost::IsPageFocused(const QWidget* APage) const
{
    // Without document tabs no page counts as focused.
    return m_rMain.DocTabs() != nullptr && m_rMain.DocTabs()->IsPageFocused(APage);
}

void TMainPageHost::PageTabChanged(QWidget* APage, bool ATabName, bool AModified, bool AKeyViewFmt)
{
    // A change reported while there are no document tabs is dropped, not kept for later.
    if (m_rMain.DocTabs() != nullptr)
        m_rMain.DocTabs()->CallTabChange(APage, ATabName, AModified, AKeyViewFmt);
}

void TMainPageHost::UpdateCtrlFont(TAppFontElementId AId, QWidget* ACtrl)
{
    m_rMain._UpdateCtrlFont(AId, ACtrl);
}

void TMainPageHost::SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings)
{
    m_rMain._SetToolbarSettings(AToolBar, ASettings);
}

void TMainPageHost::ShowToolbarMenu(TMyToolbarId AKind, const QPoint& AGlobalPos)
{
    m_rMain.ShowToolbarMenu(AKind, AGlobalPos);
}

void TMainPageHost::ShowToolbarDlg(TMyToolbarId AKind)
{
    m_rMain._ShowToolbarDlg(AKind);
}

void TMainPageHost::ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                                    bool AAllowSortByColumn)
{
    m_rMain.ShowColumnsMenu(ATableId, AGlobalPos, AColumns, AAllowSortByColumn);
}

TQuickSearchPanel* TMainPageHost::MainSearchPanel() const
{
    // Null when the tool bars do not exist, so a caller has to test the result before using the
    // panel.
    return m_rMain.MainToolBarHlpr() != nullptr ? m_rMain.MainToolBarHlpr()->SearchPanel() : nullptr;
}

QAction* TMainPageHost::MainAction(TMyActionKind AKind) const
{
    // The pointer is looked up anew on each call and is null as long as the window has no actions.
    return m_rMain.Actions() != nullptr ? m_rMain.Actions()->Action(AKind) : nullptr;
}

void TMainPageHost::UpdateMainActions()
{
    if (m_rMain.Actions() != nullptr)
        m_rMain.Actions()->UpdateAll();
}

QMenu* TMainPageHost::CvtSearchMenu() const
{
    return m_rMain.Menus() != nullptr ? m_rMain.Menus()->CvtSearchMenu() : nullptr;
}

void TMainPageHost::UpdateCvtSearchMenu()
{
    if (m_rMain.Menus() != nullptr)
        m_rMain.Menus()->UpdateCvtSearchListeningMenu();
}

TLastKeyPanel* TMainPageHost::MainLastKeyPanel() const
{
    return m_rMain.MainToolBarHlpr() != nullptr ? m_rMain.MainToolBarHlpr()->KeyPanel() : nullptr;
}

const TImageList* TMainPageHost::PageListImages(TDocTabType AType) const
{
    // Only controller and facility tabs have a list here; any other type gives null. The result
    // points at a list reached through the window, so the caller does not own it.
    if (AType == TDocTabType::DocTabController)
        return &m_rMain.PLImgs().Ctr();
    if (AType == TDocTabType::DocTabFacility)
        return &m_rMain.PLImgs().Fac();
    return nullptr;
}

const TImageList* TMainPageHost::TableImages() const
{
    return m_rMain.TableImgs();
}

QString TMainPageHost::NextFrameName()
{
    return m_rMain.DocTabs() != nullptr ? m_rMain.DocTabs()->NextFrameName() : QString();
}

int TMainPageHost::TabCount() const
{
    return m_rMain.DocTabs() != nullptr ? m_rMain.DocTabs()->TabCount() : 0;
}

TDocTabData* TMainPageHost::TabData(int ATabIdx) const
{
    return m_rMain.DocTabs() != nullptr ? m_rMain.DocTabs()->GetTabData(ATabIdx) : nullptr;
}

int TMainPageHost::AddTab(TDocTabType AType, TDocTabParam AParam, bool AAuto, bool ASelect)
{
    // The -1 stands for "no tab added", which keeps it apart from index 0, the first tab.
    return m_rMain.DocTabs() != nullptr ? m_rMain.DocTabs()->AddTab(AType, AParam, AAuto, ASelect) : -1;
}

void TMainPageHost::SelectTab(int ATabIdx)
{
    if (m_rMain.DocTabs() != nullptr)
        m_rMain.DocTabs()->SelectTab(ATabIdx);
}

bool TMainPageHost::CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto)
{
    // Closing goes through the window and not directly to the document tabs, unlike adding and
    // selecting, so no test of the tabs is made here.
    return m_rMain.CloseTab(ATabIdx, AQuery, ASave, AAuto);
}

int TMainPageHost::FindCtrTab(const TCtrInfo* ACtrI) const
{
    return m_rMain.FindCtrTab(ACtrI);
}

void TMainPageHost::OpenConverterTab(TCvtInfo* ACvtI, bool AActivate)
{
    m_rMain.OpenConverterTab(ACvtI, AActivate);
}

bool TMainPageHost::GotoArea(TArea* AArea)
{
    return m_rMain.GotoArea(AArea);
}

int TMainPageHost::OpenFacility(TFacility* AFac)
{
    return m_rMain.OpenFacility(AFac);
}

bool TMainPageHost::GotoEmployee(TEmployee* AEmployee)
{
    return m_rMain.GotoEmployee(AEmployee);
}

bool TMainPageHost::GotoFacKey(TFacKey* AKey)
{
    return m_rMain.GotoFacKey(AKey);
}

IDeskRdHost* TMainPageHost::DeskRdHost() const
{
    // The window itself implements this interface, so the result is never null and lives as long
    // as the window.
    return &m_rMain;
}

bool TMainPageHost::ShowConnectCtrTable()
{
    // The tab is opened before the page is asked for, because the page may not exist until then.
    // If there is still none, the method gives up with false and touches nothing else.
    m_rMain.OpenConnectTab();
    TfmConnectPg* pPage = m_rMain.ConnectPage();
    if (pPage == nullptr)
        return false;
    // The state is read from the application settings, not from the page. Only a minimized table
    // is brought back to normal; in any other state the table keeps its present size.
    if (g_pAppSettings->m_nCtrTableState == TCtrTableState::ctsMinimized)
        pPage->SetCtrTableState(TCtrTableState::ctsNormal);
    // The view is refreshed before the table is selected, and the focus is set last so that the
    // keyboard ends up in the controller list.
    pPage->CtrViewData().UpdateAllView();
    pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, true);
    pPage->lvCtrs()->setFocus();
    return true;
}

bool TMainPageHost::CanConfirm(TConfirmFlag AFlag) const
{
    return m_rMain.CanConfirm(AFlag);
}

bool TMainPageHost::Confirm(const QString& AText, TConfirmFlag AFlag, QWidget* AParent)
{
    return m_rMain.Confirm(AText, AFlag, AParent);
}

QWidget* TMainPageHost::DialogParent(QWidget*) const
{
    // The caller's fallback widget is ignored, since the main window is always there to act as the
    // parent.
    return &m_rMain;
}

bool TMainPageHost::WindowVisible() const
{
    return m_rMain.isVisible();
}

TClpbrdDataType TMainPageHost::ClpbrdDataType() const
{
    return m_rMain.ClpbrdDataType();
}

void TMainPageHost::SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue)
{
    m_rMain.SaveClpbrdData(AType, AValue);
}

std::optional<TJSONValue> TMainPageHost::LoadClpbrdData(TClpbrdDataType AType) const
{
    return m_rMain.LoadClpbrdData(AType);
}

bool TMainPageHost::AutoAppExit() const
{
    return m_rMain.AutoAppExit();
}

void TMainPageHost::SetAutoAppExit(bool AValue)
{
    m_rMain.SetAutoAppExit(AValue);
}

void TMainPageHost::PostAutoExit()
{
    m_rMain.PostAutoExit();
}

void TMainPageHost::PostAutoProcessCtrDone(QWidget* APage)
{
    // The page travels as a plain number in the message, so the receiver has to cast it back. The
    // number does not keep the page alive.
    PostMessage(m_rMain.Handle(), TfmMain::UM_AUTO_PROCESS_CTR_DONE, reinterpret_cast<uintptr_t>(APage));
}

void TMainPageHost::ShowTrayMsg(QWidget* APage, int AMsgType, const QString& ATitle, const QString& AText)
{
    // The window's method takes the page as its last argument, whereas here it comes first.
    m_rMain.ShowTrayMsg(AMsgType, ATitle, AText, APage);
}

TDevDispatcher* TMainPageHost::Dispatcher() const
{
    // The dispatcher belongs to the application object; the caller gets a plain pointer that it
    // must not delete, or null when there is no application object.
    return g_pApp != nullptr ? g_pApp->m_oDevDispatcher.get() : nullptr;
}

bool TMainPageHost::ShowControllerDlg(TCvtHandle* ACvtH)
{
    return m_rMain.ShowControllerDlg(ACvtH);
}

bool TMainPageHost::CanShowSettingsDlg() const
{
    // This tests whether a handler for the dialog is set, without running it, so a page can ask
    // before it offers the command.
    return m_rMain.Menus() != nullptr && bool(m_rMain.Menus()->OnExecSettingsDlg);
}

bool TMainPageHost::ShowSettingsDlg(int APage, int AProperty)
{
    // False without menus; otherwise the answer is whatever the menus report for opening that page
    // and property.
    return m_rMain.Menus() != nullptr && m_rMain.Menus()->OpenSettings(APage, AProperty);
}
