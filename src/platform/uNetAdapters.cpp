/*
 * Lists the network adapters with their IPv4 addresses, from getifaddrs or from a replacement
 * source, and converts such addresses to and from text. Addresses are kept in host byte order, so
 * ntohl is applied where one enters.
 */
#include "platform/uNetAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <mutex>
#include <system_error>

namespace {

std::mutex g_oSourceLock;
std::function<std::vector<TNetAdapter>()> g_fnSource;

std::vector<TNetAdapter> SystemAdapters()
{
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot list the network adapters");
    std::vector<TNetAdapter> aList;
    for (ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        // getifaddrs gives an entry per address, so eth0 can come up several times; entries with
        // the same name are gathered into one adapter.
        const QString sName = QString::fromLocal8Bit(p->ifa_name);
        // This points into aList and is looked up afresh each round, because push_back may move
        // the elements.
        TNetAdapter* pAdapter = nullptr;
        for (TNetAdapter& a : aList)
            if (a.m_sName == sName)
                pAdapter = &a;
        if (pAdapter == nullptr) {
            aList.push_back(TNetAdapter{sName, (p->ifa_flags & IFF_UP) != 0 && (p->ifa_flags & IFF_RUNNING) != 0,
                                        (p->ifa_flags & IFF_LOOPBACK) != 0, (p->ifa_flags & IFF_BROADCAST) != 0, {}});
            pAdapter = &aList.back();
        }
        // An adapter without IPv4 stays in the list with no addresses.
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        TNetAdapterAddr r;
        r.m_nAddr = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
        if (p->ifa_netmask != nullptr)
            r.m_nMask = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr.s_addr);
        pAdapter->m_aAddrs.push_back(r);
    }
    freeifaddrs(pList);
    return aList;
}

} // namespace

std::vector<TNetAdapter> GetNetAdapters()
{
    std::function<std::vector<TNetAdapter>()> fn;
    {
        std::lock_guard oLock(g_oSourceLock);
        // Copied so that the source runs without the lock and may itself call SetNetAdapterSource.
        fn = g_fnSource;
    }
    return fn ? fn() : SystemAdapters();
}

void SetNetAdapterSource(std::function<std::vector<TNetAdapter>()> AList)
{
    std::lock_guard oLock(g_oSourceLock);
    g_fnSource = std::move(AList);
}

QString Ip4ToStr(uint32_t AAddr)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(AAddr >> 24)
        .arg((AAddr >> 16) & 0xFF)
        .arg((AAddr >> 8) & 0xFF)
        .arg(AAddr & 0xFF);
}

bool TryStrToIp4(const QString& AText, uint32_t& VAddr)
{
    in_addr a{};
    if (inet_pton(AF_INET, AText.toLatin1().constData(), &a) != 1)
        return false;
    VAddr = ntohl(a.s_addr);
    return true;
}
