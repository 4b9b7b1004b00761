#pragma once

#include "model/HashCombine.h"

#include <cstdint>

namespace tavo {

// Which incoming MIDI message drives an assignment. A plain value.
struct MidiControlBinding
{
    std::uint8_t statusType = 0;  // status byte without the channel bits: 0x80, 0x90, 0xB0 or 0xE0
    std::uint8_t midiChannel = 0; // low four bits of the status byte, 0 to 15
    std::uint8_t number = 0;      // note or controller number; 0 for pitch bend

    friend bool operator==(const MidiControlBinding&, const MidiControlBinding&) = default;
};

} // namespace tavo

template <>
struct std::hash<tavo::MidiControlBinding>
{
    std::size_t operator()(const tavo::MidiControlBinding& binding) const noexcept
    {
        std::size_t seed = 0;
        tavo::hashCombine(seed, binding.statusType);
        tavo::hashCombine(seed, binding.midiChannel);
        tavo::hashCombine(seed, binding.number);
        return seed;
    }
};
