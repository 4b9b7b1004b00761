#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace tavo::DesktopWorkArea {

// The part of a display that windows are meant to fill: the display without the room a window manager keeps for
// desktop panels and docks. JUCE on Linux gives every display's whole area as its user area; this asks the window
// manager for the work area of the current desktop (_NET_WORKAREA on the root window) and keeps what lies on the
// display. Without a window manager, or one that sets no work area, it is the display's user area as JUCE has it.
// Uses Tavo's own X connection. Thread: message thread.
juce::Rectangle<int> visibleArea(const juce::Displays::Display& display);

// The work area of the current desktop, out of the values of _NET_WORKAREA (x, y, width and height for each desktop
// in turn) and _NET_CURRENT_DESKTOP: the first desktop's when the current one is unknown or has none. None when no
// desktop has a whole rectangle.
std::optional<juce::Rectangle<int>> currentDesktopArea(const std::vector<unsigned long>& workAreas,
                                                       std::optional<unsigned long> currentDesktop);

} // namespace tavo::DesktopWorkArea
