#include "app/ModifierKeysSync.h"

#include <juce_gui_basics/juce_gui_basics.h>

// After JUCE: Xlib's macros (None, Bool, Status) would clash with its names.
#include "visuals/X11Connection.h"

namespace tavo::ModifierKeysSync {

void followServer()
{
    ::Display* display = X11Connection::get();
    if (display == nullptr)
        return;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask) == False)
        return;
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
