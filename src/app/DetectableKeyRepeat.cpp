// JUCE's X11 window system, whose connection holds the events of Tavo's windows, and Xlib with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/DetectableKeyRepeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/XKBlib.h>

namespace tavo::DetectableKeyRepeat {

bool turnOn()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool supported = False;
    return XkbSetDetectableAutoRepeat(display, True, &supported) == True && supported == True;
}

} // namespace tavo::DetectableKeyRepeat
