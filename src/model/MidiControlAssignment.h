#pragma once

#include "model/HashCombine.h"
#include "model/MidiControlBinding.h"
#include "model/MidiControlTarget.h"

namespace tavo {

// One MIDI assignment: a target bound to a binding. A plain value.
struct MidiControlAssignment
{
    MidiControlTarget target;
    MidiControlBinding binding;

    friend bool operator==(const MidiControlAssignment&, const MidiControlAssignment&) = default;
};

} // namespace tavo

// The target's hash, then the three binding bytes in field order.
template <>
struct std::hash<tavo::MidiControlAssignment>
{
    std::size_t operator()(const tavo::MidiControlAssignment& assignment) const noexcept
    {
        std::size_t seed = std::hash<tavo::MidiControlTarget> {}(assignment.target);
        tavo::hashCombine(seed, assignment.binding.statusType);
        tavo::hashCombine(seed, assignment.binding.midiChannel);
        tavo::hashCombine(seed, assignment.binding.number);
        return seed;
    }
};
