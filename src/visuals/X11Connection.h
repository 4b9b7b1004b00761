#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace tavo::X11Connection {

// Tavo's own connection to the X server named by DISPLAY, apart from JUCE's: opened on first use, closed at
// exit; none without an X server. For the few window-manager and display requests JUCE does not make.
// Thread: message thread.
::Display* get();

// The values of a property of 32-bit items (atoms, windows, cardinals) on a window; empty when it is not
// there or has another type.
std::vector<unsigned long> propertyItems(::Display* display, ::Window window, Atom property, Atom type);

} // namespace tavo::X11Connection
