#pragma once

// A listening TCP port of the device search for network converters that connect in, and the
// clients it accepted. Each client is kept per remote address: the search thread asks it who it is,
// and once it has answered, its connection is offered as a port of type ptClient named "%d@%d"
// (serial number, listening port). A converter thread borrows that connection and gives it back.
//
// Threads: all of it runs on the search thread. The client list and the clients' ports and status
// change under the owner's lock, since the main thread reads them.

#include "devices/uDevSearchThread.h"
#include "foundation/uException.h"
#include "platform/uEvent.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class EDevListenerError : public Exception
{
public:
    explicit EDevListenerError(HRESULT AError);

    HRESULT m_nError;
};

class TCvtListener
{
public:
    enum class TCvtListenerFlag : uint8_t
    {
        clfMark, // not in the current listen port list; to be removed
        clfOpen, // created by the last update
        clfUPnp  // a UPnP port mapping was added for this port
    };
    using TCvtListenerFlags = TSet<TCvtListenerFlag, 8>;

    TCvtListener(TDevSearchThread* AOwner, uint16_t ATcpPort);
    // Frees the clients and their connections, closes the socket and removes the mapping, silently.
    ~TCvtListener();
    TCvtListener(const TCvtListener&) = delete;
    TCvtListener& operator=(const TCvtListener&) = delete;

    // Opens the socket (and the mapping when the setting asks for it); whether it is open.
    bool TryOpen();
    // Closes the socket and removes the mapping; the clients and their connections stay.
    void Close();
    bool IsOpened() const { return m_hSocket >= 0; }
    // Brings the mapping in line with the setting; false when the router refused.
    bool UpdatePortForward();
    // Handles what the socket reported: accepts connections; raises EDevListenerError on a socket
    // error, after which the owner closes the listener.
    void ProcessEvents();
    // Serves a client on every pass: false when it is to be removed (its identification timed out).
    bool ProcessClient(TDevScanPort* AClient);
    // Serves a client's port events: false when the client is to be removed.
    bool ProcessClientPortEvents(TDevScanPort* AClient);

    // The first identified client with that serial number, and the client of a remote address.
    TDevScanPort* FindClientBySn(int32_t ASn) const;
    TDevScanPort* FindClientByIP(const QString& AAddr) const;
    // The remote address a client is kept under.
    QString ClientKey(const TDevScanPort* AClient) const;

    TDevSearchThread* FOwner;
    const uint16_t m_nTcpPort;
    uint32_t m_nOpenTick = 0;
    int m_hSocket = -1;
    // Keyed by the remote IPv4 address (without the remote port); under the owner's lock.
    std::map<QString, std::unique_ptr<TDevScanPort>> m_oClients;
    TCvtListenerFlags m_nFlags;
    HRESULT m_nStatus = E_PENDING;
    int32_t m_nOpenTries = 0;
    // The log tag: "L" and the port number.
    QString m_sName;

private:
    void ProcessAccept();
    // Adopts an accepted socket as a client's connection (VSocket becomes -1 once the port owns
    // it) and asks the converter who it is.
    void StartIdent(TDevScanPort* AClient, std::unique_ptr<TDevPort>& VPort, int& VSocket);
    // Ends a client's identification with AStatus (when still pending); a failure closes its port.
    void StopClientIdent(TDevScanPort* AClient, HRESULT AStatus);
    // Raises EDevListenerError for a socket error other than 0.
    void CheckSockError(int AError);
    bool AddUPnPMapping();
    bool IsLoggable(TLogLevel ALevel) const;
    void AddLog(TLogMsgType AMsgType, const QString& AMsgText) const;

    TEventSelection m_oSel;
};
