#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/XErrors.h"

// Every test binary runs with JUCE's message manager set up on the test thread,
// so code that needs the message thread runs here as it does in the app.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tavo::testing::reportXErrorsInsteadOfExiting();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
