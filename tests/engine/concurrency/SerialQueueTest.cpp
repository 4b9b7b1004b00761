/*
 * Checks that a serial queue runs work in order on its own thread, survives exceptions and
 * finishes its work before it is destroyed, and that a dispatch group counts work in and out.
 */
#include "engine/concurrency/DispatchGroup.h"
#include "engine/concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tavo {
namespace {

TEST(SerialQueue, RunsWorkInOrderOnItsOwnThread)
{
    SerialQueue queue("tavo.test.queue");
    // Needs no lock: only the queue's thread writes here, and the test reads after drain().
    std::vector<int> order;
    std::thread::id worker;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            order.push_back(i);
            worker = std::this_thread::get_id();
        });
    queue.drain();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncFromItsOwnWorkRunsInlineAndThrowingWorkIsContained)
{
    SerialQueue queue("tavo.test.queue");
    int value = 0;
    queue.sync([&] {
        queue.sync([&] { value = 1; }); // would deadlock if it waited for itself
        // The exception must reach neither the caller of sync() nor end the worker.
        throw std::runtime_error("boom");
    });
    EXPECT_EQ(value, 1);
    queue.sync([&] { value = 2; }); // the queue still runs
    EXPECT_EQ(value, 2);
}

TEST(SerialQueue, DestructionRunsWhatWasQueued)
{
    std::atomic<int> ran { 0 };
    {
        SerialQueue queue("tavo.test.queue");
        for (int i = 0; i < 10; ++i)
            queue.async([&] {
                // The pause keeps work waiting when the scope ends and the destructor runs.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ran;
            });
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(DispatchGroup, WaitsForEveryEnteredPieceOfWork)
{
    SerialQueue queue("tavo.test.queue");
    DispatchGroup group;
    std::atomic<int> done { 0 };
    bool notified = false;
    for (int i = 0; i < 5; ++i)
    {
        // Entered before queueing, or wait() could find nothing pending too early.
        group.enter();
        queue.async([&] {
            ++done;
            group.leave();
        });
    }
    group.notify([&] { notified = true; });
    EXPECT_TRUE(group.wait(std::chrono::seconds(10)));
    // wait() may return while the last leave() is still running; this lets that work end.
    queue.drain();
    EXPECT_EQ(done.load(), 5);
    EXPECT_TRUE(notified);
    EXPECT_EQ(group.pending(), 0);
    group.leave(); // an extra leave does not go negative
    EXPECT_EQ(group.pending(), 0);
}

} // namespace
} // namespace tavo
