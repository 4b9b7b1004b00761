/*
 * Runs JuceMainScheduler against the real JUCE message loop and checks ordering, cancellation,
 * repetition, destruction and exceptions. The tests schedule small lambdas that change locals
 * captured by reference, then pump the loop from the test's own thread, since scheduled work runs
 * only while the loop is dispatching. Where work must not run, a test pumps past its due time
 * before checking that the count has not moved.
 */
#include "app/JuceMainScheduler.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace tavo {
namespace {

using Seconds = MainScheduler::Duration;

// Pumps the message loop until the condition holds or a generous limit passes.
bool pumpUntil(const std::function<bool()>& done)
{
    // Up to 500 passes of 10 ms, so about five seconds; a condition that already holds pumps
    // nothing.
    for (int i = 0; i < 500 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // Asked once more, so a condition met during the last pass still counts.
    return done();
}

void pumpFor(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

TEST(JuceMainScheduler, RunsWorkOnTheMessageThreadInDueOrder)
{
    JuceMainScheduler scheduler;
    std::vector<std::string> log;
    const auto note = [&](std::string what) {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        log.push_back(std::move(what));
    };
    // Far enough after "second" that a busy machine's late timer cannot make both due in one pass.
    scheduler.post(Seconds { 0.5 }, [&] { note("third"); });
    scheduler.post(Seconds { 0.03 }, [&] {
        note("second");
        scheduler.post([&] { note("after second"); });
    });
    // Posted last but due first: the expected order follows due times, not the order of posting.
    scheduler.post([&] { note("first"); });
    EXPECT_TRUE(log.empty()) << "nothing runs inside the call that schedules it";

    ASSERT_TRUE(pumpUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::string> { "first", "second", "after second", "third" }));
}

TEST(JuceMainScheduler, CancelledAndDroppedWorkNeverRuns)
{
    JuceMainScheduler scheduler;
    int ran = 0;
    bool marker = false;
    {
        auto dropped = scheduler.after(Seconds { 0.01 }, [&] { ++ran; });
        // Both handles die at the closing brace, before the loop has run, so even work with no
        // delay must be dropped.
        auto droppedNow = scheduler.after(Seconds { 0 }, [&] { ++ran; });
    }
    auto cancelled = scheduler.after(Seconds { 0.01 }, [&] { ++ran; });
    cancelled.cancel();
    // Due after the 0.01 s work, so once the marker is set, anything still scheduled would have
    // had its turn.
    scheduler.post(Seconds { 0.05 }, [&] { marker = true; });
    ASSERT_TRUE(pumpUntil([&] { return marker; }));
    EXPECT_EQ(ran, 0);
}

TEST(JuceMainScheduler, RepeatingWorkRunsUntilItsHandleIsDropped)
{
    JuceMainScheduler scheduler;
    int ticks = 0;
    // Held by pointer so that the test can destroy the handle midway.
    auto handle = std::make_unique<MainScheduler::Handle>(scheduler.every(Seconds { 0.005 }, [&] { ++ticks; }));
    ASSERT_TRUE(pumpUntil([&] { return ticks >= 3; }));
    handle.reset();
    const int stoppedAt = ticks;
    // Ten periods of 5 ms, long enough for a surviving repeat to show.
    pumpFor(50);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(JuceMainScheduler, WorkLeftWhenTheSchedulerIsDestroyedNeverRuns)
{
    int ran = 0;
    {
        JuceMainScheduler scheduler;
        scheduler.post([&] { ++ran; });
        scheduler.post(Seconds { 0.01 }, [&] { ++ran; });
    }
    pumpFor(60);
    EXPECT_EQ(ran, 0);
}

TEST(JuceMainScheduler, AnExceptionFromWorkIsCaughtAndReported)
{
    JuceMainScheduler scheduler;
    bool after = false;
    scheduler.post([] { throw std::runtime_error("boom"); });
    scheduler.post(Seconds { 0.01 }, [] { throw std::runtime_error("boom later"); });
    scheduler.post(Seconds { 0.03 }, [&] { after = true; });
    ::testing::internal::CaptureStdout();
    // The result is asserted only after the capture has ended, so a timeout does not leave stdout
    // captured.
    const bool done = pumpUntil([&] { return after; });
    const auto output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done);
    EXPECT_EQ(output, "Scheduled work failed: boom\nScheduled work failed: boom later\n");
}

} // namespace
} // namespace tavo
