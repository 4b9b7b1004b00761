#pragma once

#include "model/MainScheduler.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tavo {

// A main scheduler on virtual time, for tests: nothing runs until advance() moves the clock. Work runs in
// order of its due time (scheduling order among equal times), including work scheduled by work that falls
// due within the same advance. Time starts at 0 seconds.
// Thread: one thread only (the test's).
class VirtualScheduler final : public MainScheduler
{
public:
    [[nodiscard]] Handle after(Duration delay, std::function<void()> work) override;
    [[nodiscard]] Handle every(Duration interval, std::function<void()> work) override;
    double uptimeSeconds() const override { return now; }

    // Moves the clock forward by the given seconds, running every piece of work that falls due on the way.
    void advance(double seconds);
    // Runs the work due now (posted with no delay) without moving the clock.
    void runDue() { advance(0); }

    // Work still scheduled and not cancelled (a repeating item counts once).
    std::size_t pendingCount() const;

private:
    struct Item
    {
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
        double interval = 0; // > 0 for repeating work
    };
    using Key = std::pair<double, std::uint64_t>; // due time, sequence

    Handle schedule(double due, double interval, std::function<void()> work);

    double now = 0;
    std::uint64_t nextSequence = 0;
    std::map<Key, Item> queue;
};

} // namespace tavo
