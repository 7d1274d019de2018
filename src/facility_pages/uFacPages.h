#pragma once

// The sub-pages of one facility tab without their widgets (what every tab with a page list shares is in
// TSubPageSet), what the facility's changes pass on to them, the jumps to an item and the remembered
// page. Main thread only.

#include "facility_pages/uFacilityTab.h"

#include "main_window/uSubPageSet.h"

class TAppSettings;
class TFacility;

class TFacPages : public TSubPageSet<IFacilityTab, TFacTabData, kFacPageCount>
{
public:
    using TSubPageSet::TSubPageSet;

    // Passed to every created sub-page, in page order.
    void OnTabClose(bool ASave, bool AAuto) const;
    void OnAppSettingsChange() const;
    void OnDbChange() const;
    // The facility's update: a name change renames the tab; the flags go to every created sub-page.
    void FacilityChanged(TFacUFlags AUpdates) const;

    // Selects the item's page, expands the item's parents in a tree, then asks the page for its row;
    // false when the page has no such table or no row for the item.
    bool Goto(const TFacItemRef& AItem);
    static int ItemPage(const TFacItemRef& AItem);

    // The page a facility opens on: the common one of the settings, or the facility's own. A value
    // outside the page numbers reads as the first page (-1, none, only from the settings).
    static int RememberedPage(const TAppSettings& ASettings, const TFacility& AFac);
    // A page the user chose: kept in the settings (common) or in the facility.
    static void RememberPage(TAppSettings& ASettings, TFacility& AFac, int APage);
};
