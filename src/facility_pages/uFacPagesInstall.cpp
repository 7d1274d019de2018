// The facility tab's page with its sub-pages, each registered for its page number, and the facilities
// dialog of the window's "Facilities...".

#include "facility_pages/uFacAreasPg.h"
#include "facility_pages/uFacArsPg.h"
#include "facility_pages/uFacDepartmentsPg.h"
#include "facility_pages/uFacEmployeesPg.h"
#include "facility_pages/uFacInfoPg.h"
#include "facility_pages/uFacKeysPg.h"
#include "facility_pages/uFacilitiesDlg.h"
#include "facility_pages/uFacilityPg.h"
#include "main_window/uPageHost.h"
#include "main_window/uPageMakers.h"

// Connects the facility pages and the facilities dialog to the main window by storing functions
// that make them; no page or dialog is built here. The tab's page goes by its document tab type.
// The sub-page makers are set on the page class, not on one object, so they have to be in place
// before a facility tab asks for its sub-pages.
void InstallFacilityPages()
{
    // Makes a new page at each call, so two facility tabs do not share one.
    SetPageMaker(TDocTabType::DocTabFacility, [](IPageHost& AHost) { return new TfmFacilityPg(AHost); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpInfo),
                                   [](TfmFacilityPg& AOwner) { return new TfmFacInfoPg(AOwner); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpDepartments),
                                   [](TfmFacilityPg& AOwner) { return new TfmFacDepartmentsPg(AOwner); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpEmployees),
                                   [](TfmFacilityPg& AOwner) { return new TfmFacEmployeesPg(AOwner); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpKeys),
                                   [](TfmFacilityPg& AOwner) { return new TfmFacKeysPg(AOwner); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpAreas),
                                   [](TfmFacilityPg& AOwner) { return new TfmFacAreasPg(AOwner); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpAccessRights),
                                   [](TfmFacilityPg& AOwner) { return new TfmFacAccessRightsPg(AOwner); });
    // The dialog's parent is asked of the host when the dialog opens, not at registration.
    SetFacilitiesDlg([](IPageHost& AHost) { ShowFacilitiesDlg(AHost.DialogParent(nullptr), AHost); });
}
