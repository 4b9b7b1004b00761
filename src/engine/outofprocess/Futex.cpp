/*
 * Wraps the Linux futex calls, the monotonic clock and the pauses used while spinning. A waiter
 * reads the word, passes that value to wait and reads the word again afterwards; the other side
 * must change the word before it calls wake.
 */
#include "engine/outofprocess/Futex.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tavo {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

void Futex::wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t timeoutNanos) noexcept
{
    if (timeoutNanos <= 0)
        return;
    // The timeout is relative: 1'500'000'000 ns becomes 1 s and 500'000'000 ns. The kernel
    // compares the word with expected before sleeping, so a change made just before the call is
    // not missed.
    timespec timeout {};
    timeout.tv_sec = static_cast<time_t>(timeoutNanos / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(timeoutNanos % 1'000'000'000);
    // Not FUTEX_PRIVATE_FLAG: the word lives in memory shared with another process.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &timeout, nullptr, 0);
}

void Futex::wake(std::atomic<std::uint32_t>& word) noexcept
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

std::int64_t Futex::nowNanos() noexcept
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void Futex::relax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace tavo

namespace tavo {

void Futex::spinOnce(std::uint32_t& count, std::uint32_t yieldEvery) noexcept
{
    // The mask works only for powers of two: with 256, calls 256, 512 and so on yield.
    if ((++count & (yieldEvery - 1)) == 0)
        sched_yield();
    else
        relax();
}

} // namespace tavo
