#pragma once

namespace tavo::testing {

// Whether the first window is stacked above the second on the screen, as the X server stacks the screen's
// top-level windows: a window manager's frames and the windows it does not manage (pop-overs) alike. Each window
// (a native handle, as JUCE gives it) counts by its top-level ancestor, its frame when it has one. False when
// either window is not on the screen.
bool stackedAbove(void* upper, void* lower);

} // namespace tavo::testing
