#pragma once

// The sub-pages of one controller tab without their widgets (what every tab with a page list shares is
// in TSubPageSet), the pages the list shows, the remembered page and the marks of pages out of step.
// Main thread only.

#include "controller_pages/uCtrDocTab.h"

#include "main_window/uSubPageSet.h"

class TAppSettings;
class TCtrInfo;

class TCtrPages : public TSubPageSet<ICtrDocTab, TCtrDocTabData, kCtrPageCount>
{
public:
    using TSubPageSet::TSubPageSet;

    // The pages the list shows: the power-control page only with power control.
    static int PageCount(const TCtrInfo& ACtrI);
    // The page a controller opens on: the common one of the settings, or the record's own; a page the
    // list does not show reads as the first.
    static int RememberedPage(const TAppSettings& ASettings, const TCtrInfo& ACtrI);
    // A page the user chose: kept in the settings (common) or in the record.
    static void RememberPage(TAppSettings& ASettings, TCtrInfo& ACtrI, int APage);
    // One bit per page: set when the page's data is in step with the controller.
    static uint32_t DocSync(const TCtrInfo& ACtrI);
};
