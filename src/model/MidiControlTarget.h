#pragma once

#include "model/HashCombine.h"
#include "model/MidiControlKind.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavo {

// What a MIDI assignment drives: a kind and, for the five channel kinds, the 0-based position of the strip in
// the strip row (so moving strips changes what the assignment controls). A plain value.
struct MidiControlTarget
{
    MidiControlKind kind = MidiControlKind::panic;
    std::optional<std::int64_t> channelIndex; // absent for the kinds that address no strip

    friend bool operator==(const MidiControlTarget&, const MidiControlTarget&) = default;
};

} // namespace tavo

// Kind text, then a presence marker, then the index when present, so an absent index never collides with 0.
template <>
struct std::hash<tavo::MidiControlTarget>
{
    std::size_t operator()(const tavo::MidiControlTarget& target) const noexcept
    {
        std::size_t seed = 0;
        tavo::hashCombine(seed, tavo::toText(target.kind));
        tavo::hashCombine(seed, static_cast<int>(target.channelIndex.has_value() ? 1 : 0));
        if (target.channelIndex)
            tavo::hashCombine(seed, *target.channelIndex);
        return seed;
    }
};
