#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavo::testing {

// Sends a window the synthetic ConfigureNotify a window manager sends it whenever the program asks to place or
// size it, also where nothing changes (as JUCE does with its own window when it paints again after a pause):
// the window's place on the screen and its size, as they are.
void sendWindowManagerConfigureReply(void* window, juce::Rectangle<int> screenBounds);

} // namespace tavo::testing
