/*
 * Runs queued and repeating work on simulated time and checks its order, its time stamps and what
 * handles do to it. Scheduling only queues the work; advance() then runs what falls due and moves
 * uptimeSeconds() on. Each test has its own scheduler, so the times start at zero.
 */
#include "model/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Seconds = MainScheduler::Duration;

TEST(VirtualScheduler, RunsDueWorkInTimeOrderIncludingWorkScheduledByWork)
{
    VirtualScheduler scheduler;
    std::vector<std::string> log;
    const auto note = [&](std::string what) { log.push_back(what + "@" + std::to_string(scheduler.uptimeSeconds())); };

    scheduler.post(Seconds { 2 }, [&] {
        note("b");
        scheduler.post(Seconds { 0.5 }, [&] { note("b+0.5"); });
        // Due at 2.0 like "c", but queued later, so it runs after "c"; the 0.5 s one lands at 2.5,
        // still inside advance(3).
        scheduler.post([&] { note("b+0"); });
    });
    scheduler.post(Seconds { 1 }, [&] { note("a"); });
    scheduler.post(Seconds { 2 }, [&] { note("c"); }); // same time as b: scheduling order
    scheduler.post(Seconds { 5 }, [&] { note("late"); });
    scheduler.post([&] { note("now"); });

    EXPECT_TRUE(log.empty()) << "nothing runs inside the call that schedules it";
    scheduler.advance(3);
    EXPECT_EQ(log, (std::vector<std::string> { "now@0.000000", "a@1.000000", "b@2.000000", "c@2.000000",
                                               "b+0@2.000000", "b+0.5@2.500000" }));
    EXPECT_DOUBLE_EQ(scheduler.uptimeSeconds(), 3.0);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST(VirtualScheduler, DroppedOrCancelledHandlesStopTheWork)
{
    VirtualScheduler scheduler;
    int ticks = 0;
    int once = 0;
    {
        auto dropped = scheduler.after(Seconds { 1 }, [&] { ++once; });
    }
    auto repeating = scheduler.every(Seconds { 1 }, [&] { ++ticks; });
    auto kept = scheduler.after(Seconds { 1 }, [&] { ++once; });
    // release() gives up the handle without cancelling, so this work still runs and once ends at
    // 1.
    kept.release();
    scheduler.advance(3.5);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(once, 1);
    repeating.cancel();
    scheduler.advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(VirtualScheduler, RepeatingWorkMayCancelItself)
{
    VirtualScheduler scheduler;
    int ticks = 0;
    MainScheduler::Handle handle;
    // The handle is captured by reference because it is assigned only after every() returns; the
    // callback first reads it inside advance().
    handle = scheduler.every(Seconds { 0 }, [&] {
        if (++ticks == 4)
            handle.cancel();
    });
    scheduler.advance(1);
    EXPECT_EQ(ticks, 4);
}

} // namespace
} // namespace tavo
