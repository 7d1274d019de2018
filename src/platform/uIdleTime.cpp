/*
 * Asks the X server's screen-saver extension for the idle time over a short-lived connection of
 * its own. libXss is loaded at run time into a table of function pointers, so a machine without it
 * gets false rather than a program that fails to start. nIdleMs is written only on success.
 */
#include "platform/uIdleTime.h"

#include <cstdlib>

#ifdef BRELV_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>

namespace {

// The screen-saver extension's client library, opened at the first question: a program that never
// asks maps none of it. Without it the idle time is unknown.
struct TXssApi
{
    decltype(&::XScreenSaverQueryExtension) QueryExtension = nullptr;
    decltype(&::XScreenSaverAllocInfo) AllocInfo = nullptr;
    decltype(&::XScreenSaverQueryInfo) QueryInfo = nullptr;
};

const TXssApi* OpenXss()
{
    void* h = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr)
        return nullptr;
    static TXssApi s_oApi;
    s_oApi.QueryExtension = reinterpret_cast<decltype(s_oApi.QueryExtension)>(dlsym(h, "XScreenSaverQueryExtension"));
    s_oApi.AllocInfo = reinterpret_cast<decltype(s_oApi.AllocInfo)>(dlsym(h, "XScreenSaverAllocInfo"));
    s_oApi.QueryInfo = reinterpret_cast<decltype(s_oApi.QueryInfo)>(dlsym(h, "XScreenSaverQueryInfo"));
    // A partly filled table counts as no library, so callers need not test single pointers.
    if (s_oApi.QueryExtension == nullptr || s_oApi.AllocInfo == nullptr || s_oApi.QueryInfo == nullptr)
        return nullptr;
    return &s_oApi;
}

const TXssApi* Xss()
{
    // The initializer of a local static runs once, even with several threads calling, and a failed
    // load is remembered as null and not tried again.
    static const TXssApi* const s_pApi = OpenXss();
    return s_pApi;
}

} // namespace
#endif

bool TryGetUserIdleMs(uint32_t& nIdleMs)
{
#ifdef BRELV_HAVE_XSS
    // Checked before Xss(), so without a display the library is not loaded.
    const char* pszDisplay = std::getenv("DISPLAY");
    if (!pszDisplay || !*pszDisplay)
        return false;
    const TXssApi* pXss = Xss();
    if (pXss == nullptr)
        return false;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    bool fOk = false;
    int nEventBase = 0, nErrorBase = 0;
    if (pXss->QueryExtension(pDisplay, &nEventBase, &nErrorBase)) {
        if (XScreenSaverInfo* pInfo = pXss->AllocInfo()) {
            if (pXss->QueryInfo(pDisplay, DefaultRootWindow(pDisplay), pInfo)) {
                nIdleMs = static_cast<uint32_t>(pInfo->idle);
                fOk = true;
            }
            XFree(pInfo);
        }
    }
    XCloseDisplay(pDisplay);
    return fOk;
#else
    (void)nIdleMs;
    return false;
#endif
}
