// The main window's tasks and facility tabs: opening them, the jumps into a facility page, the
// facility menus and the "Tasks", "Facility" and "Facilities..." actions. The pages come from the
// makers registered for their tab types; while none is registered these actions stay disabled.
#include "main_window/uMainWnd.h"

#include "foundation/uAppSettings.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uFacPageLink.h"
#include "main_window/uFacilityMenus.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainToolBars.h"
#include "main_window/uPageMakers.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QAction>
#include <QMenu>

// Opens the tasks tab and the facility tabs and leads other parts of the window to an object
// inside a facility page. The paths into a facility meet in OpenFacility(TFacility*), which
// remembers the facility in the settings and then selects its tab or adds one. The Goto methods go
// on from there through the IFacPageLink of the opened page. CreateFacilityTabs has to run before
// CreateMenus, which puts m_pFacilityMenu into the File menu.
bool TfmMain::ShowFacilitiesDlg()
{
    if (!FacilitiesDlg())
        return false;
    FacilitiesDlg()(PageHost());
    return true;
}

// Uses m_pActions and m_pToolBars at once, so both must have been created. The update functions
// read m_pDocTabs only when they are called.
void TfmMain::CreateFacilityTabs()
{
    using K = TMyActionKind;
    m_pActions->SetOwnAction(
        K::maTasks, [this](QAction*) { OpenTasks(); },
        [this](QAction* AAction) {
            // An open tasks tab keeps the action enabled even without a maker, since OpenTasks
            // then only has to select it.
            AAction->setEnabled(HasPageMaker(TDocTabType::DocTabTasks) ||
                                m_pDocTabs->FindTabByType(TDocTabType::DocTabTasks) >= 0);
        });
    m_pActions->SetOwnAction(
        K::maFacility, [this](QAction*) { OpenFacilityTab(); },
        [](QAction* AAction) { AAction->setEnabled(HasPageMaker(TDocTabType::DocTabFacility)); });

    m_pFacilitiesAct = new QAction(tr("Facilities..."), this);
    m_pFacilitiesAct->setObjectName(QStringLiteral("actFacilities"));
    m_pFacilitiesAct->setEnabled(static_cast<bool>(FacilitiesDlg()));
    connect(m_pFacilitiesAct, &QAction::triggered, this, [this] { ShowFacilitiesDlg(); });

    // One "Facilities..." action is handed to the menu builder and serves the main menu and the
    // tool button's menu alike, so enabling it once affects both.
    m_pFacMenus = std::make_unique<TFacilityMenus>(m_pFacilitiesAct);
    m_pFacMenus->OnOpenFacility = [this](int AFacIdx) { OpenFacility(AFacIdx); };
    m_pFacMenus->OnCanOpen = [] { return HasPageMaker(TDocTabType::DocTabFacility); };
    m_pFacilityMenu = new QMenu(tr("F&acility"), this);
    m_pFacilityMenu->setObjectName(QStringLiteral("miFacility"));
    m_pFacMenus->AddMenu(m_pFacilityMenu);
    auto* pToolMenu = new QMenu(this);
    pToolMenu->setObjectName(QStringLiteral("menuFacility"));
    m_pFacMenus->AddMenu(pToolMenu);
    m_pToolBars->SetMyToolMenu(TMyToolType::mtFacility, pToolMenu);
    // The dialog may be registered after this method has run, so the state set above is read again
    // whenever either menu is about to open.
    for (QMenu* pMenu : {m_pFacilityMenu, pToolMenu})
        connect(pMenu, &QMenu::aboutToShow, this,
                [this] { m_pFacilitiesAct->setEnabled(static_cast<bool>(FacilitiesDlg())); });
}

void TfmMain::FacListChanged()
{
    if (m_pFacMenus)
        m_pFacMenus->FacListChanged();
}

void TfmMain::OpenTasks()
{
    const int nIdx = m_pDocTabs->FindTabByType(TDocTabType::DocTabTasks);
    if (nIdx >= 0) {
        m_pDocTabs->SelectTab(nIdx);
        return;
    }
    m_pDocTabs->AddTab(TDocTabType::DocTabTasks, {}, false, true);
}

