/*
 * Translates effect reorderings between two numberings: positions among the slots that hold a
 * plugin, and indices in the full slot list. The up and down functions state a move in rack
 * positions, and toSlotIndices maps that move by rebuilding the list of occupied indices.
 */
#include "strips/EffectRackMoves.h"

#include <algorithm>

namespace tavo {

std::vector<AudioPluginSlot> EffectRackMoves::rackSlots(const std::vector<AudioPluginSlot>& slots)
{
    std::vector<AudioPluginSlot> listed;
    std::copy_if(slots.begin(), slots.end(), std::back_inserter(listed),
                 [](const AudioPluginSlot& slot) { return ! slot.pluginPath.empty(); });
    return listed;
}

std::optional<EffectRackMoves::Move> EffectRackMoves::up(std::size_t position, std::size_t rackCount)
{
    // The lower bound is tested first because position - 1 would wrap around for an unsigned 0.
    if (position < 1 || position >= rackCount)
        return std::nullopt;
    return Move { { position }, position - 1 };
}

std::optional<EffectRackMoves::Move> EffectRackMoves::down(std::size_t position, std::size_t rackCount)
{
    if (position + 1 >= rackCount)
        return std::nullopt;
    // The destination counts the moving slot itself, hence + 2: in A B C, moving A down gives { 0
    // } to 2, so A lands before C.
    return Move { { position }, position + 2 };
}

std::optional<EffectRackMoves::Move> EffectRackMoves::toSlotIndices(const Move& rackMove,
                                                                    const std::vector<AudioPluginSlot>& slots)
{
    // Index in `slots` of each listed slot, in rack order.
    std::vector<std::size_t> listedIndex;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (! slots[i].pluginPath.empty())
            listedIndex.push_back(i);

    Move mapped;
    for (const auto position : rackMove.fromOffsets)
    {
        if (position >= listedIndex.size())
            return std::nullopt;
        mapped.fromOffsets.push_back(listedIndex[position]);
    }
    if (rackMove.toOffset > listedIndex.size())
        return std::nullopt;
    // With slots A, empty, B the listed indices are 0 and 2. Rack destination 1 becomes 2, and
    // rack destination 2, the end, becomes 3.
    if (rackMove.toOffset < listedIndex.size())
        mapped.toOffset = listedIndex[rackMove.toOffset];
    else
        mapped.toOffset = listedIndex.empty() ? slots.size() : listedIndex.back() + 1;
    return mapped;
}

} // namespace tavo
