#pragma once

// What the pages with a page list beside their sub-pages (controller and facility tabs) share: the
// list's measures, the frame of a sub-page not built yet, redrawing held off while the shown sub-page
// changes, and the page itself with its list, the list's menu and the area its sub-pages show in.
// Main thread only.

#include "main_window/uDocPage.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCardTaker.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <tuple>

class QGridLayout;
class QListView;
class QMenu;
class QStandardItemModel;
class TAppSettings;
class TPageListDelegate;
struct TAppSettingsFields;

// The page list's measures: its client width, its row height, and whether it shows the page names
// as hints (only while it shows icons alone).
struct TPageListGeometry
{
    int m_nWidth = 0;
    int m_nItemHeight = 0;
    bool m_fHints = false;
};

// ATextWidth: the widest page name as drawn. Collapsed the list is 20 pixels wide, else the text
// and 28; big icons make rows of 32 pixels (else 16) and the list 16 pixels wider.
TPageListGeometry PageListGeometry(bool ACollapsed, bool ABigIcons, int ATextWidth);

// A frame that says "The page "<name>" is not available in this version." (its label is named
// "labNotAvailable"); the caller takes it.
QWidget* MakeNotAvailableFrame(const QString& APageName);

// Redrawing of a widget off while it lives (also when an exception leaves), then the widget redrawn.
class TRedrawOff
{
public:
    explicit TRedrawOff(QWidget* AWidget);
    ~TRedrawOff();
    TRedrawOff(const TRedrawOff&) = delete;
    TRedrawOff& operator=(const TRedrawOff&) = delete;

private:
    QWidget* m_pWidget;
    bool m_fWas;
};

// The settings a page list follows: collapsed (pictures alone, the names as hints) and big icons.
struct TPageListSettings
{
    bool TAppSettingsFields::*m_pCollapsed;
    bool TAppSettingsFields::*m_pBigIcons;
    void (TAppSettings::*m_pSetCollapsed)(bool);
    void (TAppSettings::*m_pSetBigIcons)(bool);
};

// A document page with a narrow page list on the left (names with pictures, or pictures alone with the
// names as hints; pages out of step in bold with a mark) and the area of its sub-pages beside it. A
// double click on the list and its menu ("Collapse"/"Expand", "Big icons") change the page list's
// settings; the page follows them when the window passes the settings' change on.
class TPageListPage : public TDocPage
{
    Q_OBJECT
public:
    QListView* lbPages = nullptr;
    QMenu* menuPages = nullptr;
    QAction* miPagesCollapse = nullptr;
    QAction* miPagesExpand = nullptr;
    QAction* miPagesBigIcons = nullptr;
    // The page list's hint as the mouse last left it (shown only while the list is collapsed).
    bool PageListHints() const { return m_fHints; }
    int PageListHoverItem() const { return m_nPLLbIdx; }

    // The shown sub-page's number, -1 for none.
    virtual int CurrPageN() const = 0;
    // The sub-page number a frame shows, -1 for another widget.
    static int FramePageN(const QWidget* AFrame);
    // Whether the tab is current and AFrame is its shown sub-page.
    bool IsFocusPage(const QWidget* AFrame) const;

protected:
    // AImages: the pictures of the list's rows, as the window has them for this type of tab.
    TPageListPage(IPageHost& AHost, QWidget* AParent, TDocTabType AImages, const TPageListSettings& ASettings);

    // The user chose row ARow of the list (not while control events are locked).
    virtual void PageListRowChosen(int ARow) = 0;

    // Places a sub-page's frame hidden in the sub-page area, with the page's font and a name of its own.
    void PlaceSubPage(QWidget* AFrame, int APage);
    // Shows a frame on top, or hides it.
    static void ShowSubPage(QWidget* AFrame, bool AShow);
    // The list's rows anew: one per name, out of step where the page's bit in AInStep is clear.
    void SetPageNames(const QStringList& ANames, uint32_t AInStep = ~0u);
    // The out-of-step marks anew (the list grows to fit bold names unless collapsed).
    void SetPagesInStep(uint32_t AInStep);
    // Makes the row current without choosing it; a row outside the list clears the selection.
    void SetCurrentRow(int ARow);
    // The list's width and rows after the settings; AMeasureText measures the names anew.
    void UpdatePageListWidth(bool AMeasureText);
    // The window's font for the page, passed to the sub-pages; the list widened to fit.
    void UpdateFonts();
    // The settings' change as far as the list and the fonts are concerned.
    void PageListSettingsChanged();
    bool PageListCollapsed() const;

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void UpdatePagesMenu();
    void PageListMouseMove(const QPoint& APos);
    bool PageListBigIcons() const;

