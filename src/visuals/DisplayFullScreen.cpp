#include "visuals/DisplayFullScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavo::DisplayFullScreen {

namespace {

// One connection for the process, opened on first use and closed at exit.
class Connection
{
public:
    static ::Display* get()
    {
        static Connection connection;
        return connection.display;
    }

private:
    Connection() : display(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    ::Display* display;
};

// The values of a property of 32-bit items (atoms, windows) on a window; empty when it is not there.
std::vector<unsigned long> propertyItems(::Display* display, ::Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &remaining,
                           &data)
            == Success
        && data != nullptr)
    {
        if (actualType == type && format == 32)
        {
            const auto* values = reinterpret_cast<const unsigned long*>(data); // Xlib hands 32-bit items as longs
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace

bool isSupportedByWindowManager()
{
    ::Display* display = Connection::get();
    if (display == nullptr)
        return false;
    const ::Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullScreen == None)
        return false;
    if (propertyItems(display, root, check, XA_WINDOW).size() != 1)
        return false; // no window manager running
    const auto atoms = propertyItems(display, root, supported, XA_ATOM);
    return std::find(atoms.begin(), atoms.end(), fullScreen) != atoms.end();
}

void request(void* nativeWindowHandle, bool fullScreen)
{
    ::Display* display = Connection::get();
    if (display == nullptr || nativeWindowHandle == nullptr || ! isSupportedByWindowManager())
        return;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindowHandle));
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0; // add or remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // a normal application asks
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace tavo::DisplayFullScreen
