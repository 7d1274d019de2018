#include "facility_pages/uFacPages.h"

#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QCoreApplication>

namespace {

bool ValidPage(int APage)
{
    return APage >= 0 && APage < kFacPageCount;
}

} // namespace

QString FacPageName(int APage)
{
    static const char* const c_aNames[kFacPageCount] = {
        QT_TRANSLATE_NOOP("TfmFacilityPg", "Information"), QT_TRANSLATE_NOOP("TfmFacilityPg", "Departments"),
        QT_TRANSLATE_NOOP("TfmFacilityPg", "Employees"),   QT_TRANSLATE_NOOP("TfmFacilityPg", "Keys"),
        QT_TRANSLATE_NOOP("TfmFacilityPg", "Areas"),       QT_TRANSLATE_NOOP("TfmFacilityPg", "Access rights")};
    return ValidPage(APage) ? QCoreApplication::translate("TfmFacilityPg", c_aNames[APage]) : QString();
}

bool TFacPages::TabFocused() const
{
    return m_rHost.IsPageFocused(m_pPage);
}

void TFacPages::SelectPage(int AP)
{
    if (AP == m_nCurrPageN || (AP != -1 && !ValidPage(AP)))
        return;
    if (AP != -1 && !Created(AP)) {
        m_aPages[size_t(AP)] = OnCreatePage(AP);
        if (IFacilityTab* pTab = m_aPages[size_t(AP)].m_iTab)
            pTab->Init();
    }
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
        if (IFacilityTab* pTab = CurrTab(); pTab != nullptr && m_rHost.MainSearchPanel() != nullptr)
            pTab->UpdateMainToolBar();
        if (m_rHost.StatusBarActive())
            UpdateMainStatusBar();
    }
}

void TFacPages::Clear()
{
    m_aPages = {};
    m_nCurrPageN = -1;
}

void TFacPages::ForEachTab(const std::function<void(IFacilityTab&)>& AProc) const
{
    for (const TFacTabData& page : m_aPages)
        if (page.m_iTab != nullptr)
            AProc(*page.m_iTab);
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
        m_rHost.PageTabChanged(m_pPage, true, false, false);
    ForEachTab([&](IFacilityTab& ATab) { ATab.FacUpdate(AUpdates); });
}

bool TFacPages::InsertCard(const TCardNum& ACard) const
{
    bool fTaken = false;
    for (const TFacTabData& page : m_aPages)
        if (page.m_iCards != nullptr && page.m_iCards->PmInsertCard(ACard))
            fTaken = true;
    return fTaken;
}

bool TFacPages::MyActionExecute(TMyActionKind AType) const
{
    return CurrTab() != nullptr && CurrTab()->MyActionExecute(AType);
}

bool TFacPages::MyActionUpdate(TMyActionKind AType, QAction* AAction) const
{
    return CurrTab() != nullptr && CurrTab()->MyActionUpdate(AType, AAction);
}

bool TFacPages::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) const
{
    return CurrTab() != nullptr && CurrTab()->UpdateMyToolMenu(AType, AMenu);
}

bool TFacPages::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) const
{
    return CurrTab() != nullptr && CurrTab()->TryGetMainVarValue(AVar, VValue);
}

void TFacPages::UpdateMainStatusBar() const
{
    if (IFacilityTab* pTab = CurrTab())
        pTab->UpdateMainStatusBar();
    else
        m_rHost.SetStatusBarItemCount(0, -1);
}

int TFacPages::ItemPage(const TFacItemRef& AItem)
{
    // The variant's alternatives are in the order of their pages after the information page.
    return int(AItem.index()) + 1;
}

bool TFacPages::Goto(const TFacItemRef& AItem)
{
    const bool fNull = std::visit([](auto* AObj) { return AObj == nullptr; }, AItem);
    if (fNull)
        return false;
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
    if (ASettings.m_fCommonFacCP)
        return ASettings.m_nFacCurrPage == -1 || ValidPage(ASettings.m_nFacCurrPage) ? ASettings.m_nFacCurrPage : 0;
    return ValidPage(AFac.m_nCurrPageN) ? AFac.m_nCurrPageN : 0;
}

void TFacPages::RememberPage(TAppSettings& ASettings, TFacility& AFac, int APage)
{
    if (!ValidPage(APage))
        return;
    if (ASettings.m_fCommonFacCP)
        ASettings.SetCurrFacPage(APage);
    else
        AFac.SetCurrPageN(uint8_t(APage));
}
