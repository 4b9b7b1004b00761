// JUCE's X11 window system, whose connection holds the events of Tavo's windows, and Xlib with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ModifierKeysSync.h"

#include <juce_gui_basics/juce_gui_basics.h>
// JUCE's run loop reads the X connection when its socket has data; this hands it events already read.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <cstdint>
#include <optional>

namespace tavo::ModifierKeysSync {

namespace {

constexpr int keyPressEvent = 2; // Xlib's KeyPress, which JUCE's headers take back for their own class

// The modifiers held at the first press or release of a key that waits in the queue for one of Tavo's windows
// (those of a window that has gone are dropped unread); takes no event from the queue.
Bool notesFirstKeyEventOfAShownWindow(::Display*, XEvent* event, XPointer heldThen)
{
    auto& held = *reinterpret_cast<std::optional<unsigned int>*>(heldThen);
    if (held || (event->type != keyPressEvent && event->type != KeyRelease))
        return False;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (static_cast<::Window>(reinterpret_cast<std::uintptr_t>(juce::ComponentPeer::getPeer(i)->getNativeHandle()))
            == event->xkey.window)
            held = event->xkey.state;
    return False;
}

// JUCE reads its X events only when the connection's socket has data. A round trip made outside that reading
// takes every event then on its way off the socket into Xlib's queue, where JUCE would not look until the server
// next sent something: keys typed in a window that nothing else redraws or moves would wait there for ever.
// JUCE's reader is run for them once this call has returned.
void readEventsAlreadyTakenOffTheSocket(::Display* display)
{
    if (XEventsQueued(display, QueuedAlready) == 0)
        return;
    juce::MessageManager::callAsync([fd = ConnectionNumber(display)] {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    });
}

} // namespace

void followServer()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int heldNow = 0;
    // A round trip on JUCE's own connection: every key event the server sent Tavo's windows before it answered
    // is in JUCE's queue by the time it has.
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &heldNow) == False)
        return;
    // A key event still to be read carries the modifiers of its own moment, which is where JUCE stands when it
    // reads it; the server's state of now may be past it (Ctrl+Alt+W typed at once has let go of all three
    // before Tavo reads the W).
    std::optional<unsigned int> heldAtNextKey;
    XEvent unused;
    XCheckIfEvent(display, &unused, notesFirstKeyEventOfAShownWindow, reinterpret_cast<XPointer>(&heldAtNextKey));
    readEventsAlreadyTakenOffTheSocket(display);
    const auto mask = heldAtNextKey.value_or(heldNow);
    int held = 0;
    if ((mask & ShiftMask) != 0)
        held |= juce::ModifierKeys::shiftModifier;
    if ((mask & ControlMask) != 0)
        held |= juce::ModifierKeys::ctrlModifier;
    if ((mask & Mod1Mask) != 0) // Alt, as JUCE reads it
        held |= juce::ModifierKeys::altModifier;
    auto& current = juce::ModifierKeys::currentModifiers;
    current = current.withOnlyMouseButtons().withFlags(held);
}

} // namespace tavo::ModifierKeysSync
