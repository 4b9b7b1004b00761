#pragma once

#include "model/MainScheduler.h"

#include <functional>
#include <vector>

namespace tavo {

// The one tick source of every level meter: a single repeating main-thread timer at 120 ticks a second
// that runs each registered meter's tick in registration order. The timer runs only while a meter is
// registered. The scheduler's timer keeps firing while menus are tracked; tests drive it with virtual time.
// Thread: message thread only.
class SummitMeterClock
{
public:
    static constexpr double defaultRate = 120.0;

    using Tick = std::function<void()>;

    explicit SummitMeterClock(MainScheduler& scheduler, double ticksPerSecond = defaultRate);
    SummitMeterClock(const SummitMeterClock&) = delete;
    SummitMeterClock& operator=(const SummitMeterClock&) = delete;

    double rate() const { return ticksPerSecond; }

    // Registers a tick under a key (the meter); a key registers once. Removing during a tick is safe.
    void add(const void* key, Tick tick);
    void remove(const void* key);
    bool contains(const void* key) const;
    std::size_t size() const;

    // Runs every registered tick once (what the timer does each 1/120 s).
    void tickAll();

private:
    void compact();

    struct Entry
    {
        const void* key;
        Tick tick;
    };

    MainScheduler& scheduler;
    const double ticksPerSecond;
    std::vector<Entry> ticks;
    MainScheduler::Handle timer;
    bool ticking = false;
};

} // namespace tavo
