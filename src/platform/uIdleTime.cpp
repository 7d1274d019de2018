#include "platform/uIdleTime.h"

#include <cstdlib>

#ifdef BRELV_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

bool TryGetUserIdleMs(uint32_t& nIdleMs)
{
#ifdef BRELV_HAVE_XSS
    const char* pszDisplay = std::getenv("DISPLAY");
    if (!pszDisplay || !*pszDisplay)
        return false;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    bool fOk = false;
    int nEventBase = 0, nErrorBase = 0;
    if (XScreenSaverQueryExtension(pDisplay, &nEventBase, &nErrorBase)) {
        if (XScreenSaverInfo* pInfo = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(pDisplay, DefaultRootWindow(pDisplay), pInfo)) {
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
