/*
 * Checks the value behaviour of the setlist records and of the two enums they use: equality, ids,
 * hashing and conversion to and from text. Most record tests start from makeChannel or makeSong,
 * copy the result and change one thing, because two records built separately already differ by id.
 * The enum tests walk tables of the expected order and spelling, then try texts that must be
 * refused.
 */
#include "model/MidiControlAssignment.h"
#include "model/SongConfig.h"
#include "model/VisualTriggerMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

namespace tavo {
namespace {

// Has two effect slots and one clip mapping because the change table below swaps the slots and
// edits the mapping. Each call makes a new id, so two results are not equal.
ChannelConfig makeChannel()
{
    return ChannelConfig("Keys", 0.85f, 0.5f, 0.0f, false, false, "internal:playback", std::nullopt,
                         { 1.0f, 0.33f, 0.0f }, 0, 127, 0, true, true, false,
                         { AudioPluginSlot("aucd:1:2:3", "Delay", "Maker", std::nullopt),
                           AudioPluginSlot("aucd:4:5:6", "Chorus", "Maker", "AAEC") },
                         "/audio/click.wav", false, 0.0, 4.0, "toggle",
                         { VisualClipMapping(60, "/clips/a.mp4", VisualTriggerMode::hold) });
}

SongConfig makeSong(std::vector<ChannelConfig> channels = {})
{
    return SongConfig("Song", 120, "", 21, 88, std::move(channels), { 0.5f, 0.5f, 0.5f }, {}, {});
}

// Identity is part of equality: records with the same contents but separate ids differ, while a
// copy keeps the id and stays equal until a field changes.
TEST(SetlistRecords, EachConstructedSongOrChannelHasItsOwnIdAndCopiesStayEqualUntilChanged)
{
    const auto first = makeSong();
    const auto second = makeSong();
    EXPECT_NE(first, second);
    EXPECT_NE(makeChannel(), makeChannel());

    auto copy = first;
    EXPECT_EQ(copy, first);
    copy.songNotes = "changed";
    EXPECT_NE(copy, first);

    // Slots and mappings may keep an id given by the caller.
    const AudioPluginSlot slot("aucd:1:2:3", "Delay", "Maker", std::nullopt);
    // Passing the id in lets a slot be rebuilt as an equal value; the line below leaves it out and
    // gets an unequal one.
    EXPECT_EQ(AudioPluginSlot(slot.id, "aucd:1:2:3", "Delay", "Maker", std::nullopt), slot);
    EXPECT_NE(AudioPluginSlot("aucd:1:2:3", "Delay", "Maker", std::nullopt), slot);
    const VisualClipMapping mapping(64, "/a.mp4", VisualTriggerMode::toggle);
    EXPECT_EQ(VisualClipMapping(mapping.id, 64, "/a.mp4", VisualTriggerMode::toggle), mapping);
}

// Guards against a field being left out of the comparison. Each change must on its own make the
// copy unequal.
TEST(SetlistRecords, ChannelsDifferingInOneDetailAreUnequal)
{
    const auto base = makeChannel();
    // The base has to differ from what each change sets. For example, its plugin state is absent,
    // so setting an empty text is a change, and nextafter moves the end time from 4.0 by the
    // smallest possible step.
    const std::vector<std::pair<const char*, std::function<void(ChannelConfig&)>>> changes {
        { "absent state vs empty state", [](ChannelConfig& c) { c.pluginStateBase64 = ""; } },
        { "one colour component", [](ChannelConfig& c) { c.color[2] = 0.01f; } },
        { "colour with a fourth component", [](ChannelConfig& c) { c.color.push_back(1.0f); } },
        { "transpose", [](ChannelConfig& c) { c.transpose = 1; } },
        { "effect slot order", [](ChannelConfig& c) { std::swap(c.effectSlots[0], c.effectSlots[1]); } },
        { "slot state", [](ChannelConfig& c) { c.effectSlots[1].stateBase64.reset(); } },
        { "mapping trigger mode", [](ChannelConfig& c) { c.visualClipMappings[0].triggerMode = VisualTriggerMode::toggle; } },
        { "end time", [](ChannelConfig& c) { c.playbackEndTime = std::nextafter(4.0, 5.0); } },
        { "id only", [](ChannelConfig& c) { c.id = Uuid {}; } },
    };
    for (const auto& [what, change] : changes)
    {
        // A new copy each time keeps the changes from adding up; otherwise an earlier one would
        // hide a field that is not compared.
        auto changed = base;
        change(changed);
        EXPECT_NE(changed, base) << what;
    }
}

// Equality follows the rules for floating-point numbers and not their bits, so NaN differs from
// itself and the two zeros are equal.
TEST(SetlistRecords, FloatsCompareNumerically)
{
    auto channel = makeChannel();
    channel.volume = std::numeric_limits<float>::quiet_NaN();
    // Comparing a record with itself must still look at its fields; a shortcut for the same
    // address would break this check.
    EXPECT_NE(channel, channel);

    auto positiveZero = makeChannel();
    // Copied and not built anew, so that the ids match and only the sign of the zero differs.
    auto negativeZero = positiveZero;
    positiveZero.reverb = 0.0f;
    negativeZero.reverb = -0.0f;
    EXPECT_EQ(positiveZero, negativeZero);

    // Puts the NaN two levels down, in a channel's colour, to show that the song's comparison
    // reaches that far.
    auto song = makeSong({ makeChannel() });
    song.channels[0].color[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(song, song);
}

// The position of each kind is fixed along with its text, so inserting or reordering a kind fails
// here. Both directions are tested for each row.
TEST(MidiControlKind, TextsArePositionsOrderedAndMatchedExactly)
{
    const std::vector<std::pair<MidiControlKind, const char*>> table {
        { MidiControlKind::panic, "panic" },
        { MidiControlKind::tapTempo, "tap_tempo" },
        { MidiControlKind::channelVolume, "channel_volume" },
        { MidiControlKind::channelGain, "channel_gain" },
        { MidiControlKind::channelReverb, "channel_reverb" },
        { MidiControlKind::channelMute, "channel_mute" },
        { MidiControlKind::channelSolo, "channel_solo" },
        { MidiControlKind::masterVolume, "master_volume" },
        { MidiControlKind::masterMute, "master_mute" },
        { MidiControlKind::performancePitchBend, "performance_pitch_bend" },
        { MidiControlKind::performanceModulation, "performance_modulation" },
        { MidiControlKind::performanceSustain, "performance_sustain" },
        { MidiControlKind::performanceExpression, "performance_expression" },
    };
    // Must hold before the loop, which indexes both lists up to the size of the table.
    ASSERT_EQ(allMidiControlKinds.size(), table.size());
    for (std::size_t position = 0; position < table.size(); ++position)
    {
        const auto [kind, text] = table[position];
        EXPECT_EQ(allMidiControlKinds[position], kind);
        EXPECT_EQ(positionOf(kind), position);
        EXPECT_EQ(midiControlKindAt(position), kind);
        EXPECT_EQ(toText(kind), text);
        EXPECT_EQ(midiControlKindFromText(text), kind);
    }
    // The table has 13 kinds at positions 0 to 12, so 13 is the first position without one and
    // gives no value.
    EXPECT_EQ(midiControlKindAt(13), std::nullopt);
    // Wrong case, another spelling, a trailing space and an empty text are all refused, so nothing
    // is trimmed or folded.
    for (const char* text : { "Panic", "TAP_TEMPO", "tapTempo", "channel_volume ", "" })
        EXPECT_EQ(midiControlKindFromText(text), std::nullopt) << text;
}

TEST(VisualTriggerMode, TextsAndValues)
{
    ASSERT_EQ(allVisualTriggerModes.size(), 2u);
    EXPECT_EQ(allVisualTriggerModes[0], VisualTriggerMode::hold);
    EXPECT_EQ(allVisualTriggerModes[1], VisualTriggerMode::toggle);
    EXPECT_EQ(visualTriggerModeFromText("hold"), VisualTriggerMode::hold);
    EXPECT_EQ(visualTriggerModeFromText("toggle"), VisualTriggerMode::toggle);
    EXPECT_EQ(toText(VisualTriggerMode::toggle), "toggle");
    for (const char* text : { "Toggle", "HOLD", "", "press" })
        EXPECT_EQ(visualTriggerModeFromText(text), std::nullopt) << text;
}

// A target without an index must not be mistaken for one aimed at channel 0, either in a
// comparison or as a key in a hashed container.
TEST(MidiControlAssignment, AbsentIndexDiffersFromIndexZeroInEqualityAndHash)
{
    const MidiControlTarget withoutIndex { MidiControlKind::channelVolume, std::nullopt };
    const MidiControlTarget indexZero { MidiControlKind::channelVolume, 0 };
    EXPECT_NE(withoutIndex, indexZero);
    // Unequal values may share a hash in general; this asks that these two do not, so the hash has
    // to take in whether an index is present.
    EXPECT_NE(std::hash<MidiControlTarget> {}(withoutIndex), std::hash<MidiControlTarget> {}(indexZero));
    EXPECT_EQ(std::hash<MidiControlTarget> {}(indexZero),
              std::hash<MidiControlTarget> {}(MidiControlTarget { MidiControlKind::channelVolume, 0 }));

    const MidiControlAssignment a { indexZero, { 0xB0, 0, 7 } };
    const MidiControlAssignment b { indexZero, { 0xB0, 1, 7 } };
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (MidiControlAssignment { indexZero, { 0xB0, 0, 7 } }));

    // Sets of bindings and of assignments keep equal values once.
    std::unordered_set<MidiControlBinding> bindings { { 0xB0, 0, 7 }, { 0xB0, 0, 7 }, { 0xB0, 0, 8 } };
    // Three bindings go in, two of them equal, so two remain. The assignments a, b, a shrink to
    // two in the same way.
    EXPECT_EQ(bindings.size(), 2u);
    std::unordered_set<MidiControlAssignment> assignments { a, b, a };
    EXPECT_EQ(assignments.size(), 2u);
}

} // namespace
} // namespace tavo
