#pragma once

namespace tavo::ModifierKeysSync {

// JUCE on X11 knows which of Shift, Ctrl and Alt are held only from the presses and releases of those keys that
// reach its windows. A release that reaches none of them (the window the keys were pressed in closed on them, as
// the projection does on Ctrl+Alt+W, or another application had the keyboard, as after Alt+Tab) leaves JUCE
// believing the key still held, and every later key reads as Ctrl or Alt and that key: the live keys are dead.
// Sets JUCE's Shift, Ctrl and Alt to what the X server says is held, keeping the mouse buttons: held now, or,
// when presses or releases of keys still wait to be read by Tavo's windows, held at the first of them, which is
// where JUCE will stand when it reads it. Nothing without an X connection. Called whenever the keyboard moves to
// or within Tavo's windows.
// Thread: message thread.
void followServer();

} // namespace tavo::ModifierKeysSync