// Finds the tab by the facility's address; -1 stands for no tab, no tab host or a null facility.
int TfmMain::FindFacilityTab(const TFacility* AFac) const
{
    if (!m_pDocTabs || AFac == nullptr)
        return -1;
    return m_pDocTabs->FindTab([AFac](const TDocTabData& ATab) {
        const auto* pLink = ATab.m_nType == TDocTabType::DocTabFacility
                                ? dynamic_cast<const IFacPageLink*>(ATab.GetView())
                                : nullptr;
        return pLink != nullptr && pLink->LinkFacility() == AFac;
    });
}

int TfmMain::OpenFacility(TFacility* AFac)
{
    if (AFac == nullptr)
        return -1;
    // Stored before the tab is looked up, so choosing a facility whose tab is already open also
    // makes it the last one used.
    g_pAppSettings->SetLastFacId(AFac->m_nDbRecId);
    const int nIdx = FindFacilityTab(AFac);
    if (nIdx >= 0) {
        m_pDocTabs->SelectTab(nIdx);
        return nIdx;
    }
    return m_pDocTabs->AddTab(TDocTabType::DocTabFacility, AFac, false, true);
}

int TfmMain::OpenFacility(int AFacIdx)
{
    // A menu item outlives a facility deleted since it was built: its position may be gone.
    if (g_pDbDoc == nullptr || AFacIdx < 0 || AFacIdx >= static_cast<int>(g_pDbDoc->m_oFacs.size()))
        return -1;
    return OpenFacility(g_pDbDoc->m_oFacs[static_cast<size_t>(AFacIdx)].get());
}

// Chooses the last used facility, else the first in the database, else shows the facilities
// dialog.
void TfmMain::OpenFacilityTab()
{
    int nIdx = -1;
    if (g_pAppSettings->m_nLastFacId != 0) {
        nIdx = g_pDbDoc->FindFacilityById(g_pAppSettings->m_nLastFacId);
        // The remembered facility is gone, so its id is forgotten. With id 7 stored and no such
        // record, the id becomes 0, and position 0 is opened if the list has any facility.
        if (nIdx < 0)
            g_pAppSettings->SetLastFacId(0);
    }
    if (nIdx < 0 && !g_pDbDoc->m_oFacs.empty())
        nIdx = 0;
    if (nIdx < 0) {
        ShowFacilitiesDlg();
        return;
    }
    OpenFacility(nIdx);
}

// Opens or selects the tab first and then asks its view for the link. Null means that no tab was
// opened or that the page does not offer the interface.
IFacPageLink* TfmMain::OpenFacilityPage(TFacility* AFac)
{
    const int nIdx = OpenFacility(AFac);
    TDocTabData* pTab = nIdx >= 0 ? m_pDocTabs->GetTabData(nIdx) : nullptr;
    return pTab != nullptr ? dynamic_cast<IFacPageLink*>(pTab->GetView()) : nullptr;
}

// Brings the owning facility's tab to the front before the page looks for the area, so the tab may
// have changed even when the result is false.
bool TfmMain::GotoArea(TArea* AArea)
{
    IFacPageLink* pPage = AArea != nullptr ? OpenFacilityPage(AArea->m_pFacility) : nullptr;
    return pPage != nullptr && pPage->GotoArea(AArea);
}

bool TfmMain::GotoEmployee(TEmployee* AEmployee)
{
    IFacPageLink* pPage = AEmployee != nullptr ? OpenFacilityPage(AEmployee->m_pFacility) : nullptr;
    return pPage != nullptr && pPage->GotoEmployee(AEmployee);
}

bool TfmMain::GotoFacKey(TFacKey* AKey)
{
    IFacPageLink* pPage = AKey != nullptr ? OpenFacilityPage(AKey->m_pFacility) : nullptr;
    return pPage != nullptr && pPage->GotoKey(AKey);
}
