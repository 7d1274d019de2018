/*
 * Tells whether an X11 window exactly covers the monitor that holds its centre. Each call opens
 * its own display connection, reads the window's place on the root window, compares it with the
 * monitor rectangles and closes the connection again. Built without BRELV_HAVE_XSS, it answers
 * false.
 */
#include "platform/uWindowState.h"

#include <cstdlib>
#include <vector>

#ifdef BRELV_HAVE_XSS
#include <X11/Xlib.h>
#ifdef BRELV_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif
#endif

#ifdef BRELV_HAVE_XSS
namespace {

struct TBounds
{
    int x, y, w, h;
    // The right and bottom edges are excluded: with monitors at x 0 and 1920, each 1920 wide, x =
    // 1920 belongs to the second alone.
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const TBounds&) const = default;
};

// The monitors of the display; the whole screen when the server tells no monitors.
std::vector<TBounds> Monitors(Display* ADisplay, Window ARoot)
{
    std::vector<TBounds> a;
#ifdef BRELV_HAVE_XRANDR
    int nCount = 0;
    if (XRRMonitorInfo* pInfo = XRRGetMonitors(ADisplay, ARoot, True, &nCount)) {
        for (int i = 0; i < nCount; ++i)
            a.push_back({pInfo[i].x, pInfo[i].y, pInfo[i].width, pInfo[i].height});
        XRRFreeMonitors(pInfo);
    }
#endif
    if (a.empty()) {
        XWindowAttributes root;
        if (XGetWindowAttributes(ADisplay, ARoot, &root))
            a.push_back({0, 0, root.width, root.height});
    }
    return a;
}

// Stands in for Xlib's default handler, which prints the error and exits.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace
#endif

bool IsWindowFullScreen(unsigned long AWindow)
{
#ifdef BRELV_HAVE_XSS
    const char* pszDisplay = std::getenv("DISPLAY");
    if (!pszDisplay || !*pszDisplay || AWindow == 0)
        return false;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    // A window that is gone raises BadWindow; that answers false, it must not end the program.
    auto* pOldHandler = XSetErrorHandler(IgnoreErrors);
    bool fFull = false;
    XWindowAttributes attr;
    Window child = 0;
    int x = 0, y = 0;
    // The window's own x and y are relative to its parent, so its corner is translated to root
    // coordinates.
    if (XGetWindowAttributes(pDisplay, Window(AWindow), &attr) &&
        XTranslateCoordinates(pDisplay, Window(AWindow), attr.root, 0, 0, &x, &y, &child)) {
        const TBounds rect{x, y, attr.width, attr.height};
        for (const TBounds& m : Monitors(pDisplay, attr.root))
            if (m.Contains(x + attr.width / 2, y + attr.height / 2)) {
                fFull = m == rect;
                break;
            }
    }
    // Lets outstanding errors arrive while the ignoring handler is still set.
    XSync(pDisplay, False);
    XSetErrorHandler(pOldHandler);
    XCloseDisplay(pDisplay);
    return fFull;
#else
    (void)AWindow;
    return false;
#endif
}
