#pragma once

// The main window's side of the automatic update check: the window as the check's host, and the check.

#include "app/uAppUpdateCheck.h"

class TfmMain;

class TMainUpdates : public IAppUpdateCheckHost
{
public:
    explicit TMainUpdates(TfmMain& AWnd);
    TAppUpdateCheck& Check() { return m_oCheck; }

    THWnd UpdaterHandle() const override;
    void StartCheckTimer(int AIntervalMs) override;
    void StopCheckTimer() override;
    bool IsModalOpen() const override;
    bool IsTrayIconVisible() const override;
    void ShowCheckUpdatesDlg() override;
    void ShowUpdaterTrayMsg(const QString& AHint) override;
    void AddAppMsg(TLogMsgType AType, const QString& ASource, const QString& AText) override;

private:
    TfmMain& m_oWnd;
    TAppUpdateCheck m_oCheck; // last: released before the rest goes
};
