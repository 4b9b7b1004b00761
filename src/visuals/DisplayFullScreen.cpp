/*
 * Changes and reads a window's full-screen state through EWMH properties and messages. request()
 * first checks that a window manager announces the state, then edits the property of an unmapped
 * window directly or sends a client message for any other. isShownInFullScreen() reads that
 * property back, so after a message it can give the old answer until the window manager has acted.
 */
#include "visuals/DisplayFullScreen.h"

#include "visuals/X11Connection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavo::DisplayFullScreen {

bool isSupportedByWindowManager()
{
    ::Display* display = X11Connection::get();
    if (display == nullptr)
        return false;
    const ::Window root = DefaultRootWindow(display);
    // True looks the atom up without creating it. None means no client has ever named it, so it
    // cannot have been announced.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullScreen == None)
        return false;
    if (X11Connection::propertyItems(display, root, check, XA_WINDOW).size() != 1)
        return false; // no window manager running
    const auto atoms = X11Connection::propertyItems(display, root, supported, XA_ATOM);
    return std::find(atoms.begin(), atoms.end(), fullScreen) != atoms.end();
}

namespace {

// A window that is not mapped states its full screen in its own _NET_WM_STATE, which the window manager reads
// when it maps the window (and forgets when it is hidden). Asking by message instead would make some window
// managers (openbox) give the window the keyboard focus.
void setInitialState(::Display* display, ::Window window, bool fullScreen)
{
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    auto atoms = X11Connection::propertyItems(display, window, state, XA_ATOM);
    // Other states in the property are kept. Removing this one first also keeps a repeated request
    // from listing it twice.
    atoms.erase(std::remove(atoms.begin(), atoms.end(), fullScreenAtom), atoms.end());
    if (fullScreen)
        atoms.push_back(fullScreenAtom);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the items are
    // copied into that type.
    std::vector<long> items(atoms.begin(), atoms.end());
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    XSync(display, False); // before JUCE's own connection maps the window
}

} // namespace

void request(void* nativeWindowHandle, bool fullScreen)
{
    ::Display* display = X11Connection::get();
    if (display == nullptr || nativeWindowHandle == nullptr || ! isSupportedByWindowManager())
        return;
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindowHandle));
    XWindowAttributes attributes;
    // The attributes are read only if the query succeeded; a failed query takes the message path.
    // So does a window that is mapped inside an unmapped parent, since its state is IsUnviewable.
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsUnmapped)
        return setInitialState(display, window, fullScreen);

    XEvent event;
    // Clears the whole union, so that the fields not set below, such as data.l[4], go out as zero.
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0; // add or remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    // A message can change two states at once; zero says there is no second one.
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // a normal application asks
    // The event goes to the root window, and the substructure masks deliver it to the client that
    // manages top-level windows there.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool isShownInFullScreen(void* nativeWindowHandle)
{
    ::Display* display = X11Connection::get();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return false;
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindowHandle));
    const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (state == None || fullScreen == None)
        return false;
    const auto atoms = X11Connection::propertyItems(display, window, state, XA_ATOM);
    return std::find(atoms.begin(), atoms.end(), fullScreen) != atoms.end();
}

} // namespace tavo::DisplayFullScreen
