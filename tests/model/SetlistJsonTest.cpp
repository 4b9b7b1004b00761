/*
 * Checks how setlists are turned from JSON text into song records and back. The read tests load
 * fixture files and compare the records with hand-built ones, or look for a path in the error
 * text. The round-trip test writes awkward records, reads them and corrects the expected colours
 * before comparing. The write tests pin exact output and the errors for values that cannot be
 * written. Songs go through expectSongsEqualIgnoringIds, because record ids take part in equality
 * but are not stored. Results are checked with ok() before their value is used.
 */
#include "model/SetlistJson.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace tavo {
namespace {

// Binary mode keeps the bytes exactly as stored, which matters for fixtures with malformed text or
// particular line endings. A file that cannot be opened gives an empty string and a recorded
// failure, and the test goes on.
std::string readFixture(const std::string& name)
{
    std::ifstream stream(std::string(TAVO_FIXTURES_DIR) + "/setlists/" + name, std::ios::binary);
    // EXPECT is needed here because a fatal ASSERT returns without a value, so it compiles only in
    // functions returning void.
    EXPECT_TRUE(stream.good()) << name;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Ids are never saved, so records read back are compared after taking over the ids of the expected ones.
void adoptIds(SongConfig& song, const SongConfig& from)
{
    song.id = from.id;
    // The shorter length bounds this loop and the ones below, so records of different shapes can
    // be passed without indexing past an end. Surplus entries keep their own ids, and the
    // comparison that follows reports the difference.
    for (std::size_t c = 0; c < std::min(song.channels.size(), from.channels.size()); ++c)
    {
        auto& channel = song.channels[c];
        const auto& source = from.channels[c];
        channel.id = source.id;
        for (std::size_t s = 0; s < std::min(channel.effectSlots.size(), source.effectSlots.size()); ++s)
            channel.effectSlots[s].id = source.effectSlots[s].id;
        for (std::size_t m = 0; m < std::min(channel.visualClipMappings.size(), source.visualClipMappings.size()); ++m)
            channel.visualClipMappings[m].id = source.visualClipMappings[m].id;
    }
    for (std::size_t s = 0; s < std::min(song.masterEffectSlots.size(), from.masterEffectSlots.size()); ++s)
        song.masterEffectSlots[s].id = from.masterEffectSlots[s].id;
}

// The actual songs are taken by value because their ids get overwritten, while the caller's result
// stays untouched. A failed ASSERT here leaves only this helper, so the calling test carries on
// with its later checks.
void expectSongsEqualIgnoringIds(std::vector<SongConfig> actual, const std::vector<SongConfig>& expected)
{
    // The sizes must agree before the loop, which indexes both vectors with the same position.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        adoptIds(actual[i], expected[i]);
        EXPECT_EQ(actual[i], expected[i]) << "song " << i;
    }
}

// Builds the channel expected when a file gives none of the channel's keys. Tests change single
// fields of it, so a changed default in the reader has to be matched here.
ChannelConfig defaultChannel(std::vector<AudioPluginSlot> slots = {}, std::vector<VisualClipMapping> mappings = {})
{
    // The arguments are positional: name, volume, gain, reverb, mute, solo, plugin path, plugin
    // state, colour, lowest and highest note, transpose, the sustain, expression and rotor flags,
    // effect slots, then the playback file, loop, start, end and stop mode, and last the clip
    // mappings. Neighbours of the same type can be swapped without a compile error.
    return ChannelConfig("Untitled Channel", 0.85f, 0.5f, 0.0f, false, false, "", std::nullopt,
                         { 1.0f, 0.33f, 0.0f }, 0, 127, 0, true, true, false, std::move(slots), "", false, 0.0,
                         0.0, "toggle", std::move(mappings));
}

SongConfig defaultSong(std::vector<ChannelConfig> channels = {})
{
    // After the name come tempo, notes, first key and key count, then channels, master colour,
    // master effect slots and the song's own MIDI assignments.
    return SongConfig("Untitled Song", 120, "", 21, 88, std::move(channels), { 0.5f, 0.5f, 0.5f }, {}, {});
}

// The inner braces build the target first and the binding second. An absent index is a value of
// its own and differs from index 0, so targets without a channel must pass std::nullopt.
MidiControlAssignment assignment(MidiControlKind kind, std::optional<std::int64_t> index, std::uint8_t status,
                                 std::uint8_t channel, std::uint8_t number)
{
    return { { kind, index }, { status, channel, number } };
}

TEST(SetlistJsonRead, FullFileGivesEveryField)
{
    const auto result = readSetlist(readFixture("load-full.tavo"));
    ASSERT_TRUE(result.ok()) << result.error();

    // Nearly all values here differ from the defaults, so a key that was skipped or stored in the
    // wrong field would show up. The two effect slots also tell a present state from an absent
    // one.
    const std::vector<SongConfig> expected { SongConfig(
        "Intro / Outro \"Live\" \xc3\xa9", 96, "Line one\nLine two\ttabbed", 36, 61,
        { ChannelConfig("Piano Lead", 0.7f, 0.25f, 0.125f, true, true, "aucd:1635085685:1234:5678", "AAEC",
                        { 0.2f, 0.4f, 0.6f }, 48, 96, -12, false, false, true,
                        { AudioPluginSlot("aucd:1635083896:1:2", "Delay", "Maker", "ZZZZ"),
                          AudioPluginSlot("aucd:1635083896:3:4", "Chorus", "Maker", std::nullopt) },
                        "/home/user/click.wav", true, 1.5, 12.25, "rangeEnd",
                        { VisualClipMapping(64, "/clips/a.mp4", VisualTriggerMode::toggle),
                          VisualClipMapping(65, "/clips/b.mp4", VisualTriggerMode::hold) }) },
        { 0.1f, 0.2f, 0.3f }, { AudioPluginSlot("aucd:1635083896:5:6", "Limiter", "Other", std::nullopt) },
        { assignment(MidiControlKind::channelMute, 2, 144, 9, 36) }) };
    expectSongsEqualIgnoringIds(result.value().songs, expected);

    // Status 176 is 0xB0, a MIDI control change, and 144 is 0x90, a note on. The first entry has
    // channel index 0 and the second has none, so the two cases must stay apart when read.
    const std::vector<MidiControlAssignment> expectedGlobal {
        assignment(MidiControlKind::channelVolume, 0, 176, 0, 7),
        assignment(MidiControlKind::tapTempo, std::nullopt, 144, 15, 60),
    };
    EXPECT_EQ(result.value().globalMidiControlAssignments, expectedGlobal);
}

// The three expected channels share their scalar defaults and differ only in their lists. A slot
// without values gets empty texts but an absent state, and a mapping gets note 60 and hold mode.
TEST(SetlistJsonRead, MissingAndNullKeysTakeDefaultsAndShortColoursAreDefaulted)
{
    const auto result = readSetlist(readFixture("load-defaults.tavo"));
    ASSERT_TRUE(result.ok()) << result.error();
    const std::vector<SongConfig> expected {
        defaultSong({ defaultChannel(),
                      defaultChannel({ AudioPluginSlot("", "", "", std::nullopt) },
                                     { VisualClipMapping(60, "", VisualTriggerMode::hold),
                                       VisualClipMapping(60, "", VisualTriggerMode::hold) }),
                      defaultChannel() }),
        defaultSong(),
    };
    expectSongsEqualIgnoringIds(result.value().songs, expected);
    EXPECT_TRUE(result.value().globalMidiControlAssignments.empty());
}

// Looks at the edges of what a field can hold: a number is accepted if its value fits the field,
// however it is spelled in the file.
TEST(SetlistJsonRead, NumbersAreTakenByValueWithinEachFieldsRange)
{
    const auto result = readSetlist(readFixture("load-number-forms.tavo"));
    ASSERT_TRUE(result.ok()) << result.error();
    auto channel = defaultChannel();
    channel.name = "Untitled Channel";
    channel.volume = 1.0f;
    // Equality treats -0 and 0 as the same, so this line does not pin the sign. The round-trip
    // test checks the sign of a negative zero with signbit.
    channel.gain = -0.0f;
    channel.reverb = 0.0f; // 1e-50 is below the smallest float
    // The lowest transpose allowed; the range is -128 to 127, and 200 is rejected in a later test.
    channel.transpose = -128;
    channel.playbackStartTime = 3.0;
    // Playback times are doubles, so 1e300 fits here although it is far beyond the largest float,
    // about 3.4e38.
    channel.playbackEndTime = 1e300;
    // The stop mode is plain text and an unknown one is kept as it is, unlike a trigger mode,
    // where an unknown text fails the read.
    channel.playbackStopMode = "some future mode";
    channel.color = { 1.0f, 0.0f, FLT_MAX };
    auto song = defaultSong({ channel });
    song.name = "Numbers";
    // Key numbers may use the whole range of a byte and are not limited to the 127 of MIDI notes.
    song.keyboardStartNote = 255;
    song.keyboardKeyCount = 0;
    expectSongsEqualIgnoringIds(result.value().songs, { song });

    // The extremes of a 64-bit index show that integers are not passed through a double. The
    // maximum, 9223372036854775807, would round up to 9223372036854775808 there and no longer fit.
    const std::vector<MidiControlAssignment> expectedGlobal {
        assignment(MidiControlKind::channelSolo, std::numeric_limits<std::int64_t>::min(), 224, 0, 0),
        assignment(MidiControlKind::channelGain, std::numeric_limits<std::int64_t>::max(), 255, 255, 255),
    };
    EXPECT_EQ(result.value().globalMidiControlAssignments, expectedGlobal);
}

// A root that is a bare array is taken as the list of songs and leaves the global assignments
// empty. An object without known keys is a valid setlist with nothing in it.
TEST(SetlistJsonRead, OtherRootsThatRead)
{
    const auto array = readSetlist(readFixture("load-song-array.tavo"));
    ASSERT_TRUE(array.ok()) << array.error();
    auto first = defaultSong();
    first.name = "First";
    first.tempoBpm = 100;
    auto bass = defaultChannel();
    bass.name = "Bass";
    auto second = defaultSong({ bass });
    second.name = "Second";
    expectSongsEqualIgnoringIds(array.value().songs, { first, second });
    EXPECT_TRUE(array.value().globalMidiControlAssignments.empty());

    for (const char* name : { "load-empty-object.tavo", "load-unknown-keys-only.tavo" })
    {
        const auto empty = readSetlist(readFixture(name));
        ASSERT_TRUE(empty.ok()) << name << ": " << empty.error();
        EXPECT_TRUE(empty.value().songs.empty()) << name;
        EXPECT_TRUE(empty.value().globalMidiControlAssignments.empty()) << name;
    }
}

// Ids are made while reading, so the same bytes read twice give records that differ in their ids
// at each level: song, channel, effect slot, clip mapping and master slot.
TEST(SetlistJsonRead, EveryRecordReadGetsAFreshId)
{
    const auto bytes = readFixture("load-full.tavo");
    const auto first = readSetlist(bytes);
    const auto second = readSetlist(bytes);
    // Both results are checked before value() is called, and ASSERT stops the test if either
    // failed.
    ASSERT_TRUE(first.ok() && second.ok());
    const auto& a = first.value().songs[0];
    const auto& b = second.value().songs[0];
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.channels[0].id, b.channels[0].id);
    EXPECT_NE(a.channels[0].effectSlots[0].id, b.channels[0].effectSlots[0].id);
    // Two slots from one read must differ as well, which rules out one id shared by a whole read.
    EXPECT_NE(a.channels[0].effectSlots[0].id, a.channels[0].effectSlots[1].id);
    EXPECT_NE(a.channels[0].visualClipMappings[0].id, b.channels[0].visualClipMappings[0].id);
    EXPECT_NE(a.masterEffectSlots[0].id, b.masterEffectSlots[0].id);
}

