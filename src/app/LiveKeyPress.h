#pragma once

#include "app/LiveKeyMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A JUCE key press as the live-mode key map reads it: Ctrl is Command and Alt is Option. The characters are
// the ones the key types with Shift only, so a letter held with Ctrl (which X11 turns into a control
// character) reads as its letter again.
// Thread: any; pure.
LiveKeyEvent liveKeyEventFor(const juce::KeyPress& key);

} // namespace tavo
