#pragma once

#include <chrono>
#include <cstdint>

namespace tavo {

// The host time: nanoseconds of a steady clock. The app uses the steady clock; tests drive their own.
// Thread: any, the audio thread included; nowNanos must not block or allocate.
class HostClock
{
public:
    virtual ~HostClock() = default;
    virtual std::uint64_t nowNanos() const noexcept = 0;

    // The process-wide steady clock.
    static const HostClock& steady();
};

} // namespace tavo