// One bad value rejects the whole file, with no partly filled setlist returned. The expected texts
// are only parts of the message: some are full paths, some just the end of a path, and some
// include the reason. A null list element fails, while a null for an optional key takes the
// default; for a required key, null counts as missing.
TEST(SetlistJsonRead, OneFaultFailsTheWholeRead)
{
    // Each file holds one fault; the error names where it is.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "fail-transpose-out-of-range.tavo", "songs[0].channels[0].transpose" },
        { "fail-min-note-out-of-range.tavo", "songs[0].channels[0].min_note" },
        { "fail-version-negative.tavo", "version" },
        { "fail-tempo-fraction.tavo", "songs[0].tempo_bpm: expected a whole number" },
        { "fail-tempo-beyond-32-bit.tavo", "songs[0].tempo_bpm" },
        { "fail-tempo-as-text.tavo", "songs[0].tempo_bpm" },
        { "fail-start-note-as-boolean.tavo", "songs[0].keyboard_start_note" },
        { "fail-mute-as-number.tavo", "songs[0].channels[0].mute" },
        { "fail-volume-as-boolean.tavo", "songs[0].channels[0].volume" },
        { "fail-volume-beyond-float.tavo", "songs[0].channels[0].volume" },
        { "fail-name-as-number.tavo", "songs[0].name" },
        { "fail-state-as-number.tavo", "songs[0].channels[0].plugin_state_base64" },
        { "fail-colour-element-text.tavo", "songs[0].channels[0].color[0]" },
        { "fail-colour-as-object.tavo", "songs[0].master_channel_color" },
        { "fail-channels-as-object.tavo", "songs[0].channels" },
        { "fail-song-null-element.tavo", "songs[0]" },
        { "fail-slot-as-array.tavo", "songs[0].master_effect_slots[0]" },
        { "fail-trigger-mode-case.tavo", "visual_clip_mappings[0].trigger_mode: unknown trigger mode \"Toggle\"" },
        { "fail-kind-case.tavo", "global_midi_control_assignments[0].target.kind: unknown assignment kind \"Panic\"" },
        { "fail-kind-unknown.tavo", "songs[0].midi_control_assignments[0].target.kind" },
        { "fail-target-missing-kind.tavo", "target: missing required key \"kind\"" },
        { "fail-binding-missing-number.tavo", "binding: missing required key \"number\"" },
        { "fail-binding-null-channel.tavo", "binding: missing required key \"midiChannel\"" },
        { "fail-assignment-missing-binding.tavo", "missing required key \"binding\"" },
        { "fail-assignment-null-target.tavo", "missing required key \"target\"" },
        { "fail-binding-number-out-of-range.tavo", "binding.statusType" },
        { "fail-channel-index-fraction.tavo", "target.channelIndex: expected a whole number" },
        { "fail-channel-index-beyond-64-bit.tavo", "target.channelIndex" },
        { "fail-root-text.tavo", "root: expected an array of songs, found a string" },
        { "fail-root-number.tavo", "root: expected an array of songs, found a number" },
        { "fail-root-array-of-numbers.tavo", "[0]: expected a song object, found a number" },
        { "fail-root-array-bad-song.tavo", "[1].keyboard_key_count" },
        { "fail-malformed-trailing-comma.tavo", "invalid JSON" },
        { "fail-malformed-truncated.tavo", "invalid JSON" },
        { "fail-malformed-nan-literal.tavo", "invalid JSON" },
        { "fail-malformed-lone-surrogate.tavo", "invalid JSON" },
        { "fail-malformed-utf8.tavo", "invalid JSON" },
        { "fail-empty.tavo", "invalid JSON" },
    };
    for (const auto& [name, where] : cases)
    {
        const auto result = readSetlist(readFixture(name));
        // The ASSERT ends the loop at the first file that reads without an error, since there
        // would be no error text to search.
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_NE(result.error().find(where), std::string::npos) << name << " gave: " << result.error();
    }
}

