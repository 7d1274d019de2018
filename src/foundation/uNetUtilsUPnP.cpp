// UPnP port mapping through miniupnpc. The library is loaded at run time, so the program runs (and
// reports false) on a system without it.
#include "foundation/uNetUtils.h"

#include <mutex>
#include <string>

#if __has_include(<miniupnpc/miniupnpc.h>)
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <dlfcn.h>
#define BRELV_HAVE_MINIUPNPC 1
#endif

namespace {

// Guards only the URL string below.
std::mutex g_urlLock;
QString g_sRootDescUrl;

// Returns a copy, so the lock is released before the slow network work begins and SetRootDescUrl
// is not held up by it.
QString RootDescUrl()
{
    std::lock_guard lock(g_urlLock);
    return g_sRootDescUrl;
}

#ifdef BRELV_HAVE_MINIUPNPC

// The functions are called through these pointers only, so the program has no link-time need for
// the library. Each pointer takes its type from the header's declaration, which keeps calls
// checked by the compiler.
struct TMiniUpnpc
{
    decltype(&upnpDiscover) pDiscover = nullptr;
    decltype(&freeUPNPDevlist) pFreeDevlist = nullptr;
    decltype(&UPNP_GetValidIGD) pGetValidIGD = nullptr;
    decltype(&UPNP_GetIGDFromUrl) pGetIGDFromUrl = nullptr;
    decltype(&FreeUPNPUrls) pFreeUrls = nullptr;
    decltype(&UPNP_AddPortMapping) pAddPortMapping = nullptr;
    decltype(&UPNP_DeletePortMapping) pDeletePortMapping = nullptr;

    // The loaded library, or null when it or one of its functions is missing.
    static const TMiniUpnpc* Get()
    {
        static TMiniUpnpc lib;
        // Runs after lib exists and only once: a failed load is remembered and not tried again
        // until the program restarts.
        static bool bOk = lib.Load();
        return bOk ? &lib : nullptr;
    }

private:
    template <typename T> static bool Sym(void* h, const char* name, T& p)
    {
        p = reinterpret_cast<T>(dlsym(h, name));
        return p != nullptr;
    }

    bool Load()
    {
        // The library name carries the API number of the headers compiled against: with 17 it is
        // "libminiupnpc.so.17". A library of another API number could have other parameter lists
        // behind the same function names.
        const std::string sVersioned = "libminiupnpc.so." + std::to_string(MINIUPNPC_API_VERSION);
        // The handle stays open, because the pointers are valid only while the library is loaded.
        void* h = dlopen(sVersioned.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr)
            return false;
        // Stops at the first missing function; Get then returns null, so a partly filled table is
        // not used.
        return Sym(h, "upnpDiscover", pDiscover) && Sym(h, "freeUPNPDevlist", pFreeDevlist) &&
               Sym(h, "UPNP_GetValidIGD", pGetValidIGD) && Sym(h, "UPNP_GetIGDFromUrl", pGetIGDFromUrl) &&
               Sym(h, "FreeUPNPUrls", pFreeUrls) && Sym(h, "UPNP_AddPortMapping", pAddPortMapping) &&
               Sym(h, "UPNP_DeletePortMapping", pDeletePortMapping);
    }
};

// The router's control URL and service type for the time of one operation.
class TIgd
{
public:
    // Finds the router, either from the set URL or by discovery, and leaves the result in two
    // flags: m_bOk for a usable router, m_bUrls for strings that the destructor must free.
    explicit TIgd(const TMiniUpnpc& lib) : m_lib(lib)
    {
        const QString sUrl = RootDescUrl();
        char lanaddr[64] = {};
        if (!sUrl.isEmpty()) {
            m_bOk = m_lib.pGetIGDFromUrl(sUrl.toUtf8().constData(), &m_urls, &m_data, lanaddr, sizeof lanaddr) == 1;
            m_bUrls = m_bOk;
            return;
        }
        int nError = 0;
        // Waits up to 2000 ms for answers, over IPv4 (the 0) and with a multicast reach of 2 hops.
        UPNPDev* pDevs = m_lib.pDiscover(2000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &nError);
        if (pDevs == nullptr)
            return;
        const int r = m_lib.pGetValidIGD(pDevs, &m_urls, &m_data, lanaddr, sizeof lanaddr);
        // The device list is needed only for the choice above and is freed whatever the outcome.
        m_lib.pFreeDevlist(pDevs);
        // The URLs may be filled although the device is not usable: a result of 3 sets m_bUrls but
        // not m_bOk, and the destructor still frees them.
        m_bUrls = r != 0;
        // 1: connected IGD, 2: IGD reported as not connected; both take mappings.
        m_bOk = r == 1 || r == 2;
    }
    ~TIgd()
    {
        if (m_bUrls)
            m_lib.pFreeUrls(&m_urls);
    }
    // A copy would hold the same URL pointers and free them a second time.
    TIgd(const TIgd&) = delete;
    TIgd& operator=(const TIgd&) = delete;

