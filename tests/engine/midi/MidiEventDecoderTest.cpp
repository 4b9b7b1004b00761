/*
 * Checks how ALSA sequencer events turn into raw MIDI messages, and which events mean that the
 * list of MIDI sources has changed. The first test runs a table: each row builds an event, decodes
 * it and compares the result with the exact messages expected, in order. An empty list stands for
 * an event that must yield nothing. The second test takes one event and changes its sender and
 * type step by step, so that each condition is seen to matter by itself.
 */
#include "engine/midi/MidiEventDecoder.h"
#include "engine/midi/MidiTestEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavo::testing {
namespace {

using Bytes = std::vector<MidiBytes>;

// Values wider than 7 bits are cut into two halves. Pitch bend runs from -8192 to 8191 and is
// shifted up by 8192 first, so 0 becomes 8192 = 64 * 128 + 0, sent low half first as 0, 64. Song
// position 200 = 1 * 128 + 72 gives 72, 1. For the 14-bit controllers and parameters the high half
// goes first: 0x0ABC gives 0x15 in controller 6, then 0x3C in controller 38.
TEST(MidiEventDecoder, SequencerEventsBecomeMidiOneMessages)
{
    struct Case
    {
        const char* name;
        snd_seq_event_t event;
        // Each message has three byte places; where MIDI sends two bytes, as for program change,
        // the third is 0. The order counts, since the lists are compared element by element.
        Bytes bytes;
    };
    // Numbers and values out of range are treated differently: controller 300 yields no message,
    // while value 1000 on controller 7 is sent as 127 and a parameter value of -3 as 0.
    const std::vector<Case> cases = {
        { "note-on", noteEvent(SND_SEQ_EVENT_NOTEON, 3, 60, 90), { { 0x93, 60, 90 } } },
        { "note-on velocity 0 stays a note-on", noteEvent(SND_SEQ_EVENT_NOTEON, 0, 61, 0), { { 0x90, 61, 0 } } },
        { "note-off", noteEvent(SND_SEQ_EVENT_NOTEOFF, 15, 62, 40), { { 0x8F, 62, 40 } } },
        { "poly pressure", noteEvent(SND_SEQ_EVENT_KEYPRESS, 1, 63, 20), { { 0xA1, 63, 20 } } },
        { "controller", controlEvent(SND_SEQ_EVENT_CONTROLLER, 2, 64, 127), { { 0xB2, 64, 127 } } },
        { "program change is two bytes", controlEvent(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5), { { 0xC0, 5, 0 } } },
        { "channel pressure is two bytes", controlEvent(SND_SEQ_EVENT_CHANPRESS, 4, 0, 99), { { 0xD4, 99, 0 } } },
        { "pitch bend centre", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0), { { 0xE0, 0, 64 } } },
        { "pitch bend lowest", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), { { 0xE0, 0, 0 } } },
        { "pitch bend highest", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), { { 0xE0, 127, 127 } } },
        { "song position", controlEvent(SND_SEQ_EVENT_SONGPOS, 0, 0, 200), { { 0xF2, 72, 1 } } },

        // 14-bit controllers: MSB at the controller, LSB at controller + 32.
        { "14-bit modulation", controlEvent(SND_SEQ_EVENT_CONTROL14, 0, 1, 0x2A55), { { 0xB0, 1, 0x54 },
                                                                                       { 0xB0, 33, 0x55 } } },
        { "14-bit volume on channel 10", controlEvent(SND_SEQ_EVENT_CONTROL14, 9, 7, 16383),
          { { 0xB9, 7, 127 }, { 0xB9, 39, 127 } } },
        { "14-bit controller 31, the last with an LSB", controlEvent(SND_SEQ_EVENT_CONTROL14, 0, 31, 128),
          { { 0xB0, 31, 1 }, { 0xB0, 63, 0 } } },
        { "14-bit value out of range is clamped", controlEvent(SND_SEQ_EVENT_CONTROL14, 0, 2, 40000),
          { { 0xB0, 2, 127 }, { 0xB0, 34, 127 } } },
        { "CONTROL14 of a 7-bit controller is one message", controlEvent(SND_SEQ_EVENT_CONTROL14, 1, 64, 127),
          { { 0xB1, 64, 127 } } },

        // Parameters: number MSB, number LSB, data entry MSB (6), data entry LSB (38).
        { "RPN 0 (pitch-bend range) = 12 semitones", controlEvent(SND_SEQ_EVENT_REGPARAM, 0, 0, 12 << 7),
          { { 0xB0, 101, 0 }, { 0xB0, 100, 0 }, { 0xB0, 6, 12 }, { 0xB0, 38, 0 } } },
        { "RPN 1 (fine tuning) on channel 3", controlEvent(SND_SEQ_EVENT_REGPARAM, 2, 1, 0x2000),
          { { 0xB2, 101, 0 }, { 0xB2, 100, 1 }, { 0xB2, 6, 64 }, { 0xB2, 38, 0 } } },
        { "NRPN 0x1234 = 0x0ABC", controlEvent(SND_SEQ_EVENT_NONREGPARAM, 0, 0x1234, 0x0ABC),
          { { 0xB0, 99, 0x24 }, { 0xB0, 98, 0x34 }, { 0xB0, 6, 0x15 }, { 0xB0, 38, 0x3C } } },
        { "parameter value out of range is clamped", controlEvent(SND_SEQ_EVENT_NONREGPARAM, 0, 5, -3),
          { { 0xB0, 99, 0 }, { 0xB0, 98, 5 }, { 0xB0, 6, 0 }, { 0xB0, 38, 0 } } },

        // A faulty client's numbers above the range are dropped, not moved onto another note or controller.
        { "note 200", noteEvent(SND_SEQ_EVENT_NOTEON, 0, 200, 100), {} },
        { "note-off for note 128", noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, 128, 0), {} },
        { "poly pressure on note 255", noteEvent(SND_SEQ_EVENT_KEYPRESS, 0, 255, 10), {} },
        { "controller 300", controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 300, 1), {} },
        { "controller 128", controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 128, 1), {} },
        { "14-bit controller 200", controlEvent(SND_SEQ_EVENT_CONTROL14, 0, 200, 1), {} },
        { "parameter number above 14 bits", controlEvent(SND_SEQ_EVENT_REGPARAM, 0, 16384, 1), {} },
        { "velocity out of range is clamped", noteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 200), { { 0x90, 60, 127 } } },
        { "controller value out of range is clamped", controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 7, 1000),
          { { 0xB0, 7, 127 } } },

        { "timing clock (one byte) is skipped", seqEvent(SND_SEQ_EVENT_CLOCK), {} },
        { "start is skipped", seqEvent(SND_SEQ_EVENT_START), {} },
        { "SysEx is skipped", seqEvent(SND_SEQ_EVENT_SYSEX), {} },
        { "a subscription notice is skipped", seqEvent(SND_SEQ_EVENT_PORT_SUBSCRIBED), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiEventDecoder::decode(c.event).toVector(), c.bytes) << c.name;
}

// Both the sender and the type must fit. ALSA's system client has the number 0, so the first
// expectation needs an event whose sender is not zero; a fully zeroed event would look like an
// announcement.
TEST(MidiEventDecoder, OnlyTheSystemAnnouncesSourceListChanges)
{
    auto announce = seqEvent(SND_SEQ_EVENT_PORT_START);
    EXPECT_FALSE(MidiEventDecoder::isSourceListChange(announce)) << "only the system client announces";
    announce.source.client = SND_SEQ_CLIENT_SYSTEM;
    EXPECT_TRUE(MidiEventDecoder::isSourceListChange(announce));
    announce.type = SND_SEQ_EVENT_CLIENT_EXIT;
    EXPECT_TRUE(MidiEventDecoder::isSourceListChange(announce));
    // The sender is still the system client here, so this shows that the sender alone is not
    // enough.
    announce.type = SND_SEQ_EVENT_NOTEON;
    EXPECT_FALSE(MidiEventDecoder::isSourceListChange(announce));
}

} // namespace
} // namespace tavo::testing
