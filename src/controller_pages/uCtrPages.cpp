/*
 * Names the sub-pages of a controller tab, decides how many the list shows, keeps the chosen page
 * and tells which pages match the controller. RememberPage writes to the place RememberedPage
 * reads, settings or record, depending on the common-page setting. No state is held here; it all
 * comes from the arguments.
 */
#include "controller_pages/uCtrPages.h"

#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrInfo.h"

#include <QCoreApplication>

namespace {

constexpr uint8_t kAllLockTimesSync = 7;
constexpr uint8_t kAllZonesSync = 127;
constexpr uint8_t kBothModeZonesSync = 3;

} // namespace

QString CtrPageName(int APage)
{
    // Indexed by page number, so the order must follow the page numbers. The texts are only marked
    // here and translated at each call, which lets a change of language take effect.
    static const char* const c_aNames[kCtrPageCount] = {
        QT_TRANSLATE_NOOP("TfmControllerPg", "Information"),    QT_TRANSLATE_NOOP("TfmControllerPg", "Controller"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "Lock"),           QT_TRANSLATE_NOOP("TfmControllerPg", "Schedule"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "Keys"),           QT_TRANSLATE_NOOP("TfmControllerPg", "Events"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "Events monitor"), QT_TRANSLATE_NOOP("TfmControllerPg", "Events log"),
        QT_TRANSLATE_NOOP("TfmControllerPg", "ElectroControl")};
    return TCtrPages::ValidPage(APage) ? QCoreApplication::translate("TfmControllerPg", c_aNames[APage]) : QString();
}

int TCtrPages::PageCount(const TCtrInfo& ACtrI)
{
    return ACtrI.HasFlag(TCtrFlag::ctrfElectro) ? kCtrPageCount : kCtrPageCount - 1;
}

int TCtrPages::RememberedPage(const TAppSettings& ASettings, const TCtrInfo& ACtrI)
{
    const int nPage = ASettings.m_fCommonCtrCP ? ASettings.m_nCtrCurrPage : ACtrI.m_nCurrPageN;
    // The stored number may come from another controller through the common setting. Page 8 of
    // nine is refused without power control, since PageCount is then 8, and the first page opens.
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
    // Bits 0 to 7 start as in step, so pages without sync data carry no mark.
    uint32_t n = 255;
    auto setBit = [&n](TCtrPageN APage, bool AInStep) {
        const uint32_t nBit = 1u << int(APage);
        n = AInStep ? n | nBit : n & ~nBit;
    };
    bool fLock = true;
    // A door whose record is absent counts as out of step.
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
