#pragma once

namespace tavo {

// Showing a top-level window on X11 without handing it the keyboard. A window manager focuses a window it maps
// unless the window asks it not to, and JUCE's toFront on Linux always asks the window manager to activate the
// window (_NET_ACTIVE_WINDOW), whatever its argument says. Windows are given by their X11 handle, as
// ComponentPeer::getNativeHandle gives it; nothing happens without one or without an X connection.
// Uses a connection of its own to the X server named by DISPLAY.
// Thread: message thread.
namespace WindowFocusHints {

// Asks the window manager not to focus the window when it is next mapped (its _NET_WM_USER_TIME is 0, the EWMH
// way of saying so). Done before the window is shown; the request reaches the server before JUCE maps it.
void doNotFocusWhenMapped(void* nativeWindowHandle);

// Raises the window above its siblings without activating it.
void raiseWithoutFocus(void* nativeWindowHandle);

} // namespace WindowFocusHints
} // namespace tavo
