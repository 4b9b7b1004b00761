#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdio>

namespace {
// JUCE installs its X error handlers only inside a standalone application. Under a bare Xvfb
// (no window manager) a few window-manager atoms do not exist, and Xlib's default handler would
// end the test process on the first harmless error: report it and go on, as the app does.
int reportXError(Display*, XErrorEvent* event)
{
    std::printf("X error ignored in test: code %d, request %d\n", event->error_code, event->request_code);
    return 0;
}
} // namespace

// Every test binary runs with JUCE's message manager set up on the test thread,
// so code that needs the message thread runs here as it does in the app.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XSetErrorHandler(reportXError);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
