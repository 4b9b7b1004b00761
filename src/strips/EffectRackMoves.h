#pragma once

#include "model/AudioPluginSlot.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tavo {

// The effect rack's reordering arithmetic. The rack lists only the slots that hold an effect (a setlist may
// also carry empty slots, which stay in the strip's list unseen), so a move made in the rack is first stated in
// rack positions and then carried over to the strip's full slot list through the slots' ids.
// Pure. Thread: any.
struct EffectRackMoves
{
    // A list move: the slots at `fromOffsets` land before the slot now at `toOffset` (counted before the move).
    struct Move
    {
        std::vector<std::size_t> fromOffsets;
        std::size_t toOffset = 0;
        friend bool operator==(const Move&, const Move&) = default;
    };

    // The slots the rack lists: those with a plugin path, in chain order.
    static std::vector<AudioPluginSlot> rackSlots(const std::vector<AudioPluginSlot>& slots);

    // Up moves the slot before its predecessor; down after its successor. None at the ends of the list
    // (or for a position past it), so a stale press does nothing.
    static std::optional<Move> up(std::size_t position, std::size_t rackCount);
    static std::optional<Move> down(std::size_t position, std::size_t rackCount);

    // The same move in the strip's full list. A destination past the last listed slot lands right after it, so
    // unlisted slots keep their places. None when a position is not in the rack's list.
    static std::optional<Move> toSlotIndices(const Move& rackMove, const std::vector<AudioPluginSlot>& slots);

    // What a list move does to a list (the engine's rule), for checking a mapping against it.
    template <typename T>
    static std::vector<T> apply(const std::vector<T>& list, const Move& move);
};

template <typename T>
std::vector<T> EffectRackMoves::apply(const std::vector<T>& list, const Move& move)
{
    std::vector<bool> moving(list.size(), false);
    for (const auto offset : move.fromOffsets)
        if (offset < list.size())
            moving[offset] = true;
    std::vector<T> before, moved, after;
    for (std::size_t i = 0; i < list.size(); ++i)
        (moving[i] ? moved : (i < move.toOffset ? before : after)).push_back(list[i]);
    before.insert(before.end(), moved.begin(), moved.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

} // namespace tavo
