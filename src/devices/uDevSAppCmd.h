#pragma once

// An asynchronous command of the device search run as an application command: the list of
// converters behind a proxy, or the reboot of a network converter. Main thread only. The caller
// creates the command, sets what it needs (initiator, background mode, its own FOnCmdDone), calls
// exactly one starter and hands the command to the application object.

#include "foundation/uAppCmd.h"

#include <QString>

#include <cstdint>
#include <functional>

class TDevSearch;
class TDevSearchCmd;

class TDevSAppCmd : public TZAppCmd
{
public:
    using TAppCmdDoneEvent = std::function<void(TDevSAppCmd* ASender)>;

    // ADevSearch null: the program's device search.
    explicit TDevSAppCmd(TDevSearch* ADevSearch = nullptr);
    // A search command still attached is removed from the search without a completion.
    ~TDevSAppCmd() override;

    void UpdateStatus() override;
    // Removes the search command and completes at once with E_ABORT (or with the status the search
    // command already had); the search's own completion does not follow.
    void BreakCmd() override;

    // AProxyAddr: the proxy host with an optional ":" and TCP port. On success the completion handler
    // finds the serial numbers in m_oCvtCmd->m_oProxySn.
    void StartGetProxySn(const QString& AProxyAddr, uint32_t AProxyPassword);
    void StartRebootIP(const QString& AAddr, uint32_t AAuthKey);

    TAppCmdDoneEvent FOnCmdDone;
    // The search command while it runs (the search owns it); null after completion.
    TDevSearchCmd* m_oCvtCmd = nullptr;

protected:
    void CmdDone(TDevSearchCmd* ASender);
    // Reports the end once: status, the application object, then FOnCmdDone.
    void Complete(HRESULT AStatus);

private:
    TDevSearch* m_pDevSearch;
};
