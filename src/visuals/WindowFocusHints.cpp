/*
 * Sends requests about a window that another connection created, which works because X11 window
 * ids are valid across the whole server.
 */
#include "visuals/WindowFocusHints.h"

#include "visuals/X11Connection.h"

#include <X11/Xatom.h>

#include <cstdint>

namespace tavo::WindowFocusHints {

namespace {

::Window windowOf(void* nativeWindowHandle)
{
    return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindowHandle));
}

} // namespace

void doNotFocusWhenMapped(void* nativeWindowHandle)
{
    ::Display* display = X11Connection::get();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return;
    // Xlib reads format 32 property data as an array of longs, even where a long has 64 bits, so a
    // 32-bit integer would not do here.
    const long never = 0;
    XChangeProperty(display, windowOf(nativeWindowHandle), XInternAtom(display, "_NET_WM_USER_TIME", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&never), 1);
    XSync(display, False); // before JUCE's own connection maps the window
}

void raiseWithoutFocus(void* nativeWindowHandle)
{
    ::Display* display = X11Connection::get();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return;
    XRaiseWindow(display, windowOf(nativeWindowHandle));
    // Xlib buffers requests; this sends them without waiting for the server, unlike XSync.
    XFlush(display);
}

} // namespace tavo::WindowFocusHints
