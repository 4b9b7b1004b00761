#include "app/RunLoopWake.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace tavo::testing {
namespace {

// The save alert's Save pressed, when the key that asked to quit came through a posted message (the projection's
// passed-on keys, the X queue watch's timer): a handler run from inside the message queue's dispatch runs a modal
// loop of its own, then quits. The run loop ends. It runs in a process of its own: a quit ends the message manager.
TEST(RunLoopWake, TheRunLoopEndsWhenAHandlerInsideTheQueuesDispatchRanALoopOfItsOwnAndQuit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(120); // a hang guard: a run loop that never ends is killed
            auto* messages = juce::MessageManager::getInstance();
            RunLoopWake wake;
            juce::MessageManager::callAsync([messages, &wake] {
                messages->runDispatchLoopUntil(50); // as an alert's modal loop does, with nothing to do
                messages->stopDispatchLoop();
                wake.keepAwake();
            });
            messages->runDispatchLoop();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tavo::testing
