#pragma once

// The sub-pages of one controller tab without their widgets: which exist and which is shown, their
// creation on first selection, what the window's calls, the record's changes, the handle's
// notifications and the readers' cards pass on to them, the remembered page, the page list's measures
// and its marks of pages out of step. The widget supplies the frames (OnCreatePage) and shows or hides
// them (OnShowPage). Main thread only.

#include "controller_pages/uCtrDocTab.h"

#include "main_window/uPageListFrame.h"

#include <functional>

class IPageHost;
class TAppSettings;
class TCtrInfo;
struct TCardNum;

using TCtrPageListGeometry = TPageListGeometry;

class TCtrPages
{
public:
    // AHost: the window; APage: the controller page as the window knows it (its tab's frame).
    TCtrPages(IPageHost& AHost, QWidget* APage) : m_rHost(AHost), m_pPage(APage) {}

    // Makes the frame of a sub-page and places it (hidden); the record of what it offers.
    std::function<TCtrDocTabData(int APage)> OnCreatePage;
    // Shows (on top) or hides a created sub-page.
    std::function<void(int APage, bool AShow)> OnShowPage;

    int CurrPageN() const { return m_nCurrPageN; }
    const TCtrDocTabData& Page(int APage) const { return m_aPages[size_t(APage)]; }
    bool Created(int APage) const { return Page(APage).m_pPage != nullptr; }
    ICtrDocTab* CurrTab() const { return m_nCurrPageN >= 0 ? Page(m_nCurrPageN).m_iTab : nullptr; }
    const TCtrDocTabs& Pages() const { return m_aPages; }

    // Creates the sub-page when it does not exist yet (and calls its Init).
    void PreparePage(int AP);
    // Shows sub-page AP (-1: none), creating it first; the window's quick-search panel and status-bar
    // count follow when the tab is current. Selecting the shown page again changes nothing.
    void SelectPage(int AP);
    // Forgets the sub-pages (the widget deletes their frames).
    void Clear();

    // Passed to every created sub-page that has the interface, in page order.
    void ForEachTab(const std::function<void(ICtrDocTab&)>& AProc) const;
    // A reader's card to every created sub-page that takes cards, hidden ones too; whether one took it.
    bool InsertCard(const TCardNum& ACard) const;

    // Passed to the current sub-page; false without one.
    bool MyActionExecute(TMyActionKind AType) const;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) const;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) const;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) const;
    // The current sub-page's; with none the status-bar count is cleared.
    void UpdateMainStatusBar() const;

    // The pages the list shows: the power-control page only with power control.
    static int PageCount(const TCtrInfo& ACtrI);
    // The page a controller opens on: the common one of the settings, or the record's own; a page the
    // list does not show reads as the first.
    static int RememberedPage(const TAppSettings& ASettings, const TCtrInfo& ACtrI);
    // A page the user chose: kept in the settings (common) or in the record.
    static void RememberPage(TAppSettings& ASettings, TCtrInfo& ACtrI, int APage);
    // One bit per page: set when the page's data is in step with the controller.
    static uint32_t DocSync(const TCtrInfo& ACtrI);
    // ATextWidth: the widest page name in the list's font (bold for pages out of step).
    static TCtrPageListGeometry PageListGeometry(bool ACollapsed, bool ABigIcons, int ATextWidth)
    {
        return ::PageListGeometry(ACollapsed, ABigIcons, ATextWidth);
    }

private:
    bool TabFocused() const;

    IPageHost& m_rHost;
    QWidget* m_pPage;
    TCtrDocTabs m_aPages{};
    int m_nCurrPageN = -1;
};
