#pragma once

// The page of a facility tab: a narrow page list on the left (names with pictures, or pictures alone
// with the names as hints) and the selected sub-page beside it. The sub-pages are made on first
// selection by the maker registered for their page number; a page number without one gets an empty
// frame that says so. The logic lives in TFacPages; this widget keeps the view. Main thread only.

#include "facility_pages/uFacPages.h"
#include "main_window/uFacPageLink.h"
#include "main_window/uPageListFrame.h"
#include "ui_kit/uCardTaker.h"

class TSimpleNotifier;
class TToolEdit;

class TfmFacilityPg : public TSubPagesPage<TfmFacilityPg, TFacPages>, public IFacPageLink, public ICardTaker
{
    Q_OBJECT
public:
    explicit TfmFacilityPg(IPageHost& AHost = DetachedPageHost(), QWidget* AParent = nullptr);
    ~TfmFacilityPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;

    // IFacPageLink
    TFacility* LinkFacility() const override { return m_pFacility; }
    bool GotoArea(TArea* AArea) override { return m_oPages.Goto(AArea); }
    bool GotoEmployee(TEmployee* AEmployee) override { return m_oPages.Goto(AEmployee); }
    bool GotoKey(TFacKey* AKey) override { return m_oPages.Goto(AKey); }

    // ICardTaker: the card goes to every created sub-page.
    bool PmInsertCard(const TCardNum& ACard) override { return m_oPages.InsertCard(ACard); }

    // ---- services of the sub-pages ----
    TFacility* Facility() const { return m_pFacility; }
    bool GotoDepartment(TDepartment* ADep) { return m_oPages.Goto(ADep); }
    bool GotoAccessRight(TAccessRight* ARight) { return m_oPages.Goto(ARight); }
    // A facility has no last controller key: the last-key edit of a tool bar shows nothing.
    static void UpdateLastKeyEdit(TToolEdit* AEdit);
    // The window's last-key edit, while the tab is current.
    void UpdateMainToolBarLastKey();
    IPageHost& PageHost() const { return Host(); }

protected:
    void PageListRowChosen(int ARow) override;

private:
    TFacTabData PreparePage(int AP);
    void UpdatePageList();
    void FacilityChange(TSimpleNotifier* ASender);

    TFacility* m_pFacility = nullptr;
    bool m_fNotifyAdded = false;
};

// The facility tab's page with the sub-pages built so far, and the facilities dialog, for the main
// window (from the program block; tests install them or doubles).
void InstallFacilityPages();
