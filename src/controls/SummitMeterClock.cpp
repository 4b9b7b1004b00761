/*
 * Drives the registered callbacks from one repeating scheduler timer. add() starts the timer with
 * the first live entry, and tickAll() walks the list by index. remove() only blanks a key, so that
 * entries keep their positions during a walk; compact() then erases the blanks and cancels the
 * timer when the list is empty.
 */
#include "controls/SummitMeterClock.h"

#include <algorithm>

namespace tavo {

SummitMeterClock::SummitMeterClock(MainScheduler& mainScheduler, double rate)
    : scheduler(mainScheduler), ticksPerSecond(rate)
{
}

void SummitMeterClock::add(const void* key, Tick tick)
{
    if (key == nullptr || contains(key))
        return;
    ticks.push_back({ key, std::move(tick) });
    // Blanked entries are not counted, so 1 means the new entry is the only live one. At 120 ticks
    // a second the period is 1/120 s, about 8.3 ms.
    if (size() == 1)
        timer = scheduler.every(MainScheduler::Duration { 1.0 / ticksPerSecond }, [this] { tickAll(); });
}

void SummitMeterClock::remove(const void* key)
{
    for (auto& entry : ticks)
        if (entry.key == key)
            entry.key = nullptr; // dropped after the running tick, if any
    if (! ticking)
        compact();
}

std::size_t SummitMeterClock::size() const
{
    return static_cast<std::size_t>(std::count_if(ticks.begin(), ticks.end(), [](const Entry& e) { return e.key != nullptr; }));
}

bool SummitMeterClock::contains(const void* key) const
{
    return key != nullptr && std::any_of(ticks.begin(), ticks.end(), [key](const Entry& e) { return e.key == key; });
}

void SummitMeterClock::tickAll()
{
    ticking = true;
    // Indexes, not iterators: a tick may register another meter.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i].key != nullptr)
            ticks[i].tick();
    ticking = false;
    compact();
}

void SummitMeterClock::compact()
{
    std::erase_if(ticks, [](const Entry& e) { return e.key == nullptr; });
    if (ticks.empty())
        timer.cancel();
}

} // namespace tavo