// The reader tries the root as an array of songs before trying it as a setlist object. When both
// attempts fail, the message starts with the array attempt and puts the setlist's own fault in
// brackets.
TEST(SetlistJsonRead, ASetlistObjectWithAFaultReportsTheSongArrayAttemptFirst)
{
    const auto result = readSetlist(readFixture("fail-transpose-out-of-range.tavo"));
    ASSERT_FALSE(result.ok());
    // The whole message is compared here, so a change to its wording or to the order of the
    // attempts breaks this test, while the table above would only notice a changed path or reason.
    EXPECT_EQ(result.error(), "root: expected an array of songs, found an object (read as a setlist: "
                              "songs[0].channels[0].transpose: expected a whole number from -128 to 127, found 200)");
}

// A reader that used a stack frame for each level could overflow at this depth, which would end
// the whole test program instead of failing one check.
TEST(SetlistJsonRead, DeepNestingNeitherCrashesNorExhaustsTheStack)
{
    const std::size_t depth = 100000;
    // Gives 100000 opening brackets followed by as many closing ones, which is well-formed JSON,
    // so depth is the only unusual thing about it.
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    // The value of an unknown key is ignored but still has to be passed over, so the deep nesting
    // is met even though nothing in it is kept.
    const auto ignored = readSetlist("{\"unknown\" : " + nested + "}");
    ASSERT_TRUE(ignored.ok()) << ignored.error();
    EXPECT_TRUE(ignored.value().songs.empty());

    // Here the nesting stands where songs are expected. An array in place of a song object is an
    // error, so both reads must return a failure and not crash.
    EXPECT_FALSE(readSetlist(nested).ok());
    EXPECT_FALSE(readSetlist("{\"songs\" : " + nested + "}").ok());
}

