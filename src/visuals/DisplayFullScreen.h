#pragma once

namespace tavo {

// Full screen for a top-level window on X11, where JUCE only maximises (the title bar and panels stay).
// Asks the window manager, through the EWMH state _NET_WM_STATE_FULLSCREEN, to show the window on the whole
// display it is on, without decorations. Without a window manager that offers this (a bare X server), the
// caller covers the display with the window's bounds itself, which is then all full screen means.
// Uses a connection of its own to the X server named by DISPLAY.
// Thread: message thread.
namespace DisplayFullScreen {

// Whether a running window manager announces full-screen support.
bool isSupportedByWindowManager();

// Asks the window manager to put the window (its X11 handle, as ComponentPeer::getNativeHandle gives it)
// into full screen or out of it: a shown window by a message, a hidden one by the state it is mapped with (so
// being shown in full screen gives it no keyboard focus). Nothing without a window manager or an X connection.
void request(void* nativeWindowHandle, bool fullScreen);

// Whether the window manager shows the window in full screen now (its _NET_WM_STATE says so). A request is
// carried out by the window manager later, on a connection of its own: this tells when it has been.
bool isShownInFullScreen(void* nativeWindowHandle);

} // namespace DisplayFullScreen
} // namespace tavo