    const TPageListSettings m_oSettings;
    const TDocTabType m_nImages;
    QStandardItemModel* m_pPageModel = nullptr;
    TPageListDelegate* m_pDelegate = nullptr;
    QWidget* m_pPageArea = nullptr;
    QGridLayout* m_pPageGrid = nullptr;
    int m_nPLLbIdx = -1;
    int m_nPLTextWidth = 0;
    bool m_fHints = false;
};

// A page-list page whose sub-pages are the set TSet (a TSubPageSet), made by the makers registered for
// their page numbers; TOwner, the page's own class, is what a maker gets. The page owns the frames and
// passes the window's calls for the current sub-page on to it.
template <class TOwner, class TSet> class TSubPagesPage : public TPageListPage
{
public:
    // Makes the frame of one sub-page (its parent is set by the page).
    using TSubPageMaker = std::function<QWidget*(TOwner& AOwner)>;
    static void SetSubPageMaker(int APage, TSubPageMaker AMaker)
    {
        if (TSet::ValidPage(APage))
            Makers()[size_t(APage)] = std::move(AMaker);
    }
    static bool HasSubPageMaker(int APage) { return TSet::ValidPage(APage) && Makers()[size_t(APage)]; }

    const TSet& Pages() const { return m_oPages; }
    int CurrPageN() const override { return m_oPages.CurrPageN(); }
    // Shows sub-page AP (-1: none) and makes it the list's current row.
    void SelectPage(int AP)
    {
        TRedrawOff redraw(this);
        m_oPages.SelectPage(AP);
        SetCurrentRow(m_oPages.CurrPageN());
    }

    // IDocTab: the current sub-page's.
    bool MyActionExecute(TMyActionKind AType) override { return m_oPages.MyActionExecute(AType); }
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override
    {
        return m_oPages.MyActionUpdate(AType, AAction);
    }
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override { return m_oPages.UpdateMyToolMenu(AType, AMenu); }
    // The current sub-page's, then the owner's last-key edit.
    void UpdateMainToolBar() override
    {
        if (auto* pTab = m_oPages.CurrTab())
            pTab->UpdateMainToolBar();
        static_cast<TOwner*>(this)->UpdateMainToolBarLastKey();
    }
    void UpdateMainStatusBar() override { m_oPages.UpdateMainStatusBar(); }
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override
    {
        return m_oPages.TryGetMainVarValue(AVar, VValue);
    }

protected:
    TSubPagesPage(IPageHost& AHost, QWidget* AParent, TDocTabType AImages, const TPageListSettings& ASettings)
        : TPageListPage(AHost, AParent, AImages, ASettings), m_oPages(AHost, this)
    {
        m_oPages.OnShowPage = [this](int AP, bool AShow) { ShowSubPage(m_oPages.Page(AP).m_pPage, AShow); };
    }
    ~TSubPagesPage() override
    {
        TLockCtrlEvents lock;
        const typename TSet::TPages pages = m_oPages.Pages();
        m_oPages.Clear();
        for (const auto& page : pages)
            delete page.m_pPage;
    }

    // The frame of sub-page AP from its maker (a frame that says the page is not available without one,
    // named after APageName), placed hidden in the sub-page area, with the interfaces it offers.
    typename TSet::TPageData MakeSubPage(int AP, const QString& APageName)
    {
        const TSubPageMaker& fnMaker = Makers()[size_t(AP)];
        QWidget* pFrame = fnMaker ? fnMaker(static_cast<TOwner&>(*this)) : MakeNotAvailableFrame(APageName);
        PlaceSubPage(pFrame, AP);
        typename TSet::TPageData data;
        data.m_pPage = pFrame;
        data.m_iTab = dynamic_cast<typename TSet::TTabIntf*>(pFrame);
        data.m_iCards = dynamic_cast<ICardTaker*>(pFrame);
        return data;
    }

    TSet m_oPages;

private:
    static std::array<TSubPageMaker, std::tuple_size_v<typename TSet::TPages>>& Makers()
    {
        static std::array<TSubPageMaker, std::tuple_size_v<typename TSet::TPages>> s_aMakers;
        return s_aMakers;
    }
};