// A setlist with the awkward values: texts needing escapes, floats whose decimal form is long, extremes of
// every integer, optional texts absent, empty and present, and colours of the wrong length.
std::vector<SongConfig> awkwardSongs()
{
    // The state is present but empty, which must not come back as absent. The texts mix two-,
    // three- and four-byte UTF-8 with control characters, and FLT_MIN and FLT_MAX mark the ends of
    // the normal float range.
    auto first = ChannelConfig(
        "Quote \" backslash \\ slash / tab \t newline \n bell \x07 del \x7f", 0.1f, 1.0f / 3.0f, 1e-7f, true, false,
        "internal:visual", "", { 0.123456789f, FLT_MIN, FLT_MAX }, 0, 255, -128, false, true, true,
        { AudioPluginSlot("aucd:1635083896:1:2", "D\xc3\xa9lai \xe2\x80\x94 \xf0\x9f\x8e\xb9", "M", "QUJD/+=="),
          AudioPluginSlot("", "", "", std::nullopt) },
        "/media/\xe6\x97\xa5\xe6\x9c\xac/clip.wav", true, 1.0 / 3.0, 1e300, "rangeEnd",
        { VisualClipMapping(0, "/v/a.mov", VisualTriggerMode::toggle),
          VisualClipMapping(255, "", VisualTriggerMode::hold) });
    // Has a negative zero volume, a gain so small that it is a subnormal float, a negative start
    // time and an empty stop mode. Its fourth colour component is expected to be dropped on the
    // way.
    auto second = ChannelConfig("", -0.0f, 5e-45f, 0.0f, false, true, "", std::nullopt, { 0.2f, 0.4f, 0.6f, 0.8f },
                                127, 0, 127, true, false, false, {}, "", false, -2.5, 0.0, "", {});
    // Copying also copies the id, so two channels of the song share one. That does no harm here,
    // because the comparison replaces the ids that were read.
    auto third = second;
    third.color = { 0.2f, 0.4f };
    // The one float whose shortest text, read as a double and rounded, lands on its neighbour.
    third.volume = 0x1.5c87fap-84f;
    // The first song has an empty master colour and the second the largest 32-bit tempo. Key start
    // and key count swap their extremes between the two songs, 255 and 0 against 0 and 255.
    return {
        SongConfig("Song \\/ \"one\"", 300, "Notes\r\nwith lines", 255, 0, { first, second, third }, {}, {},
                   { { { MidiControlKind::channelReverb, std::numeric_limits<std::int64_t>::min() }, { 0xB0, 15, 91 } },
                     { { MidiControlKind::performanceExpression, std::nullopt }, { 0xB0, 0, 11 } } }),
        SongConfig("", std::numeric_limits<std::uint32_t>::max(), "", 0, 255, {}, { 1.0f, 1.0f, 1.0f },
                   { AudioPluginSlot("aucd:1:2:3", "Limiter", "Other", "Zm9v") }, {}),
    };
}

