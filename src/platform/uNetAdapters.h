#pragma once

// The computer's network adapters and their IPv4 addresses, for the UDP search of network
// converters: which addresses to broadcast from and which subnets count as local.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One IPv4 address of an adapter, with its netmask; both in host byte order.
struct TNetAdapterAddr
{
    uint32_t m_nAddr = 0;
    uint32_t m_nMask = 0;
};

struct TNetAdapter
{
    QString m_sName;
    bool m_fUp = false;
    bool m_fLoopback = false;
    bool m_fBroadcast = false;
    // In the order the system lists them.
    std::vector<TNetAdapterAddr> m_aAddrs;
};

// The adapters the system lists (getifaddrs), each with its IPv4 addresses, in the system's order.
// Raises std::system_error when the list cannot be read. Any thread may call it.
std::vector<TNetAdapter> GetNetAdapters();

// Replaces the system's list by AList's answer (tests: the adapters of a computer the test
// describes); an empty function restores the system's list.
void SetNetAdapterSource(std::function<std::vector<TNetAdapter>()> AList);

// Dotted text of an IPv4 address in host byte order, and back (false for anything else).
QString Ip4ToStr(uint32_t AAddr);
bool TryStrToIp4(const QString& AText, uint32_t& VAddr);
