#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo::WindowStacking {

// Puts a window that the window manager does not stack (a pop-over: an override-redirect window, which stays above
// every window the manager stacks) right behind another window of Tavo's, behind that window's frame once the
// manager has framed it, when it stands above it; nothing otherwise, or when either window is not on the screen.
// JUCE's own call for this refuses pop-overs.
// Thread: message thread.
void keepBehind(juce::Component& popOver, juce::Component& front);

} // namespace tavo::WindowStacking
