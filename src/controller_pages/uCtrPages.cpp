#include "controller_pages/uCtrPages.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "ui_kit/uCardTaker.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QCoreApplication>

namespace {

bool ValidPage(int APage)
{
    return APage >= 0 && APage < kCtrPageCount;
}

constexpr uint8_t kAllLockTimesSync = 7;
constexpr uint8_t kAllZonesSync = 127;
constexpr uint8_t kBothModeZonesSync = 3;

} // namespace

QString CtrPageName(int APage)
{
    static const char* const c_aNames[kCtrPageCount] = {
        QT_TRANSLATE_NOOP("TfmControllerPg", "Information"),    QT_TRANSLATE_NOOP("TfmControllerPg", "Controller"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "Lock"),           QT_TRANSLATE_NOOP("TfmControllerPg", "Schedule"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "Keys"),           QT_TRANSLATE_NOOP("TfmControllerPg", "Events"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "Events monitor"), QT_TRANSLATE_NOOP("TfmControllerPg", "Events log"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "ElectroControl")};
    return ValidPage(APage) ? QCoreApplication::translate("TfmControllerPg", c_aNames[APage]) : QString();
}

bool TCtrPages::TabFocused() const
{
    return m_rHost.IsPageFocused(m_pPage);
}

void TCtrPages::PreparePage(int AP)
{
    if (!ValidPage(AP) || Created(AP))
        return;
    m_aPages[size_t(AP)] = OnCreatePage(AP);
    if (ICtrDocTab* pTab = m_aPages[size_t(AP)].m_iTab)
        pTab->Init();
}

void TCtrPages::SelectPage(int AP)
{
    if (AP == m_nCurrPageN || (AP != -1 && !ValidPage(AP)))
        return;
    if (AP != -1)
        PreparePage(AP);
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
        if (ICtrDocTab* pTab = CurrTab(); pTab != nullptr && m_rHost.MainSearchPanel() != nullptr)
            pTab->UpdateMainToolBar();
        if (m_rHost.StatusBarActive())
            UpdateMainStatusBar();
    }
}

void TCtrPages::Clear()
{
    m_aPages = {};
    m_nCurrPageN = -1;
}

void TCtrPages::ForEachTab(const std::function<void(ICtrDocTab&)>& AProc) const
{
    for (const TCtrDocTabData& page : m_aPages)
        if (page.m_iTab != nullptr)
            AProc(*page.m_iTab);
}

bool TCtrPages::InsertCard(const TCardNum& ACard) const
{
    bool fTaken = false;
    for (const TCtrDocTabData& page : m_aPages)
        if (page.m_iCards != nullptr && page.m_iCards->PmInsertCard(ACard))
            fTaken = true;
    return fTaken;
}

bool TCtrPages::MyActionExecute(TMyActionKind AType) const
{
    return CurrTab() != nullptr && CurrTab()->MyActionExecute(AType);
}

bool TCtrPages::MyActionUpdate(TMyActionKind AType, QAction* AAction) const
{
    return CurrTab() != nullptr && CurrTab()->MyActionUpdate(AType, AAction);
}

bool TCtrPages::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) const
{
    return CurrTab() != nullptr && CurrTab()->UpdateMyToolMenu(AType, AMenu);
}

bool TCtrPages::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) const
{
    return CurrTab() != nullptr && CurrTab()->TryGetMainVarValue(AVar, VValue);
}

void TCtrPages::UpdateMainStatusBar() const
{
    if (ICtrDocTab* pTab = CurrTab())
        pTab->UpdateMainStatusBar();
    else if (m_nCurrPageN == -1)
        m_rHost.SetStatusBarItemCount(0, -1);
}

int TCtrPages::PageCount(const TCtrInfo& ACtrI)
{
    return ACtrI.HasFlag(TCtrFlag::ctrfElectro) ? kCtrPageCount : kCtrPageCount - 1;
}

int TCtrPages::RememberedPage(const TAppSettings& ASettings, const TCtrInfo& ACtrI)
{
    const int nPage = ASettings.m_fCommonCtrCP ? ASettings.m_nCtrCurrPage : ACtrI.m_nCurrPageN;
    return nPage >= 0 && nPage < PageCount(ACtrI) ? nPage : 0;
}

void TCtrPages::RememberPage(TAppSettings& ASettings, TCtrInfo& ACtrI, int APage)
{
    if (!ValidPage(APage))
        return;
    if (ASettings.m_fCommonCtrCP)
        ASettings.SetCurrCtrPage(APage);
    else
        ACtrI.SetCurrPageN(uint8_t(APage));
}

uint32_t TCtrPages::DocSync(const TCtrInfo& ACtrI)
{
    uint32_t n = 255;
    auto setBit = [&n](TCtrPageN APage, bool AInStep) {
        const uint32_t nBit = 1u << int(APage);
        n = AInStep ? n | nBit : n & ~nBit;
    };
    bool fLock = true;
    for (int d = 0; d < ACtrI.LockIOCount(); ++d)
        fLock = fLock && ACtrI.m_aIOs[size_t(d)] && ACtrI.m_aIOs[size_t(d)]->m_nLTimeSync == kAllLockTimesSync;
    setBit(TCtrPageN::cpLock, fLock);
    bool fSchedule = !ACtrI.ModesSupport() || ACtrI.m_nModeTzSync == kBothModeZonesSync;
    for (int d = 0; d < ACtrI.ScheduleIOCount(); ++d)
        fSchedule = fSchedule && ACtrI.m_aIOs[size_t(d)] && ACtrI.m_aIOs[size_t(d)]->m_nTzSync == kAllZonesSync;
    setBit(TCtrPageN::cpSchedule, fSchedule);
    setBit(TCtrPageN::cpKeys, ACtrI.m_fCardsSync);
    setBit(TCtrPageN::cpElectro, !ACtrI.HasFlag(TCtrFlag::ctrfElectro) || ACtrI.m_fEcSync);
    return n;
}
