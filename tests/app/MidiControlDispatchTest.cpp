/*
 * Checks the stateless rules that turn a raw MIDI message into control actions. A message is
 * reduced to a binding of type, channel and number, the binding is compared with the list of
 * assignments, and each match yields an action with a value from 0 to 1 and a trigger flag. The
 * only memory between messages is the set of held bindings that the caller passes in, so the order
 * of messages matters. The last test covers the way back, from such a value to MIDI data.
 */
#include "app/MidiControlDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Kind = MidiControlKind;

TEST(MidiControlDispatch, EachKindHasItsScopeTriggerRuleAndAddressing)
{
    // The three answers are independent: channelReverb addresses a strip but is not global, while
    // the performance kinds are global and address none.
    struct Rule
    {
        Kind kind;
        bool global;
        bool triggerOnly;
        bool strip;
    };
    const std::vector<Rule> rules {
        { Kind::panic, false, true, false },
        { Kind::tapTempo, false, true, false },
        { Kind::channelVolume, true, false, true },
        { Kind::channelGain, true, false, true },
        { Kind::channelReverb, false, false, true },
        { Kind::channelMute, false, true, true },
        { Kind::channelSolo, false, true, true },
        { Kind::masterVolume, false, false, false },
        { Kind::masterMute, false, true, false },
        { Kind::performancePitchBend, true, false, false },
        { Kind::performanceModulation, true, false, false },
        { Kind::performanceSustain, true, false, false },
        { Kind::performanceExpression, true, false, false },
    };
    // A kind added without a row here fails at once instead of going unchecked.
    ASSERT_EQ(rules.size(), allMidiControlKinds.size());
    for (const auto& rule : rules)
    {
        EXPECT_EQ(isStoredGlobally(rule.kind), rule.global) << toText(rule.kind);
        EXPECT_EQ(actsOnTriggerOnly(rule.kind), rule.triggerOnly) << toText(rule.kind);
        EXPECT_EQ(addressesStrip(rule.kind), rule.strip) << toText(rule.kind);
    }
}

TEST(MidiControlDispatch, BindingsTakeTypeChannelAndNumber)
{
    // The high half of the status is the type and the low half the channel, so 0x93 splits into
    // 0x90 and channel 3.
    EXPECT_EQ(bindingForMessage(0x93, 60), (MidiControlBinding { 0x90, 3, 60 }));
    EXPECT_EQ(bindingForMessage(0x80, 61), (MidiControlBinding { 0x80, 0, 61 }));
    EXPECT_EQ(bindingForMessage(0xBF, 7), (MidiControlBinding { 0xB0, 15, 7 }));
    // Data 1 of a pitch bend is part of its value and changes as the wheel moves. A fixed number
    // keeps one binding valid for every position.
    EXPECT_EQ(bindingForMessage(0xE1, 99), (MidiControlBinding { 0xE0, 1, 0 })) << "pitch bend has number 0";
    // Note-off, note-on, controller and pitch bend can be learned, on any channel.
    for (const std::uint8_t status : { 0x80, 0x9F, 0xB0, 0xE5 })
        EXPECT_TRUE(isLearnableMessage(status)) << int(status);
    // Key pressure, program change, channel pressure and system messages are refused, and so is
    // 0x40, which lacks the high bit of a status byte.
    for (const std::uint8_t status : { 0xA0, 0xC0, 0xD0, 0xF0, 0xF8, 0xFC, 0x40 })
        EXPECT_FALSE(isLearnableMessage(status)) << int(status);
}

struct Message
{
    std::uint8_t status, data1, data2;
};

// Runs the messages through one held-trigger set; what each one yields.
std::vector<std::vector<MidiControlAction>> run(const std::vector<MidiControlAssignment>& assignments,
                                                const std::vector<Message>& messages,
                                                std::unordered_set<MidiControlBinding>* held = nullptr)
{
    // Used when the caller passes no set, so such a run begins with nothing held.
    std::unordered_set<MidiControlBinding> own;
    auto& set = held ? *held : own;
    std::vector<std::vector<MidiControlAction>> results;
    // One set serves all messages, since a rise can only be told from what came before. Each
    // message adds one result, even an empty one, so a result's index is its message's index.
    for (const auto& m : messages)
        results.push_back(matchMidiControls(m.status, m.data1, m.data2, assignments, set));
    return results;
}

TEST(MidiControlDispatch, AControllerTriggersOncePerRiseThrough64)
{
    const std::vector<MidiControlAssignment> mute { { { Kind::channelMute, 1 }, { 0xB0, 0, 20 } } };
    // The numbers sent are 0, 80, 100, 30 and 90. 80 rises and triggers, 100 is still held, 30
    // releases, and 90 is a new rise.
    const auto results = run(mute, { { 0xB0, 20, 0 }, { 0xB0, 20, 80 }, { 0xB0, 20, 100 }, { 0xB0, 20, 30 },
                                     { 0xB0, 20, 90 } });
    std::vector<bool> triggers;
    for (const auto& r : results)
    {
        // A message that does not trigger still yields an action, because kinds that follow the
        // value need each step.
        ASSERT_EQ(r.size(), 1u);
        triggers.push_back(r[0].trigger);
    }
    EXPECT_EQ(triggers, (std::vector<bool> { false, true, false, false, true }));
    EXPECT_FLOAT_EQ(results[1][0].value, 80.0f / 127.0f);
    EXPECT_EQ(results[1][0].channelIndex, std::optional<std::int64_t>(1));
}