    bool Ok() const { return m_bOk && m_urls.controlURL != nullptr; }
    const char* ControlUrl() const { return m_urls.controlURL; }
    const char* ServiceType() const { return m_data.first.servicetype; }

private:
    const TMiniUpnpc& m_lib;
    UPNPUrls m_urls{};
    IGDdatas m_data{};
    bool m_bOk = false;
    bool m_bUrls = false;
};

#endif

} // namespace

void TUPnP_PortMapTable::SetRootDescUrl(const QString& AUrl)
{
    std::lock_guard lock(g_urlLock);
    g_sRootDescUrl = AUrl;
}

bool TUPnP_PortMapTable::Add(bool active, uint32_t extPort, uint32_t intPort, const QString& ip, const QString& proto,
                             const QString& desc)
{
#ifdef BRELV_HAVE_MINIUPNPC
    // Both failures are sorted out before TIgd is built, so they cost no discovery.
    const TMiniUpnpc* pLib = TMiniUpnpc::Get();
    if (!active || pLib == nullptr)
        return false;
    // Discovery runs inside this constructor; the URLs live until the function returns, which
    // covers the call below.
    const TIgd igd(*pLib);
    if (!igd.Ok())
        return false;
    // The library takes the ports as text, and these locals keep the character buffers alive
    // during the call.
    const std::string sExt = std::to_string(extPort), sInt = std::to_string(intPort);
    const QByteArray sIp = ip.toUtf8(), sProto = proto.toUpper().toUtf8(), sDesc = desc.toUtf8();
    // The null remote host accepts any sender, and a lease of "0" asks for a mapping without an
    // expiry time.
    return pLib->pAddPortMapping(igd.ControlUrl(), igd.ServiceType(), sExt.c_str(), sInt.c_str(), sIp.constData(),
                                 sDesc.constData(), sProto.constData(), nullptr, "0") == UPNPCOMMAND_SUCCESS;
#else
    (void)active, (void)extPort, (void)intPort, (void)ip, (void)proto, (void)desc;
    return false;
#endif
}

bool TUPnP_PortMapTable::Remove(uint32_t extPort, const QString& proto)
{
#ifdef BRELV_HAVE_MINIUPNPC
    const TMiniUpnpc* pLib = TMiniUpnpc::Get();
    if (pLib == nullptr)
        return false;
    const TIgd igd(*pLib);
    if (!igd.Ok())
        return false;
    const std::string sExt = std::to_string(extPort);
    // Upper case as in Add, so a mapping added as "tcp" is found again here.
    const QByteArray sProto = proto.toUpper().toUtf8();
    return pLib->pDeletePortMapping(igd.ControlUrl(), igd.ServiceType(), sExt.c_str(), sProto.constData(), nullptr) ==
           UPNPCOMMAND_SUCCESS;
#else
    (void)extPort, (void)proto;
    return false;
#endif
}
