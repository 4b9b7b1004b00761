/*
 * Checks the record of keys and sustain pedals that each MIDI source holds down, which becomes
 * note-offs and pedal-ups when that source goes away. The tests feed raw three-byte messages
 * through observe, then release one port, one client or everything and compare the messages
 * delivered. Sources are told apart by client and port, so one never lets go of another's keys,
 * and a source that holds nothing is no longer counted.
 */
#include "engine/midi/MidiSourceHolds.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavo {
namespace {

using Bytes = std::vector<MidiBytes>;

constexpr MidiSourceAddress keyboard { 24, 0 };
constexpr MidiSourceAddress keyboardPort2 { 24, 1 };
constexpr MidiSourceAddress program { 130, 0 };

Bytes released(const std::function<void(MidiSourceHolds&, const MidiSourceHolds::Deliver&)>& release,
               MidiSourceHolds& holds)
{
    Bytes out;
    release(holds, [&](MidiBytes m) { out.push_back(m); });
    return out;
}

TEST(MidiSourceHolds, ReleasesWhatASourceStillHoldsPerChannelKeysThenPedal)
{
    MidiSourceHolds holds;
    for (const MidiBytes m : Bytes { { 0x90, 64, 100 }, { 0x90, 60, 100 }, { 0xB0, 64, 127 }, { 0x90, 67, 90 },
                                     { 0x80, 67, 0 },   // released: not held any more
                                     { 0x93, 48, 80 }, { 0x93, 50, 80 }, { 0x93, 50, 0 }, // velocity 0 is off
                                     { 0xB5, 64, 100 }, { 0xB5, 64, 20 },                  // pedal up again
                                     { 0xB3, 64, 64 },                                     // 64 counts as down
                                     { 0xB0, 1, 90 }, { 0xE0, 0, 100 }, { 0xA0, 60, 5 } }) // not tracked
        holds.observe(keyboard, m);
    holds.observe(program, { 0x90, 72, 100 });
    // Keys 60 and 64 on channel 0 and 48 on channel 3 from the keyboard, plus the program's 72;
    // the two pedals still down are not counted.
    EXPECT_EQ(holds.heldKeyCount(), 4u);

    const auto out = released([](auto& h, const auto& d) { h.releaseSource(keyboard, d); }, holds);
    // Key 64 was pressed before 60 but is released after it: keys go in ascending order, and
    // channel 0 is finished, pedal included, before channel 3 begins.
    EXPECT_EQ(out, (Bytes { { 0x80, 60, 0 }, { 0x80, 64, 0 }, { 0xB0, 64, 0 }, { 0x83, 48, 0 }, { 0xB3, 64, 0 } }));
    EXPECT_EQ(holds.heldKeyCount(), 1u) << "the other source keeps its key";
    EXPECT_TRUE(released([](auto& h, const auto& d) { h.releaseSource(keyboard, d); }, holds).empty())
        << "a source is released once";
}

TEST(MidiSourceHolds, AClientExitReleasesEveryPortOfThatClientOnly)
{
    MidiSourceHolds holds;
    holds.observe(keyboard, { 0x90, 60, 100 });
    holds.observe(keyboardPort2, { 0xB1, 64, 127 });
    holds.observe(program, { 0x90, 61, 100 });
    // Another source's note-off for the same key is that source's business.
    holds.observe(program, { 0x80, 60, 0 });

    EXPECT_EQ(released([](auto& h, const auto& d) { h.releaseClient(24, d); }, holds),
              (Bytes { { 0x80, 60, 0 }, { 0xB1, 64, 0 } }));
    EXPECT_EQ(released([](auto& h, const auto& d) { h.releaseAll(d); }, holds), (Bytes { { 0x80, 61, 0 } }));
    EXPECT_EQ(holds.sourceCount(), 0u);
}

TEST(MidiSourceHolds, ASourceThatLetGoOfEverythingIsForgotten)
{
    MidiSourceHolds holds;
    // Clients 128 to 227 give a hundred distinct addresses that fit in eight bits, so an entry
    // left behind by any of them shows in the final count.
    for (int client = 128; client < 228; ++client)
    {
        const MidiSourceAddress passing { static_cast<std::uint8_t>(client), 0 };
        holds.observe(passing, { 0x90, 60, 100 });
        holds.observe(passing, { 0xB0, 64, 127 });
        holds.observe(passing, { 0x80, 60, 0 });
        holds.observe(passing, { 0xB0, 64, 0 });
        holds.observe(passing, { 0x80, 61, 0 }); // a note-off for a key it never held
    }
    EXPECT_EQ(holds.sourceCount(), 0u);
}

} // namespace
} // namespace tavo