// The order matters: write, read, correct the expected colours, compare, then write and read again
// to see whether the text has settled.
TEST(SetlistJsonRoundTrip, WritingThenReadingGivesEqualRecordsExceptIdsAndColourLength)
{
    const auto songs = awkwardSongs();
    const std::vector<MidiControlAssignment> global {
        { { MidiControlKind::channelVolume, 0 }, { 0xB0, 0, 7 } },
        { { MidiControlKind::channelVolume, std::numeric_limits<std::int64_t>::max() }, { 0xE0, 3, 0 } },
        { { MidiControlKind::panic, std::nullopt }, { 0x90, 9, 36 } },
    };
    const auto bytes = writeSetlist(songs, global);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto read = readSetlist(bytes.value());
    ASSERT_TRUE(read.ok()) << read.error();

    // Starts from the records that were written and changes only the colours, so any other
    // difference after reading counts as a loss.
    auto expected = songs;
    expected[0].masterChannelColor = { 0.5f, 0.5f, 0.5f }; // written as [] and read as the default
    expected[0].channels[1].color = { 0.2f, 0.4f, 0.6f };  // cut to three
    expected[0].channels[2].color = { 1.0f, 0.33f, 0.0f }; // too short: the default
    expectSongsEqualIgnoringIds(read.value().songs, expected);
    // Assignments carry no ids, so they can be compared directly.
    EXPECT_EQ(read.value().globalMidiControlAssignments, global);
    // The song comparison above cannot see this, since -0 equals 0 there.
    EXPECT_TRUE(std::signbit(read.value().songs[0].channels[1].volume)) << "-0 keeps its sign";

    // The bytes of a read-back setlist are stable.
    const auto again = writeSetlist(read.value().songs, read.value().globalMidiControlAssignments);
    // Stability is measured from this second write, not the first, because the first text still
    // holds colours of the wrong length that reading replaces.
    ASSERT_TRUE(again.ok());
    const auto third = readSetlist(again.value());
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(writeSetlist(third.value().songs, third.value().globalMidiControlAssignments).value(), again.value());
}

