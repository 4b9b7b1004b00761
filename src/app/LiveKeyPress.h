#pragma once

#include "app/LiveKeyMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A JUCE key press as the live-mode key map reads it: Ctrl is Command and Alt is Option. The key is read by its
// key code, the character the key types with Shift alone, never by the character typed: X11 turns a key held
// with Ctrl into a control character (Ctrl+2 types 0x00, Ctrl+3 to Ctrl+7 0x1B to 0x1F, Ctrl+8 0x7F, Ctrl+P
// 0x10). JUCE 7.0.5's X11 peer gives the key code of a key that typed a code below 0x20 as the key's own
// character, but leaves Ctrl+8's 0x7F as it is: held with Ctrl, that code is read as the 8 key again.
// The one converter of the live keys: the key catcher and the window use it.
// Thread: any; pure.
LiveKeyEvent liveKeyEventFor(const juce::KeyPress& key);

} // namespace tavo
