#pragma once

#include <QString>

#include <cstdint>

struct sockaddr;

// Port mapping on the router through UPnP (miniupnpc, loaded when first needed; without it both
// operations report false). Each call discovers the router anew and may take a few seconds, so call
// it where a delay does not matter. Every failure is reported as false; nothing is raised.
class TUPnP_PortMapTable
{
public:
    TUPnP_PortMapTable() = delete;

    // Maps extPort of the router to intPort of ip with the protocol in upper case ("TCP", "UDP")
    // and the description; true when the router accepted it. An inactive mapping is not sent (the
    // protocol has no disabled mappings) and gives false.
    static bool Add(bool active, uint32_t extPort, uint32_t intPort, const QString& ip, const QString& proto,
                    const QString& desc);
    // Removes the mapping of extPort and the protocol; true when the router reports success.
    static bool Remove(uint32_t extPort, const QString& proto);

    // The router's root description URL to use instead of discovery; empty (the default) discovers.
    static void SetRootDescUrl(const QString& AUrl);
};

// The connected peer's address ("192.168.1.5:25001") of a socket; raises EOSError on failure.
QString GetSocketPeerAddr(int ASocket);
// An IPv4 address as dotted text followed by ":" and the port when the port is not 0; an IPv6
// address in the same way as "[addr]:port" or "addr". Raises EOSError for another family or a
// length too small for the family.
QString SockAddrToStr(const sockaddr* AAddr, int ALen);
// The address without the port.
QString SockAddrToIpStr(const sockaddr* AAddr, int ALen);

// Splits a URL, decoding escape sequences; the outs given as null are skipped. AExtra is the query
// with its "?" and the fragment with its "#"; APort is the explicit port, else the scheme's default
// (http 80, https 443, ftp 21, else 0). A URL without a scheme or that cannot be parsed, or a wanted
// part longer than its limit (scheme 31, host 255, user and password 127, path 2047, extra 1023
// characters), raises EOSError.
void CrackUrl(const QString& AUrl, QString* AScheme = nullptr, QString* AHost = nullptr, QString* AUser = nullptr,
              QString* APassword = nullptr, QString* APath = nullptr, QString* AExtra = nullptr,
              uint16_t* APort = nullptr);

// The first IPv4 address of this computer's host name in dotted form; empty when the name or the
// lookup fails. The argument is kept for callers written for socket libraries that need starting.
QString GetLocalIpAddr(int AVersion = 0);
