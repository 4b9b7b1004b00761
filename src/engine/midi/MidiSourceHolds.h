#pragma once

#include "engine/midi/MidiBytes.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tavo {

// A sequencer address: client and port.
struct MidiSourceAddress
{
    std::uint8_t client = 0;
    std::uint8_t port = 0;

    friend bool operator==(const MidiSourceAddress&, const MidiSourceAddress&) = default;
};

// The keys and sustain pedals each MIDI source holds down, so that what it leaves held when it goes away (a
// keyboard unplugged, a program quit: the system sends no note-off) or when the system drops its events (an
// input overrun) can be released.
//
// Release gives, for each MIDI channel of the source in order, a note-off (0x8n, key, 0) for every held key in
// key order, then sustain off (0xBn, 64, 0) when its pedal is down; then the source is forgotten. The caller
// sends these down the same road as every other message.
//
// Only the source's own messages count: a note-off for its key from another source does not release it here
// (releasing twice is harmless, a stuck note is not).
//
// Thread: one thread at a time (the MIDI input thread). Memory for the first few sources is reserved up front;
// a source that holds nothing is forgotten, so a long session with many passing programs does not grow it.
class MidiSourceHolds
{
public:
    using Deliver = std::function<void(MidiBytes)>;

    MidiSourceHolds();

    // Takes note of one message the source sent.
    void observe(MidiSourceAddress source, MidiBytes message);

    // Releases what one port, every port of one client, or every source holds.
    void releaseSource(MidiSourceAddress source, const Deliver& deliver);
    void releaseClient(std::uint8_t client, const Deliver& deliver);
    void releaseAll(const Deliver& deliver);

    std::size_t heldKeyCount() const;
    std::size_t sourceCount() const { return sources.size(); }

private:
    struct Held
    {
        MidiSourceAddress source;
        std::array<std::bitset<128>, 16> keys {};
        std::bitset<16> sustain {};

        bool empty() const;
    };

    Held* find(MidiSourceAddress source);
    static void release(const Held& held, const Deliver& deliver);
    void releaseWhere(const std::function<bool(const Held&)>& matches, const Deliver& deliver);

    std::vector<Held> sources;
};

} // namespace tavo