// Pins the layout byte by byte: key order, two-space indents, a space on both sides of the colon,
// escaped slashes and a newline at the end.
TEST(SetlistJsonWrite, ExactBytesOfASmallSetlist)
{
    // The plugin state is absent, so its key is left out of the expected text. The float 0.85f
    // must appear as 0.85 and not as the longer decimal of its exact value, and 0.0 appears as 0.
    const std::vector<SongConfig> songs { SongConfig(
        "Opener / A", 128, "", 21, 88,
        { ChannelConfig("Keys", 0.85f, 0.5f, 0.0f, false, false, "internal:playback", std::nullopt,
                        { 1.0f, 0.33f, 0.0f }, 0, 127, -2, true, true, false,
                        { AudioPluginSlot("aucd:1635083896:1:2", "Delay", "Maker", "AAEC") }, "/a.wav", false, 0.5,
                        0.0, "toggle", { VisualClipMapping(60, "", VisualTriggerMode::hold) }) },
        { 0.5f, 0.5f, 0.5f }, {}, { { { MidiControlKind::channelMute, 0 }, { 0x90, 1, 36 } } }) };
    // A target without an index is written without the channelIndex key, not with null. Status
    // 0xB0 appears as the decimal 176.
    const std::vector<MidiControlAssignment> global { { { MidiControlKind::tapTempo, std::nullopt }, { 0xB0, 0, 64 } } };

    // In a raw string the backslash is an ordinary character, so \/ stands for the two characters
    // expected in the output.
    const std::string expected = R"({
  "version" : 3,
  "songs" : [
    {
      "name" : "Opener \/ A",
      "tempo_bpm" : 128,
      "song_notes" : "",
      "keyboard_start_note" : 21,
      "keyboard_key_count" : 88,
      "channels" : [
        {
          "name" : "Keys",
          "volume" : 0.85,
          "gain" : 0.5,
          "reverb" : 0,
          "mute" : false,
          "solo" : false,
          "plugin_path" : "internal:playback",
          "color" : [
            1,
            0.33,
            0
          ],
          "min_note" : 0,
          "max_note" : 127,
          "transpose" : -2,
          "send_sustain" : true,
          "send_expression" : true,
          "sustain_controls_rotor" : false,
          "effect_slots" : [
            {
              "plugin_path" : "aucd:1635083896:1:2",
              "plugin_name" : "Delay",
              "manufacturer_name" : "Maker",
              "state_base64" : "AAEC"
            }
          ],
          "playback_file_path" : "\/a.wav",
          "playback_loop" : false,
          "playback_start_time" : 0.5,
          "playback_end_time" : 0,
          "playback_stop_mode" : "toggle",
          "visual_clip_mappings" : [
            {
              "note" : 60,
              "file_path" : "",
              "trigger_mode" : "hold"
            }
          ]
        }
      ],
      "master_channel_color" : [
        0.5,
        0.5,
        0.5
      ],
      "master_effect_slots" : [],
      "midi_control_assignments" : [
        {
          "target" : {
            "kind" : "channel_mute",
            "channelIndex" : 0
          },
          "binding" : {
            "statusType" : 144,
            "midiChannel" : 1,
            "number" : 36
          }
        }
      ]
    }
  ],
  "global_midi_control_assignments" : [
    {
      "target" : {
        "kind" : "tap_tempo"
      },
      "binding" : {
        "statusType" : 176,
        "midiChannel" : 0,
        "number" : 64
      }
    }
  ]
}
)";
    const auto written = writeSetlist(songs, global);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(written.value(), expected);

    // Even an empty setlist keeps the version and both lists, and an empty list stays on one line.
    const auto empty = writeSetlist({}, {});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), "{\n  \"version\" : 3,\n  \"songs\" : [],\n  \"global_midi_control_assignments\" : []\n}\n");
}

