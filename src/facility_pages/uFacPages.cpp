/*
 * Passes a facility's events on to its created sub-pages and turns an item reference into a page
 * and a row on it. The kind of item picks the page, which is selected before it is asked for the
 * row. The page a tab opens on is kept in the settings or in the facility, and one settings flag
 * decides this for both reading and writing.
 */
#include "facility_pages/uFacPages.h"

#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

QString FacPageName(int APage)
{
    // The names stand in page order and are only marked for translation here; the lookup happens
    // at each call.
    static const char* const c_aNames[kFacPageCount] = {
        QT_TRANSLATE_NOOP("TfmFacilityPg", "Information"), QT_TRANSLATE_NOOP("TfmFacilityPg", "Departments"),
        QT_TRANSLATE_NOOP("TfmFacilityPg", "Employees"),   QT_TRANSLATE_NOOP("TfmFacilityPg", "Keys"),
        QT_TRANSLATE_NOOP("TfmFacilityPg", "Areas"),       QT_TRANSLATE_NOOP("TfmFacilityPg", "Access rights")};
    return TFacPages::ValidPage(APage) ? QCoreApplication::translate("TfmFacilityPg", c_aNames[APage]) : QString();
}

void TFacPages::OnTabClose(bool ASave, bool AAuto) const
{
    ForEachTab([&](IFacilityTab& ATab) { ATab.OnTabClose(ASave, AAuto); });
}

void TFacPages::OnAppSettingsChange() const
{
    ForEachTab([](IFacilityTab& ATab) { ATab.OnAppSettingsChange(); });
}

void TFacPages::OnDbChange() const
{
    ForEachTab([](IFacilityTab& ATab) { ATab.OnDbChange(); });
}

void TFacPages::FacilityChanged(TFacUFlags AUpdates) const
{
    if (AUpdates.Contains(TFacUFlag::facufName))
        Host().PageTabChanged(TabPage(), true, false, false);
    ForEachTab([&](IFacilityTab& ATab) { ATab.FacUpdate(AUpdates); });
}

int TFacPages::ItemPage(const TFacItemRef& AItem)
{
    // The variant's alternatives are in the order of their pages after the information page.
    return int(AItem.index()) + 1;
}

bool TFacPages::Goto(const TFacItemRef& AItem)
{
    // The variant always holds some pointer type, so the pointer inside is tested, before
    // ExpandParents is called on it.
    const bool fNull = std::visit([](auto* AObj) { return AObj == nullptr; }, AItem);
    if (fNull)
        return false;
    // Parents are expanded before the row is looked up, so that a node under a collapsed parent
    // can be found in the table.
    SelectPage(ItemPage(AItem));
    if (auto* const* ppDep = std::get_if<TDepartment*>(&AItem))
        (*ppDep)->ExpandParents();
    else if (auto* const* ppArea = std::get_if<TArea*>(&AItem))
        (*ppArea)->ExpandParents();
    else if (auto* const* ppRight = std::get_if<TAccessRight*>(&AItem))
        (*ppRight)->ExpandParents();
    IFacItemPage* pItems = Page(ItemPage(AItem)).m_iItems;
    return pItems != nullptr && pItems->SelectItemRow(AItem);
}

int TFacPages::RememberedPage(const TAppSettings& ASettings, const TFacility& AFac)
{
    // A common page of -1 is returned as it is, while the facility's own value can only give a
    // valid page or 0.
    if (ASettings.m_fCommonFacCP)
        return ASettings.m_nFacCurrPage == -1 || ValidPage(ASettings.m_nFacCurrPage) ? ASettings.m_nFacCurrPage : 0;
    return ValidPage(AFac.m_nCurrPageN) ? AFac.m_nCurrPageN : 0;
}

void TFacPages::RememberPage(TAppSettings& ASettings, TFacility& AFac, int APage)
{
    // This check also protects the narrowing below: -1 would become 255 as uint8_t.
    if (!ValidPage(APage))
        return;
    if (ASettings.m_fCommonFacCP)
        ASettings.SetCurrFacPage(APage);
    else
        AFac.SetCurrPageN(uint8_t(APage));
}
