#pragma once

// The sub-pages of one facility tab without their widgets: which exist and which is shown, their
// creation on first selection, what the window's calls, the facility's changes and the readers' cards
// pass on to them, the jumps to an item, the remembered page and the page list's measures. The
// widget supplies the frames (OnCreatePage) and shows or hides them (OnShowPage). Main thread only.

#include "facility_pages/uFacilityTab.h"

#include "main_window/uPageListFrame.h"

#include <functional>

class IPageHost;
class TAppSettings;
class TFacility;
struct TCardNum;

using TFacPageListGeometry = TPageListGeometry;

class TFacPages
{
public:
    // AHost: the window; APage: the facility page as the window knows it (its tab's frame).
    TFacPages(IPageHost& AHost, QWidget* APage) : m_rHost(AHost), m_pPage(APage) {}

    // Makes the frame of a sub-page and places it (hidden); the record of what it offers.
    std::function<TFacTabData(int APage)> OnCreatePage;
    // Shows (on top) or hides a created sub-page.
    std::function<void(int APage, bool AShow)> OnShowPage;

    int CurrPageN() const { return m_nCurrPageN; }
    const TFacTabData& Page(int APage) const { return m_aPages[size_t(APage)]; }
    bool Created(int APage) const { return Page(APage).m_pPage != nullptr; }
    // The current sub-page's interface, or null.
    IFacilityTab* CurrTab() const { return m_nCurrPageN >= 0 ? Page(m_nCurrPageN).m_iTab : nullptr; }
    const TFacTabs& Pages() const { return m_aPages; }

    // Shows sub-page AP (-1: none), creating it first; the window's quick-search panel and status-bar
    // count follow when the tab is current. Selecting the shown page again changes nothing.
    void SelectPage(int AP);
    // Forgets the sub-pages (the widget deletes their frames).
    void Clear();

    // Passed to every created sub-page, in page order.
    void ForEachTab(const std::function<void(IFacilityTab&)>& AProc) const;
    void OnTabClose(bool ASave, bool AAuto) const;
    void OnAppSettingsChange() const;
    void OnDbChange() const;
    // The facility's update: a name change renames the tab; the flags go to every created sub-page.
    void FacilityChanged(TFacUFlags AUpdates) const;
    // A reader's card to every created sub-page that takes cards, hidden ones too; whether one took it.
    bool InsertCard(const TCardNum& ACard) const;

    // Passed to the current sub-page; false without one.
    bool MyActionExecute(TMyActionKind AType) const;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) const;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) const;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) const;
    // The current sub-page's; with none the status-bar count is cleared.
    void UpdateMainStatusBar() const;

    // Selects the item's page, expands the item's parents in a tree, then asks the page for its row;
    // false when the page has no such table or no row for the item.
    bool Goto(const TFacItemRef& AItem);
    static int ItemPage(const TFacItemRef& AItem);

    // The page a facility opens on: the common one of the settings, or the facility's own. A value
    // outside the page numbers reads as the first page (-1, none, only from the settings).
    static int RememberedPage(const TAppSettings& ASettings, const TFacility& AFac);
    // A page the user chose: kept in the settings (common) or in the facility.
    static void RememberPage(TAppSettings& ASettings, TFacility& AFac, int APage);
    // ATextWidth: the widest page name in the list's font.
    static TFacPageListGeometry PageListGeometry(bool ACollapsed, bool ABigIcons, int ATextWidth)
    {
        return ::PageListGeometry(ACollapsed, ABigIcons, ATextWidth);
    }

private:
    bool TabFocused() const;

    IPageHost& m_rHost;
    QWidget* m_pPage;
    TFacTabs m_aPages{};
    int m_nCurrPageN = -1;
};
