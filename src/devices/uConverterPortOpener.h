#pragma once

#include "devices/uDevPort.h"
#include "foundation/uAppTypes.h"
#include "foundation/uReturnCodes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TEvent;

// An asynchronous open or close of a port on behalf of a converter thread. Its status is E_PENDING
// until the work ends; the event given when it was started is signalled then. After a successful
// open m_oPort holds the open port, which the caller takes out before it removes the command.
class TPortOpenCmd
{
public:
    virtual ~TPortOpenCmd() = default;

    bool Pending() const { return m_nStatus.load() == E_PENDING; }

    std::atomic<HRESULT> m_nStatus{E_PENDING};
    std::unique_ptr<TDevPort> m_oPort;
};

// What opens and closes ports for converter threads (the device search in the running program).
// Any thread may call; the commands returned belong to the opener until RemoveAsyncCmd.
// ClosePortAsync takes the port off the caller's events before it returns: the caller may free them
// while the close still runs.
class IDevPortOpener
{
public:
    virtual ~IDevPortOpener() = default;
    virtual TPortOpenCmd* OpenPortAsync(TPortType APortType, const QString& APortName, uint32_t AProxyAuthKey,
                                        TEvent* hEvent) = 0;
    virtual TPortOpenCmd* ClosePortAsync(TPortType APortType, const QString& APortName, std::unique_ptr<TDevPort> APort,
                                         TEvent* hEvent) = 0;
    // The caller is done with the command and must not use it afterwards.
    virtual void RemoveAsyncCmd(TPortOpenCmd* ACmd) = 0;

protected:
    // For ClosePortAsync, on the caller's thread: S_OK, or the failure of detaching the events.
    static HRESULT ReleaseCallerEvents(TDevPort* APort) noexcept;
};

// Opens serial and TCP ports at once, on the calling thread: a TDevComPort for ptComPort, a
// TDevTcpPort (Telnet framing) for the network port types. A TCP connection is waited for up to
// ConnectTimeout ms (then 0x80040229); a port held by another program ends with 0x80040202. An
// open has ended when the call returns, and hEvent has been signalled. A serial port is closed at
// once; a TCP port, whose close waits for the peer, on a short-lived thread of its own that signals
// hEvent unless the command was removed first. Proxy channels are not opened here.
class TDirectPortOpener : public IDevPortOpener
{
public:
    TPortOpenCmd* OpenPortAsync(TPortType APortType, const QString& APortName, uint32_t AProxyAuthKey,
                                TEvent* hEvent) override;
    TPortOpenCmd* ClosePortAsync(TPortType APortType, const QString& APortName, std::unique_ptr<TDevPort> APort,
                                 TEvent* hEvent) override;
    void RemoveAsyncCmd(TPortOpenCmd* ACmd) override;

    std::atomic<uint32_t> ConnectTimeout{5000};
    // Telnet framing on TCP ports (off for peers that speak raw TCP).
    std::atomic<bool> UseNvt{true};
};

// The opener of the program: the direct one unless another has been installed (the device search
// installs itself). The object passed in must outlive every converter thread.
IDevPortOpener& DevPortOpener();
void SetDevPortOpener(IDevPortOpener* AOpener);
