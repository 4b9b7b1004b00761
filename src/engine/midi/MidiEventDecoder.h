#pragma once

#include "engine/midi/MidiBytes.h"

#include <array>
#include <cstddef>
#include <vector>

struct snd_seq_event;

namespace tavo {

// The MIDI 1.0 messages one sequencer event stands for: none, one, or up to four for a 14-bit controller or a
// registered or non-registered parameter.
struct DecodedMidi
{
    std::array<MidiBytes, 4> messages {};
    std::size_t count = 0;

    const MidiBytes* begin() const { return messages.data(); }
    const MidiBytes* end() const { return messages.data() + count; }
    std::vector<MidiBytes> toVector() const { return { begin(), end() }; }
};

// Turns ALSA sequencer events into the status, data 1 and data 2 routing takes, as a MIDI 1.0 cable would have
// carried them. Events that are not a short channel or system-common message (SysEx, real-time, the
// sequencer's own bookkeeping) give nothing; so does a note or controller number above 127 from a faulty
// client. Values out of range are clamped.
//
// 14-bit controllers (CONTROL14) and parameters (REGPARAM, NONREGPARAM), which programs and the kernel's
// conversion of MIDI 2.0 devices send, are split into 7-bit control changes: MSB then LSB; a parameter as
// number MSB and LSB (101/100 registered, 99/98 non-registered) then data entry MSB (6) and LSB (38).
//
// Thread: any. Pure.
class MidiEventDecoder
{
public:
    static DecodedMidi decode(const snd_seq_event& event);

    // Whether the event is an announce that the system's clients or ports changed.
    static bool isSourceListChange(const snd_seq_event& event);
};

} // namespace tavo
