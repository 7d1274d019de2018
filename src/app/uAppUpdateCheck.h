#pragma once

// The main window's automatic update check, as a plain class the window drives: at most once per
// run, ten seconds after start, when the configured number of days has passed since the last check.
// The period between checks shrinks by a third when a new version appears and grows by a third when
// none does, kept between 7 and 183 days. Main thread only.

#include "app/uAppUpdater.h"
#include "foundation/uAppTypes.h"

class TAppSettings;

// What the check needs of the window.
class IAppUpdateCheckHost
{
public:
    virtual ~IAppUpdateCheckHost() = default;
    // The window's handle, registered with the updater.
    virtual THWnd UpdaterHandle() const = 0;
    virtual void StartCheckTimer(int AIntervalMs) = 0;
    virtual void StopCheckTimer() = 0;
    virtual bool IsModalOpen() const = 0;
    virtual bool IsTrayIconVisible() const = 0;
    // The check-for-updates dialog, shown modally.
    virtual void ShowCheckUpdatesDlg() = 0;
    // The update balloon of the tray icon.
    virtual void ShowUpdaterTrayMsg(const QString& AHint) = 0;
    // A program message.
    virtual void AddAppMsg(TLogMsgType AType, const QString& ASource, const QString& AText) = 0;
};

constexpr uint32_t kMinUpdatePeriod = 7;   // days
constexpr uint32_t kMaxUpdatePeriod = 183; // days
// A period minus a third of it, at most kMaxUpdatePeriod.
uint32_t ShrinkUpdatePeriod(uint32_t APeriod);
// A period plus a third of it, kept between kMinUpdatePeriod and kMaxUpdatePeriod.
uint32_t GrowUpdatePeriod(uint32_t APeriod);

inline const QString kUpdateMsgSource = QStringLiteral("Check for Updates");
inline const QString kNewVersionText = QStringLiteral("A new version of Brelvane is available.");

class TAppUpdateCheck
{
public:
    // ARunningVersion: the running program's packed version.
    TAppUpdateCheck(IAppUpdateCheckHost& AHost, TAppSettings& ASettings, uint32_t ARunningVersion);
    // Unregisters from the updater.
    ~TAppUpdateCheck();
    TAppUpdateCheck(const TAppUpdateCheck&) = delete;
    TAppUpdateCheck& operator=(const TAppUpdateCheck&) = delete;

    // At the window's creation: starts the check timer (10 s) when automatic checks are on and due
    // and an update address is known.
    void Start();
    // The check timer fired.
    void OnTimer();
    // UMAppUpdateNotify reached the window.
    void OnNotify();
    // Unregisters from the updater (the window's destruction).
    void Release();

    bool IsRegistered() const { return m_pUpdater != nullptr; }
    bool IsChecking() const { return m_fUpdChecking; }

private:
    // A stored new version, newer than the running one and not ignored, of which the user was last
    // told at least a whole day ago.
    bool IsReminderDue() const;
    void TellUser(bool AOfferDialog);

    IAppUpdateCheckHost& m_oHost;
    TAppSettings& m_oSettings;
    uint32_t m_nRunningVersion;
    TAppUpdaterThread* m_pUpdater = nullptr;
    bool m_fUpdChecking = false;
};
