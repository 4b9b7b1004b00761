#pragma once

#include <algorithm>
#include <atomic>
#include <utility>

namespace tavo {

// A channel's raw meter peaks and the lock that guards them. The meter taps (audio thread) raise the peaks; the
// level meter view (main thread) takes them and resets them to 0. The lock is a spin lock held only for a
// compare-and-store or a read-and-clear; the audio thread never spins long: after a few failed tries it keeps
// its peak and hands it over with the next buffer (see MixerNode).
// Shared between the channel and the meter node that taps for it, so neither outlives the other's peaks.
class MeterPeaks
{
public:
    // Thread: any. Returns false, changing nothing, when the lock is busy after maxTries attempts.
    bool tryRaise(float left, float right, int maxTries = 64) noexcept
    {
        for (int i = 0; i < maxTries; ++i)
        {
            if (! busy.test_and_set(std::memory_order_acquire))
            {
                rawL = std::max(rawL, left);
                rawR = std::max(rawR, right);
                busy.clear(std::memory_order_release);
                return true;
            }
        }
        return false;
    }

    // Thread: main. Waits for the lock (the audio thread holds it for a few instructions only).
    void raise(float left, float right) noexcept
    {
        while (! tryRaise(left, right)) {}
    }

    // Thread: main. Reads both peaks and resets them to 0.
    std::pair<float, float> take() noexcept
    {
        lock();
        const auto result = std::make_pair(rawL, rawR);
        rawL = rawR = 0.0f;
        unlock();
        return result;
    }

    // Reads without resetting (tests and diagnostics).
    std::pair<float, float> peek() noexcept
    {
        lock();
        const auto result = std::make_pair(rawL, rawR);
        unlock();
        return result;
    }

    void lock() noexcept
    {
        while (busy.test_and_set(std::memory_order_acquire)) {}
    }
    void unlock() noexcept { busy.clear(std::memory_order_release); }

private:
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    float rawL = 0.0f;
    float rawR = 0.0f;
};

} // namespace tavo
