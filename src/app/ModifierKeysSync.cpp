// JUCE's X11 window system, whose connection holds the events of Tavo's windows, and Xlib with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ModifierKeysSync.h"

#include "app/XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    // The round trip took every event then on its way off the socket, where JUCE does not look for them: they
    // are read as soon as this call has returned.
    juce::MessageManager::callAsync([] { XEventQueueWatch::readEventsAlreadyQueued(); });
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
