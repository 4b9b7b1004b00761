#include "engine/concurrency/SeqLockValue.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tavo {
namespace {

// Whole when every word holds the same number.
struct Wide
{
    std::array<std::uint64_t, 64> words {};
    static Wide of(std::uint64_t n)
    {
        Wide value;
        value.words.fill(n);
        return value;
    }
    bool whole() const
    {
        return std::all_of(words.begin(), words.end(), [this](std::uint64_t w) { return w == words[0]; });
    }
};

// A thread parked by a signal wherever it happens to be, as if the scheduler had preempted it there.
std::atomic<bool> holdParked { false };
std::atomic<bool> parked { false };

void parkHere(int)
{
    parked.store(true);
    const timespec pause { 0, 200'000 };
    while (holdParked.load())
        ::nanosleep(&pause, nullptr);
    parked.store(false);
}

TEST(SeqLockValue, AReaderNeverWaitsForAWriterPreemptedMidWrite)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer delivers signals only at its own safe points, so the writer cannot be parked mid-write";
#endif
    struct sigaction action {};
    action.sa_handler = parkHere;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    SeqLockValue<Wide> value(Wide::of(1));
    std::atomic<bool> quit { false };
    std::thread writer([&] {
        for (std::uint64_t n = 2; ! quit.load(std::memory_order_relaxed); ++n)
            value.set(Wide::of(n));
    });

    // Park the writer many times at arbitrary points (most land inside set(), which is most of its loop) and read.
    int readsThatWaited = 0;
    int tornReads = 0;
    for (int round = 0; round < 300 && readsThatWaited == 0; ++round)
    {
        holdParked = true;
        ::pthread_kill(writer.native_handle(), SIGUSR1);
        for (int i = 0; i < 10000 && ! parked.load(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_TRUE(parked.load()) << "the writer did not park";

        auto read = std::async(std::launch::async, [&] { return value.get(); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            ++readsThatWaited; // released below, so the reader ends
        holdParked = false;
        if (! read.get().whole())
            ++tornReads;
        while (parked.load())
            std::this_thread::yield();
    }
    quit = true;
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(readsThatWaited, 0) << "a read waited for the parked writer";
    EXPECT_EQ(tornReads, 0);
}

TEST(SeqLockValue, ReadsAreWholeWhileTheWriterPublishesWithoutPause)
{
    SeqLockValue<Wide> value(Wide::of(1));
    std::atomic<bool> quit { false };
    std::thread writer([&] {
        for (std::uint64_t n = 2; ! quit.load(std::memory_order_relaxed); ++n)
            value.set(Wide::of(n));
    });
    int torn = 0;
    std::uint64_t previous = 0;
    int backwards = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const auto read = value.get();
        torn += read.whole() ? 0 : 1;
        backwards += read.words[0] < previous ? 1 : 0; // the last value read whole is never older than the last read
        previous = read.words[0];
    }
    quit = true;
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
}

} // namespace
} // namespace tavo
