#pragma once

// The sub-pages of a tab with a page list (controller and facility tabs) without their widgets: which
// exist and which is shown, their creation on first selection, and what the window's calls and the
// readers' cards pass on to them. The widget supplies the frames (OnCreatePage) and shows or hides them
// (OnShowPage). TTab is the sub-page interface; TData the record kept per sub-page (its frame
// m_pPage, its interfaces m_iTab and m_iCards, null where it offers none). Main thread only.

#include "main_window/uPageHost.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;
struct TCardNum;

template <class TTab, class TData, int kCount> class TSubPageSet
{
public:
    using TPages = std::array<TData, kCount>;
    using TTabIntf = TTab;
    using TPageData = TData;

    // AHost: the window; APage: the tab's page as the window knows it (its tab's frame).
    TSubPageSet(IPageHost& AHost, QWidget* APage) : m_rHost(AHost), m_pPage(APage) {}

    // Makes the frame of a sub-page and places it (hidden); the record of what it offers.
    std::function<TData(int APage)> OnCreatePage;
    // Shows (on top) or hides a created sub-page.
    std::function<void(int APage, bool AShow)> OnShowPage;

    static bool ValidPage(int APage) { return APage >= 0 && APage < kCount; }

    int CurrPageN() const { return m_nCurrPageN; }
    const TData& Page(int APage) const { return m_aPages[size_t(APage)]; }
    bool Created(int APage) const { return Page(APage).m_pPage != nullptr; }
    // The current sub-page's interface, or null.
    TTab* CurrTab() const { return m_nCurrPageN >= 0 ? Page(m_nCurrPageN).m_iTab : nullptr; }
    const TPages& Pages() const { return m_aPages; }

    // Creates the sub-page when it does not exist yet (and calls its Init).
    void PreparePage(int AP)
    {
        if (!ValidPage(AP) || Created(AP))
            return;
        m_aPages[size_t(AP)] = OnCreatePage(AP);
        if (TTab* pTab = m_aPages[size_t(AP)].m_iTab)
            pTab->Init();
    }

    // Shows sub-page AP (-1: none), creating it first; the window's quick-search panel and status-bar
    // count follow when the tab is current. Selecting the shown page again changes nothing.
    void SelectPage(int AP)
    {
        if (AP == m_nCurrPageN || (AP != -1 && !ValidPage(AP)))
            return;
        if (AP != -1)
            PreparePage(AP);
        const bool fFocused = TabFocused();
        if (m_nCurrPageN != -1) {
            OnShowPage(m_nCurrPageN, false);
            if (fFocused) {
                if (TQuickSearchPanel* pSearch = m_rHost.MainSearchPanel())
                    pSearch->Reset();
                if (m_rHost.StatusBarActive())
                    m_rHost.SetStatusBarItemCount(0, -1);
            }
        }
        if (AP != -1)
            OnShowPage(AP, true);
        m_nCurrPageN = AP;
        if (fFocused) {
            if (TTab* pTab = CurrTab(); pTab != nullptr && m_rHost.MainSearchPanel() != nullptr)
                pTab->UpdateMainToolBar();
            if (m_rHost.StatusBarActive())
                UpdateMainStatusBar();
        }
    }

    // Forgets the sub-pages (the widget deletes their frames).
    void Clear()
    {
        m_aPages = {};
        m_nCurrPageN = -1;
    }

    // Passed to every created sub-page that has the interface, in page order.
    void ForEachTab(const std::function<void(TTab&)>& AProc) const
    {
        for (const TData& page : m_aPages)
            if (page.m_iTab != nullptr)
                AProc(*page.m_iTab);
    }

    // A reader's card to every created sub-page that takes cards, hidden ones too; whether one took it.
    bool InsertCard(const TCardNum& ACard) const
    {
        bool fTaken = false;
        for (const TData& page : m_aPages)
            if (page.m_iCards != nullptr && page.m_iCards->PmInsertCard(ACard))
                fTaken = true;
        return fTaken;
    }

    // Passed to the current sub-page; false without one.
    bool MyActionExecute(TMyActionKind AType) const
    {
        return CurrTab() != nullptr && CurrTab()->MyActionExecute(AType);
    }
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) const
    {
        return CurrTab() != nullptr && CurrTab()->MyActionUpdate(AType, AAction);
    }
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) const
    {
        return CurrTab() != nullptr && CurrTab()->UpdateMyToolMenu(AType, AMenu);
    }
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) const
    {
        return CurrTab() != nullptr && CurrTab()->TryGetMainVarValue(AVar, VValue);
    }

    // The current sub-page's; when no sub-page shown has the interface the status-bar count is cleared.
    void UpdateMainStatusBar() const
    {
        if (TTab* pTab = CurrTab())
            pTab->UpdateMainStatusBar();
        else
            m_rHost.SetStatusBarItemCount(0, -1);
    }

protected:
    IPageHost& Host() const { return m_rHost; }
    QWidget* TabPage() const { return m_pPage; }

private:
    bool TabFocused() const { return m_rHost.IsPageFocused(m_pPage); }

    IPageHost& m_rHost;
    QWidget* m_pPage;
    TPages m_aPages{};
    int m_nCurrPageN = -1;
};
