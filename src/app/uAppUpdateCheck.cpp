/*
 * Drives one update check through three events: Start arms the timer, OnTimer registers with the
 * updater and asks for a check, and OnNotify takes the result. What has to survive the run, such
 * as the check date, the found version, the period and the reminder date, is written to the
 * settings, which are then marked as modified. A non-null m_pUpdater means registered, and
 * m_fUpdChecking means that a check started here is still unanswered. Release ends the
 * registration unless the user was just told of a version.
 */
#include "app/uAppUpdateCheck.h"

#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"

#include <algorithm>

uint32_t ShrinkUpdatePeriod(uint32_t APeriod)
{
    // 30 days become 30 - 10 = 20; 300 would become 200 and is cut to 183.
    return std::min(APeriod - APeriod / 3, kMaxUpdatePeriod);
}

uint32_t GrowUpdatePeriod(uint32_t APeriod)
{
    // Added in 64 bits so that a huge stored period cannot wrap round to a small one. 30 days
    // become 40, 150 would become 200 and is cut to 183, and 1 is raised to 7.
    const uint64_t nGrown = uint64_t(APeriod) + APeriod / 3;
    return static_cast<uint32_t>(std::clamp<uint64_t>(nGrown, kMinUpdatePeriod, kMaxUpdatePeriod));
}

TAppUpdateCheck::TAppUpdateCheck(IAppUpdateCheckHost& AHost, TAppSettings& ASettings, uint32_t ARunningVersion)
    : m_oHost(AHost), m_oSettings(ASettings), m_nRunningVersion(ARunningVersion)
{
}

TAppUpdateCheck::~TAppUpdateCheck()
{
    Release();
}

void TAppUpdateCheck::Start()
{
    // A build that names no update address has nothing to check.
    if (!m_oSettings.m_fUpdAutoCheck || !AppUpdateAddressKnown(m_oSettings.m_fUpdBeta))
        return;
    // A zero date means that no check has been recorded yet. With a period of 7, six whole days
    // are too few and seven are enough.
    if (m_oSettings.m_dtUpdCheckDate == 0 ||
        WholeDaysBetween(Now(), m_oSettings.m_dtUpdCheckDate) >= int64_t(m_oSettings.m_nUpdAutoPeriod))
        m_oHost.StartCheckTimer(10000);
}

void TAppUpdateCheck::Release()
{
    if (!m_pUpdater)
        return;
    // The members are cleared before the updater is told, so a repeated call, such as the
    // destructor's after the window's own, returns at once. The host must still be usable if the
    // destructor is what releases.
    m_pUpdater = nullptr;
    m_fUpdChecking = false;
    ReleaseAppUpdater(m_oHost.UpdaterHandle());
}

bool TAppUpdateCheck::IsReminderDue() const
{
    const uint32_t nNew = m_oSettings.m_nUpdNewVersion;
    // The stored version outlives an update, so it is compared with the running one; once that has
    // caught up, the reminder stops.
    return nNew != 0 && nNew != m_oSettings.m_nUpdIgnoreVersion && CompareVersions(nNew, m_nRunningVersion) > 0 &&
           WholeDaysBetween(Now(), m_oSettings.m_dtUpdRemindDate) >= 1;
}

void TAppUpdateCheck::TellUser(bool AOfferDialog)
{
    // Stamped before the dialog is shown, because the dialog is modal and the next reminder counts
    // from now, not from its closing.
    m_oSettings.m_dtUpdRemindDate = Now();
    m_oSettings.SetModifiedFlag(true);
    m_oHost.AddAppMsg(TLogMsgType::lmInfo, kUpdateMsgSource, kNewVersionText);
    // While another modal window is open the tray balloon stands in for the dialog; with no tray
    // icon either, the program message is all the user gets.
    if (AOfferDialog && !m_oHost.IsModalOpen())
        m_oHost.ShowCheckUpdatesDlg();
    else if (m_oHost.IsTrayIconVisible())
        m_oHost.ShowUpdaterTrayMsg(kNewVersionText);
}

void TAppUpdateCheck::OnTimer()
{
    m_oHost.StopCheckTimer();
    if (!m_pUpdater)
        m_pUpdater = GetAppUpdater(m_oHost.UpdaterHandle());
    // The flag in the result means that a check has already finished in this run, so no second
    // request is sent.
    if (!m_pUpdater->GetResult(nullptr).Contains(TAppUpdaterFlag::aufCheckUpdates)) {
        m_pUpdater->StartGet({TAppUpdaterFlag::aufCheckUpdates});
        m_fUpdChecking = true;
    } else if (IsReminderDue()) {
        // A check of this run (the dialog's) came first: only a reminder.
        TellUser(false);
    }
}

void TAppUpdateCheck::OnNotify()
{
    // Notifications also arrive for work not started here; only the end of this object's own check
    // passes.
    if (!m_pUpdater || !m_fUpdChecking || m_pUpdater->PendingCmds().Contains(TAppUpdaterFlag::aufCheckUpdates))
        return;
    m_fUpdChecking = false;
    TAppUpdateInfo oFound;
    const bool fFound = m_pUpdater->GetResult(&oFound).Contains(TAppUpdaterFlag::aufCheckUpdates);
    // Recorded for a failed check too, so the next attempt waits for the period again.
    m_oSettings.m_dtUpdCheckDate = Now();
    m_oSettings.SetModifiedFlag(true);
    bool fTell = false;
    // The comparison is with the last version found, not the running one. A version that is
    // ignored or not newer still shortens the period the first time it appears, but the user is
    // not told; the same version found again lengthens it.
    if (fFound && oFound.m_nVersion != m_oSettings.m_nUpdNewVersion) {
        m_oSettings.m_nUpdNewVersion = oFound.m_nVersion;
        m_oSettings.m_nUpdAutoPeriod = ShrinkUpdatePeriod(m_oSettings.m_nUpdAutoPeriod);
        fTell = CompareVersions(oFound.m_nVersion, m_nRunningVersion) > 0 &&
                oFound.m_nVersion != m_oSettings.m_nUpdIgnoreVersion;
    } else {
        if (!fFound) {
            QString sError;
            m_pUpdater->GetErrors(&sError, nullptr, nullptr);
            if (!sError.isEmpty())
                m_oHost.AddAppMsg(TLogMsgType::lmError, kUpdateMsgSource, sError);
        }
        m_oSettings.m_nUpdAutoPeriod = GrowUpdatePeriod(m_oSettings.m_nUpdAutoPeriod);
    }
    if (fTell || IsReminderDue()) {
        TellUser(true); // stays registered for the dialog
        return;
    }
    Release();
}
