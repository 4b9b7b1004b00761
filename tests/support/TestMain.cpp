#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/XErrors.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Every test binary runs with JUCE's message manager set up on the test thread,
// so code that needs the message thread runs here as it does in the app.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tavo::testing::reportXErrorsInsteadOfExiting();
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Look for leaks now, while the libraries the tests loaded (the GL driver among them) are still loaded: once
    // JUCE's shutdown unloads them, blocks that only their own state still holds look leaked, with no names.
    __lsan_do_leak_check();
#endif
    return result;
}
