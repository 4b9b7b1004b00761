/*
 * Builds one ConfigureNotify by hand and sends it over a connection opened just for this call;
 * without a display it does nothing.
 */
#include "WindowManagerReply.h"

// Xlib's macros (Status, None, Bool) stay in this file.
#include <X11/Xlib.h>

#include <cstdint>

namespace tavo::testing {

void sendWindowManagerConfigureReply(void* window, juce::Rectangle<int> screenBounds)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    // The pointer is not an address but carries the X window id in its value.
    const auto id = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window));
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.send_event = True;
    event.xconfigure.display = display;
    event.xconfigure.event = id;
    event.xconfigure.window = id;
    event.xconfigure.x = screenBounds.getX();
    event.xconfigure.y = screenBounds.getY();
    event.xconfigure.width = screenBounds.getWidth();
    event.xconfigure.height = screenBounds.getHeight();
    event.xconfigure.border_width = 0;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    // Reaches the clients that selected StructureNotifyMask on this window, and is not passed on
    // to its parents.
    XSendEvent(display, id, False, StructureNotifyMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace tavo::testing
