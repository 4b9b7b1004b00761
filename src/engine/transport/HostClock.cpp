/*
 * Serves the steady clock's time since its own epoch as unsigned nanoseconds, through one
 * stateless object built on the first call to steady().
 */
#include "engine/transport/HostClock.h"

namespace tavo {

namespace {

class SteadyClock final : public HostClock
{
public:
    std::uint64_t nowNanos() const noexcept override
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    }
};

} // namespace

const HostClock& HostClock::steady()
{
    static const SteadyClock clock;
    return clock;
}

} // namespace tavo
