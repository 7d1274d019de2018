/*
 * Connects one facility with the sub-pages of its tab. Init supplies the facility and must come
 * before OnTabOpen, which subscribes to its changes and selects the remembered sub-page. After
 * that, settings, database and facility changes are passed on to m_oPages, which calls back
 * PreparePage when a sub-page has to be made.
 */
#include "facility_pages/uFacilityPg.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uQuickSearchPanel.h"

TfmFacilityPg::TfmFacilityPg(IPageHost& AHost, QWidget* AParent)
    : TSubPagesPage(AHost, AParent, TDocTabType::DocTabFacility,
                    {&TAppSettings::m_fFacPLCollapsed, &TAppSettings::m_fFacPLBigIcons,
                     &TAppSettings::SetFacPLCollapsed, &TAppSettings::SetFacPLBigIcons})
{
    m_oPages.OnCreatePage = [this](int AP) { return PreparePage(AP); };
}

// Unsubscribes only if OnTabOpen subscribed; otherwise the facility would go on notifying a
// destroyed page.
TfmFacilityPg::~TfmFacilityPg()
{
    if (m_fNotifyAdded && m_pFacility != nullptr)
        m_pFacility->RemoveNotifyHandler(this);
}

// ---- IDocTab ----

void TfmFacilityPg::Init(TDocTabParam AParam)
{
    setProperty("helpContext", HelpContext::hcFacilityPage);
    m_pFacility = std::get<TFacility*>(AParam);
    UpdateFonts();
}

QString TfmFacilityPg::GetTabName()
{
    return m_pFacility != nullptr ? m_pFacility->m_sName : QString();
}

void TfmFacilityPg::OnTabOpen(bool)
{
    m_pFacility->AddNotifyHandler<&TfmFacilityPg::FacilityChange>(this);
    m_fNotifyAdded = true;
    UpdatePageList();
    SelectPage(TFacPages::RememberedPage(*g_pAppSettings, *m_pFacility));
}

void TfmFacilityPg::OnTabClose(bool ASave, bool AAuto)
{
    m_oPages.OnTabClose(ASave, AAuto);
}

void TfmFacilityPg::OnAppSettingsChange()
{
    PageListSettingsChanged();
    m_oPages.OnAppSettingsChange();
}

void TfmFacilityPg::OnDbChange()
{
    m_oPages.OnDbChange();
}

// ---- sub-pages ----

TFacTabData TfmFacilityPg::PreparePage(int AP)
{
    TFacTabData data = MakeSubPage(AP, FacPageName(AP));
    // Null when the frame does not offer the interface, as with an empty frame.
    data.m_iItems = dynamic_cast<IFacItemPage*>(data.m_pPage);
    return data;
}

void TfmFacilityPg::UpdateLastKeyEdit(TToolEdit* AEdit)
{
    if (AEdit != nullptr)
        AEdit->setText(QString());
}

void TfmFacilityPg::UpdateMainToolBarLastKey()
{
    // Leaves the window's edit alone while another page has the focus.
    if (!IsPageFocused())
        return;
    if (TLastKeyPanel* pPanel = Host().MainLastKeyPanel())
        UpdateLastKeyEdit(pPanel->Edit());
}

void TfmFacilityPg::FacilityChange(TSimpleNotifier*)
{
    m_oPages.FacilityChanged(m_pFacility->m_nU);
}

// ---- page list ----

void TfmFacilityPg::UpdatePageList()
{
    QStringList aNames;
    for (int i = 0; i < kFacPageCount; ++i)
        aNames << FacPageName(i);
    SetPageNames(aNames);
}

void TfmFacilityPg::PageListRowChosen(int ARow)
{
    SelectPage(ARow);
    // Only a choice made in the list is remembered here; the selection in OnTabOpen merely reads
    // the remembered page.
    TFacPages::RememberPage(*g_pAppSettings, *m_pFacility, ARow);
}
