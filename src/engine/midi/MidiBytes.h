#pragma once

#include <cstdint>

namespace tavo {

// One short MIDI message as the engine routes it: status, data 1 and data 2 (0 for a two-byte message). The
// MIDI channel stays in the status byte's low nibble.
struct MidiBytes
{
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    std::uint8_t kind() const { return static_cast<std::uint8_t>(status & 0xF0); }
    std::uint8_t channel() const { return static_cast<std::uint8_t>(status & 0x0F); }
    bool isNoteOn() const { return kind() == 0x90 && data2 > 0; }
    bool isNoteOff() const { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }
    bool isController() const { return kind() == 0xB0; }
    bool isPitchBend() const { return kind() == 0xE0; }

    friend bool operator==(const MidiBytes&, const MidiBytes&) = default;
};

} // namespace tavo