TEST(MidiControlDispatch, NotesTriggerOnNoteOnWithVelocityAndGiveVelocityAsValue)
{
    const std::vector<MidiControlAssignment> volume { { { Kind::channelVolume, 2 }, { 0x90, 0, 60 } } };
    const auto results = run(volume, { { 0x90, 60, 127 }, { 0x90, 60, 0 }, { 0x80, 60, 64 }, { 0x91, 60, 100 },
                                       { 0x90, 61, 100 } });
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[0][0], (MidiControlAction { Kind::channelVolume, 2, 1.0f, true }));
    ASSERT_EQ(results[1].size(), 1u);
    // A note-on with velocity 0 keeps the type 0x90, so it still matches and brings the value down
    // to 0, but it does not trigger.
    EXPECT_EQ(results[1][0], (MidiControlAction { Kind::channelVolume, 2, 0.0f, false }));
    EXPECT_TRUE(results[2].empty()) << "a note-off is another status type";
    EXPECT_TRUE(results[3].empty()) << "another MIDI channel";
    EXPECT_TRUE(results[4].empty()) << "another key";
}

TEST(MidiControlDispatch, PitchBendMatchesNumberZeroAndNeverTriggers)
{
    // Both assignments share one binding. panic acts on triggers only, so the wheel can match it
    // but never set it off.
    const std::vector<MidiControlAssignment> bend { { { Kind::performancePitchBend, std::nullopt }, { 0xE0, 0, 0 } },
                                                    { { Kind::panic, std::nullopt }, { 0xE0, 0, 0 } } };
    // The value is data 2 times 128 plus data 1: 64 and 0 give 8192, 127 and 127 give 16383, and 0
    // and 5 give 5.
    const auto results = run(bend, { { 0xE0, 0, 64 }, { 0xE0, 127, 127 }, { 0xE0, 5, 0 } });
    ASSERT_EQ(results[0].size(), 2u) << "every matched assignment runs, in list order";
    EXPECT_EQ(results[0][0].kind, Kind::performancePitchBend);
    EXPECT_EQ(results[0][1].kind, Kind::panic);
    EXPECT_FLOAT_EQ(results[0][0].value, 8192.0f / 16383.0f);
    EXPECT_FALSE(results[0][0].trigger);
    EXPECT_FLOAT_EQ(results[1][0].value, 1.0f);
    EXPECT_FLOAT_EQ(results[2][0].value, 5.0f / 16383.0f) << "data 1 is the low byte, not the number";
}

TEST(MidiControlDispatch, UnmatchedAndUnlearnableMessagesLeaveTheHeldSetAlone)
{
    const std::vector<MidiControlAssignment> solo { { { Kind::channelSolo, 0 }, { 0xB0, 0, 20 } } };
    // Controller 21 is marked as held although no assignment uses it.
    std::unordered_set<MidiControlBinding> held { { 0xB0, 0, 21 } };
    // The value 0 would count as a release of controller 21 if it were matched. Without an
    // assignment it is ignored and the entry stays.
    const auto results = run(solo, { { 0xB0, 21, 0 }, { 0xC0, 20, 0 }, { 0xB0, 20, 64 } }, &held);
    EXPECT_TRUE(results[0].empty());
    EXPECT_TRUE(results[1].empty());
    EXPECT_TRUE(results[2][0].trigger) << "64 counts as pressed";
    EXPECT_EQ(held, (std::unordered_set<MidiControlBinding> { { 0xB0, 0, 21 }, { 0xB0, 0, 20 } }));
}

TEST(MidiControlDispatch, PerformanceValuesRoundHalvesAwayFromZero)
{
    EXPECT_EQ(controllerValue(0.0f), 0);
    EXPECT_EQ(controllerValue(1.0f), 127);
    // 63.5 lies halfway between two controller values and goes up to 64.
    EXPECT_EQ(controllerValue(63.5f / 127.0f), 64);
    // Input beyond the range is held at its end: 2 gives 127 here, and -1 gives 0 for the pitch
    // bend below.
    EXPECT_EQ(controllerValue(2.0f), 127);
    EXPECT_EQ(pitchBendWord(0.0f), 0);
    EXPECT_EQ(pitchBendWord(1.0f), 16383);
    // The wheel's centre survives the trip to a fraction and back without drifting by a step.
    EXPECT_EQ(pitchBendWord(8192.0f / 16383.0f), 8192);
    EXPECT_EQ(pitchBendWord(-1.0f), 0);
}

} // namespace
} // namespace tavo
