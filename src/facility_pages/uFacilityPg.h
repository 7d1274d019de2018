#pragma once

// The page of a facility tab: a narrow page list on the left (names with pictures, or pictures alone
// with the names as hints) and the selected sub-page beside it. The sub-pages are made on first
// selection by the maker registered for their page number; a page number without one gets an empty
// frame that says so. The logic lives in TFacPages; this widget keeps the view. Main thread only.

#include "facility_pages/uFacPages.h"
#include "main_window/uDocPage.h"
#include "main_window/uFacPageLink.h"
#include "ui_kit/uCardTaker.h"

class QGridLayout;
class QListView;
class QMenu;
class QStandardItemModel;
class TFacPageListDelegate;
class TSimpleNotifier;
class TToolEdit;

class TfmFacilityPg : public TDocPage, public IFacPageLink, public ICardTaker
{
    Q_OBJECT
public:
    // Makes the frame of one sub-page for a facility page (its parent is set by the page).
    using TSubPageMaker = std::function<QWidget*(TfmFacilityPg& AOwner)>;
    static void SetSubPageMaker(int APage, TSubPageMaker AMaker);
    static bool HasSubPageMaker(int APage);

    explicit TfmFacilityPg(IPageHost& AHost = DetachedPageHost(), QWidget* AParent = nullptr);
    ~TfmFacilityPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    // IFacPageLink
    TFacility* LinkFacility() const override { return m_pFacility; }
    bool GotoArea(TArea* AArea) override { return m_oPages.Goto(AArea); }
    bool GotoEmployee(TEmployee* AEmployee) override { return m_oPages.Goto(AEmployee); }
    bool GotoKey(TFacKey* AKey) override { return m_oPages.Goto(AKey); }

    // ICardTaker: the card goes to every created sub-page.
    bool PmInsertCard(const TCardNum& ACard) override { return m_oPages.InsertCard(ACard); }

    // ---- services of the sub-pages ----
    TFacility* Facility() const { return m_pFacility; }
    void SelectPage(int AP);
    bool GotoDepartment(TDepartment* ADep) { return m_oPages.Goto(ADep); }
    bool GotoAccessRight(TAccessRight* ARight) { return m_oPages.Goto(ARight); }
    // Whether the tab is current and AFrame is its shown sub-page.
    bool IsFocusPage(const QWidget* AFrame) const;
    // A facility has no last controller key: the last-key edit of a tool bar shows nothing.
    static void UpdateLastKeyEdit(TToolEdit* AEdit);
    IPageHost& PageHost() const { return Host(); }

    const TFacPages& Pages() const { return m_oPages; }
    int CurrPageN() const { return m_oPages.CurrPageN(); }
    // The sub-page number a frame shows, -1 for another widget.
    static int FramePageN(const QWidget* AFrame);

    QListView* lbPages = nullptr;
    QMenu* menuPages = nullptr;
    QAction* miPagesCollapse = nullptr;
    QAction* miPagesExpand = nullptr;
    QAction* miPagesBigIcons = nullptr;
    // The page list's hint as the mouse last left it (shown only while the list is collapsed).
    bool PageListHints() const { return m_fHints; }
    int PageListHoverItem() const { return m_nPLLbIdx; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    TFacTabData PreparePage(int AP);
    void ShowSubPage(int AP, bool AShow);
    void UpdatePageList();
    void UpdatePageListWidth(bool AMeasureText);
    void UpdateFonts();
    void UpdateMainToolBarLastKey();
    void FacilityChange(TSimpleNotifier* ASender);
    void PageListCurrentChanged(int ARow);
    void PageListMouseMove(const QPoint& APos);
    void UpdatePagesMenu();

    TFacility* m_pFacility = nullptr;
    TFacPages m_oPages;
    QStandardItemModel* m_pPageModel = nullptr;
    TFacPageListDelegate* m_pDelegate = nullptr;
    QWidget* m_pPageArea = nullptr;
    QGridLayout* m_pPageGrid = nullptr;
    int m_nPLLbIdx = -1;
    int m_nPLTextWidth = 0;
    bool m_fHints = false;
    bool m_fNotifyAdded = false;
};

// The facility tab's page with the sub-pages built so far, and the facilities dialog, for the main
// window (from the program block; tests install them or doubles).
void InstallFacilityPages();
