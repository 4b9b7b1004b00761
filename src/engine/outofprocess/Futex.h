#pragma once

#include <atomic>
#include <cstdint>

namespace tavo {

// Waiting and waking on a 32-bit word shared between processes (a futex word in a MAP_SHARED mapping).
// Thread: any, the audio thread included: waking never blocks, and waiting always has a deadline.
struct Futex
{
    // Sleeps while the word still holds `expected`, at most timeoutNanos; returns early when woken, when the
    // word has changed, or on a signal. The caller re-reads the word afterwards.
    static void wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t timeoutNanos) noexcept;

    // Wakes every thread of any process sleeping on the word.
    static void wake(std::atomic<std::uint32_t>& word) noexcept;

    // Monotonic time in nanoseconds (vDSO: no system call).
    static std::int64_t nowNanos() noexcept;

    // A short pause for spin-waiting, gentle on the sibling hyper-thread.
    static void relax() noexcept;

    // Spin-waiting that lets another thread of the same priority have the core now and then (it matters when
    // more threads spin than there are cores). Rendering threads may call it: it never blocks.
    // yieldEvery: a power of two.
    static void spinOnce(std::uint32_t& count, std::uint32_t yieldEvery = 256) noexcept;
};

} // namespace tavo
