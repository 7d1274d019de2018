#pragma once

// One UDP socket of the device search's UDP search: bound to one adapter address for a broadcast,
// or to any address for the requests sent directly to known hosts. It selects its readable state
// on the thread's UDP event.

#include "foundation/uReturnCodes.h"
#include "platform/uEvent.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

struct TNetAdapter;

// Whether an IPv4 address (host byte order) lies in the subnet of an address of a working adapter
// that can broadcast (not a loopback one): the UDP broadcast reaches it, so it is not asked directly.
bool InLocalSubnet(uint32_t AAddr, const std::vector<TNetAdapter>& AAdapters);

class TUdpScanPort
{
public:
    TUdpScanPort();
    // Closes the socket.
    ~TUdpScanPort();
    TUdpScanPort(const TUdpScanPort&) = delete;
    TUdpScanPort& operator=(const TUdpScanPort&) = delete;

    // Binds a socket to AAddr (host byte order; 0: any) and port 0, with broadcasting allowed when
    // ABroadcast, and selects it on AEvent. Raises EOSError on failure.
    void Open(uint32_t AAddr, bool ABroadcast, TEvent* AEvent);
    void Close();
    bool IsOpened() const { return m_hPort >= 0; }
    // Sends one datagram; false when the system refused it (the error is in VError).
    bool SendTo(uint32_t AAddr, uint16_t APort, const QByteArray& AData, int& VError);
    // Takes one waiting datagram: false when none is waiting. A datagram longer than the buffer is
    // taken and reported empty. Raises EOSError when the socket reports an error.
    bool Receive(QByteArray& VData, uint32_t& VFrom);
    // Selects the socket on its event again after a wake-up.
    void ProcessEvents();

    // The address bound to and its netmask: answers to a broadcast come from that subnet.
    uint32_t m_nAddr = 0;
    uint32_t m_nMask = 0;
    HRESULT m_nStatus = E_PENDING;
    uint32_t m_nSendTick = 0;

private:
    int m_hPort = -1;
    TEventSelection m_oSel;
};
