/*
 * Runs a controller's tab: makes its sub-pages on demand, passes the tab's events on to them, and
 * holds the card dump while the tab is open. Init must come first, because it sets the controller
 * record and creates the device work that OnTabOpen and OnTabClose use without a test. OnTabOpen
 * subscribes to the record's changes and opens the dump. OnTabClose breaks the commands, lets the
 * sub-pages close, gives up the handle and then saves and closes the dump.
 */
#include "controller_pages/ControllerPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uQuickSearchPanel.h"

TfmControllerPg::TfmControllerPg(IPageHost& AHost, QWidget* AParent)
    : TSubPagesPage(AHost, AParent, TDocTabType::DocTabController,
                    {&TAppSettings::m_fCtrPLCollapsed, &TAppSettings::m_fCtrPLBigIcons,
                     &TAppSettings::SetCtrPLCollapsed, &TAppSettings::SetCtrPLBigIcons})
{
    m_oPages.OnCreatePage = [this](int AP) { return MakeSubPage(AP, CtrPageName(AP)); };
}

TfmControllerPg::~TfmControllerPg()
{
    // The commands are broken (their handlers may still reach the sub-pages) before the pages go.
    m_oWork.reset();
    // A page that was initialised but whose tab was not opened has no handler to take back, hence
    // the flag.
    if (m_fNotifyAdded && m_pCtrI != nullptr)
        m_pCtrI->RemoveNotifyHandler(this);
}

// ---- IDocTab ----

void TfmControllerPg::Init(TDocTabParam AParam)
{
    // F1 is the window's: it finds this topic, or that of the sub-page holding the focus.
    SetHelpContext(this, HelpContext::hcControllerPage);
    // The record must be in place before CreateWork, which hands this pointer to the device work.
    m_pCtrI = std::get<TCtrInfo*>(AParam);
    CreateWork();
    UpdateFonts();
}

QString TfmControllerPg::GetTabName()
{
    return m_pCtrI != nullptr ? m_pCtrI->GetDisplayName() : QString();
}

QString TfmControllerPg::GetMsgSource() const
{
    return m_pCtrI != nullptr ? m_pCtrI->GetDisplayName() : QString();
}

bool TfmControllerPg::GetModifiedFlag()
{
    return m_pCardsDump != nullptr && m_pCardsDump->m_fModified;
}

bool TfmControllerPg::GetStatusInfo(TDocStatusInfo& VInfo)
{
    // m_oWork is null until Init, so it is tested before the calls through it.
    if (!m_oWork || !m_oWork->CtrEnabled() || m_pCtrI == nullptr || !m_pCtrI->EventMonitor())
        return false;
    VInfo.pStatus = tr("Event Monitoring");
    return true;
}

void TfmControllerPg::Save()
{
    // Sub-pages go first: TfmCtrControllerPg, for one, moves its edits into the controller record
    // here, so the dump and the document are saved after them.
    m_oPages.ForEachTab([](ICtrDocTab& ATab) { ATab.Save(); });
    if (m_pCardsDump != nullptr && m_pCardsDump->m_fModified)
        m_pCtrI->SaveCardsDump();
    if (g_pDbDoc != nullptr)
        g_pDbDoc->Save();
}

void TfmControllerPg::OnTabOpen(bool)
{
    m_oWork->AttachIfOpened();
    m_pCtrI->InitCurrentEventLog();
    m_pCtrI->AddNotifyHandler<&TfmControllerPg::CtrInfoChange>(this);
    m_fNotifyAdded = true;
    m_pCardsDump = m_pCtrI->OpenCardsDump();
    // The event monitor and the event log follow the controller's events from the start.
    m_oPages.PreparePage(int(TCtrPageN::cpMonitor));
    m_oPages.PreparePage(int(TCtrPageN::cpEventLog));
    // The sync mask is worked out before the list, because UpdatePageList passes m_nDocSync along
    // with the names.
    UpdateDocSync();
    UpdatePageList();
    SelectPage(TCtrPages::RememberedPage(*g_pAppSettings, *m_pCtrI));
}

void TfmControllerPg::OnTabClose(bool ASave, bool AAuto)
{
    // A failure here is shown and not passed on, so the handle is still released and the dump
    // still closed below.
    try {
        m_oWork->BreakAllCmds();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
    if (!AAuto)
        m_pCtrI->SetRestoreConnectFlag(false);
    m_oPages.ForEachTab([&](ICtrDocTab& ATab) { ATab.OnPageClose(ASave, AAuto); });
    if (m_oWork->ReleaseHandle())
        g_pApp->AddAppMsg(
            TLogMsgType::lmInfo, GetMsgSource(),
            Format(tr("Controller closed (%s)"), {CtrIdToDisplayName(m_pCtrI->Id(), m_pCtrI->m_nBankSize)}));
    if (m_pCardsDump != nullptr) {
        if (ASave && m_pCardsDump->m_fModified)
            m_pCtrI->SaveCardsDump();
        // Cleared before the close, so GetModifiedFlag and Save can't reach the dump through it
        // afterwards.
        m_pCardsDump = nullptr;
        m_pCtrI->CloseCardsDump(true);
    }
}

void TfmControllerPg::OnAppSettingsChange()
{
    PageListSettingsChanged();
    m_oPages.ForEachTab([](ICtrDocTab& ATab) { ATab.OnAppSettingsChange(); });
}

void TfmControllerPg::OnDbChange()
{
    m_oPages.ForEachTab([](ICtrDocTab& ATab) { ATab.OnDbChange(); });
}

// ---- sub-pages ----

void TfmControllerPg::NotifyAllPages(TCtrPgNotifMsg AMsg) const
{
    m_oPages.ForEachTab([AMsg](ICtrDocTab& ATab) { ATab.OnPgNotify(AMsg); });
}

void TfmControllerPg::PmTrayBalloonClick()
{
    const TCtrDocTabData& rMonitor = m_oPages.Page(int(TCtrPageN::cpMonitor));
    // The cast gives null both when the page has not been made and when it is not a monitor page.
    if (auto* pMonitor = dynamic_cast<ICtrMonitorPage*>(rMonitor.m_pPage))
        pMonitor->TrayMsgClick();
}

// ---- page list ----

void TfmControllerPg::UpdatePageList()
{
    QStringList aNames;
    for (int i = 0; i < TCtrPages::PageCount(*m_pCtrI); ++i)
        aNames << CtrPageName(i);
    SetPageNames(aNames, m_nDocSync);
}

void TfmControllerPg::UpdateDocSync()
{
    const uint32_t nSync = TCtrPages::DocSync(*m_pCtrI);
    if (nSync == m_nDocSync)
        return;
    m_nDocSync = nSync;
    SetPagesInStep(m_nDocSync);
}

void TfmControllerPg::PageListRowChosen(int ARow)
{
    SelectPage(ARow);
    TCtrPages::RememberPage(*g_pAppSettings, *m_pCtrI, ARow);
}
