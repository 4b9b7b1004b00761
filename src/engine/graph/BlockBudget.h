#pragma once

#include <cstdint>

namespace tavo {

// The time one block of the graph may spend waiting for work done elsewhere (plug-ins in host processes): the
// whole block must be rendered within its period, so every wait of the block ends at one deadline, the period
// less what the graph's own work takes (an estimate from the last blocks: the largest recent block time spent
// on anything but waiting, forgotten slowly) and less a margin for the device and the rest of the system. A
// node that waits for its host uses the block's deadline however late in the block the graph reaches it, so
// hosts crossed one after another never add up to more than the period.
// The graph makes the budget of the block it renders current on its rendering thread (Scope); a node rendered
// outside a graph finds none.
// Thread: the rendering thread; no allocation, no lock, no system call.
class BlockBudget
{
public:
    // A share of every period left to the device and the system: the device's own work, a late wake-up.
    static constexpr double marginShare = 0.15;
    // However long the graph's own work takes, a host is waited for during at least this share of the period.
    static constexpr double minimumWaitShare = 0.25;

    // The budget of the block the calling thread is rendering, or null.
    static BlockBudget* current() noexcept;

    // The monotonic clock every deadline is on (CLOCK_MONOTONIC, as the render exchange's futex waits use).
    static std::int64_t nowNanos() noexcept;

    // Makes the budget current on this thread for one block, from start for a period.
    class Scope
    {
    public:
        Scope(BlockBudget& budget, std::int64_t start, std::int64_t periodNanos) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BlockBudget& budget;
        BlockBudget* previous;
    };

    // When every wait of this block ends.
    std::int64_t deadline() const noexcept { return blockDeadline; }
    // A node waited this long for its host (not the graph's own work).
    void addWait(std::int64_t nanos) noexcept { waited += nanos; }
    // The graph's own work per block, as estimated now.
    std::int64_t ownWorkNanos() const noexcept { return ownWork; }

private:
    void begin(std::int64_t start, std::int64_t periodNanos) noexcept;
    void end(std::int64_t now) noexcept;

    std::int64_t blockStart = 0;
    std::int64_t blockDeadline = 0;
    std::int64_t waited = 0;
    std::int64_t ownWork = 0;
};

} // namespace tavo
