#pragma once

#include <string>

namespace tavo::testing {

// Holds a key down on the test display, as a player holds it (xdotool keydown, with the modifiers first, as
// "ctrl+2"), until the X server's own repeat has sent the key to the window `repeats` times more than the press
// itself, and then lets it go. The window is the one with the keyboard (an X window id, as xdotool names it).
// False, with the key let go, when the repeats do not come (a hang guard of a minute).
bool holdUntilRepeated(const std::string& window, const std::string& keys, int repeats);

} // namespace tavo::testing
