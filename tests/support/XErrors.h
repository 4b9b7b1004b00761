#pragma once

namespace tavo::testing {

// JUCE installs its X error handlers only inside a standalone application. Under a bare Xvfb (no window
// manager) a few window-manager atoms do not exist, and Xlib's default handler would end the process on the
// first harmless error: this reports each one in a line and goes on, as the app does. Call once at start.
void reportXErrorsInsteadOfExiting();

} // namespace tavo::testing