TEST(SetlistJsonWrite, ControlCharactersAreEscaped)
{
    auto song = SongConfig("\x01\x1f\b\f", 120, "", 21, 88, {}, { 0.5f, 0.5f, 0.5f }, {}, {});
    const auto written = writeSetlist({ song }, {});
    ASSERT_TRUE(written.ok());
    EXPECT_NE(written.value().find(R"("name" : "\u0001\u001f\b\f")"), std::string::npos) << written.value();
}

// JSON has no form for NaN or infinity, so such a value fails the write, and the error names the
// field it was found in.
TEST(SetlistJsonWrite, NumbersThatAreNotFiniteOrTextsThatAreNotUtf8FailTheWholeWrite)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    // Each change spoils one field of an otherwise valid song. The byte cases cover a stray 0xFF,
    // an encoded surrogate and an overlong slash.
    const std::vector<std::pair<std::function<void(SongConfig&)>, const char*>> cases {
        { [&](SongConfig& s) { s.channels[0].volume = nan; }, "songs[1].channels[0].volume" },
        { [&](SongConfig& s) { s.channels[0].reverb = -std::numeric_limits<float>::infinity(); }, "songs[1].channels[0].reverb" },
        { [&](SongConfig& s) { s.channels[0].playbackEndTime = infinity; }, "songs[1].channels[0].playback_end_time" },
        { [&](SongConfig& s) { s.channels[0].playbackStartTime = std::nan(""); }, "songs[1].channels[0].playback_start_time" },
        { [&](SongConfig& s) { s.channels[0].color[1] = nan; }, "songs[1].channels[0].color[1]" },
        { [&](SongConfig& s) { s.masterChannelColor[2] = nan; }, "songs[1].master_channel_color[2]" },
        { [&](SongConfig& s) { s.name = "bad \xff byte"; }, "songs[1].name: text is not valid UTF-8" },
        { [&](SongConfig& s) { s.channels[0].pluginStateBase64 = "\xed\xa0\x80"; }, "songs[1].channels[0].plugin_state_base64" },
        { [&](SongConfig& s) { s.channels[0].effectSlots.emplace_back("\xc0\xaf", "", "", std::nullopt); },
          "songs[1].channels[0].effect_slots[0].plugin_path" },
    };
    for (const auto& [change, where] : cases)
    {
        // A new song for each case keeps an earlier fault from hiding the one under test. The
        // default channel gives the changes something to act on.
        auto song = defaultSong({ defaultChannel() });
        change(song);
        // The spoiled song comes second, so the expected paths start with songs[1] and show that
        // the real index is reported.
        const auto written = writeSetlist({ defaultSong(), song }, {});
        ASSERT_FALSE(written.ok()) << where;
        EXPECT_NE(written.error().find(where), std::string::npos) << written.error();
    }
}

} // namespace
} // namespace tavo
