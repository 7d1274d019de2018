#pragma once

// A table sub-page of a facility tab: the shared table page (TTableSubPage) offering the facility tab's
// sub-page interface, with the facility tab as its owner. Main thread only.

#include "facility_pages/uFacilityTab.h"
#include "main_window/uTableSubPage.h"

class TfmFacilityPg;

class TFacTablePage : public TTableSubPage, public IFacilityTab
{
    Q_OBJECT
public:
    TFacTablePage(TfmFacilityPg& AOwner, const TTableKind& AKind);

    // IFacilityTab: the shared parts.
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnDbChange() override {}
    void UpdateMainToolBar() override { BindMainSearchPanel(); }
    void UpdateMainStatusBar() override { ShowStatusBarCount(); }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override { return false; }

    TfmFacilityPg& Owner() const { return m_rFacOwner; }

private:
    TfmFacilityPg& m_rFacOwner;
};
