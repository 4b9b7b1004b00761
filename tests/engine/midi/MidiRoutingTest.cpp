/*
 * Checks which strips of a row receive a MIDI message and in what form, with no engine or audio
 * involved. A router is given a message and the strips, and appends deliveries to a list: the
 * strip's position in the row, an action and the message as delivered. Small builders make the
 * strips, and one table of cases serves two tests. The router also remembers held notes between
 * calls, so that a note-off finds the key its note-on was sent to; the later tests keep one router
 * alive and edit the strips between calls to check this.
 */
#include "engine/midi/MidiRouting.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace tavo {
namespace {

using Action = MidiRouting::Action;
using Delivery = MidiRouting::Delivery;
using Strip = MidiRouting::Strip;

// Both ends of the note range belong to it, and the range is compared with the received key,
// before the transpose in semitones is added.
Strip instrument(std::uint8_t minNote = 0, std::uint8_t maxNote = 127, std::int8_t transpose = 0)
{
    Strip strip;
    strip.hasMidiInstrument = true;
    strip.minNote = minNote;
    strip.maxNote = maxNote;
    strip.transpose = transpose;
    return strip;
}

// There is no transpose to set: clip deliveries carry the message as it was received.
Strip visual(std::uint8_t minNote = 0, std::uint8_t maxNote = 127)
{
    Strip strip;
    strip.isVisual = true;
    strip.minNote = minNote;
    strip.maxNote = maxNote;
    return strip;
}

// The player node is there even when no file is loaded, so the two cases differ in the file alone.
Strip playback(bool loaded)
{
    Strip strip;
    strip.isPlayback = true;
    strip.hasPlayerNode = true;
    strip.hasLoadedFile = loaded;
    return strip;
}

// Takes the strip by value and returns the changed copy, so it can wrap a builder inside a table
// row. With the rotor flag set, controller 64 goes out as controller 1 with only the end values:
// 80 becomes 127 and 30 becomes 0.
Strip withPedals(Strip strip, bool sustain, bool expression, bool rotor)
{
    strip.sendSustain = sustain;
    strip.sendExpression = expression;
    strip.sustainControlsRotor = rotor;
    return strip;
}

// Here data1 is the key after transposing, so an expected row states what the instrument gets, not
// what was played.
Delivery send(std::size_t strip, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    return { strip, Action::sendToInstrument, { status, data1, data2 } };
}

// The router is new for each call and holds no notes, so a note-off routed here follows the
// strip's current range and transpose.
std::vector<Delivery> routeOnce(MidiBytes message, const std::vector<Strip>& strips)
{
    MidiRouting routing;
    std::vector<Delivery> out;
    routing.route(message, strips, out);
    return out;
}

struct RouteCase
{
    std::string name;
    MidiBytes message;
    std::vector<Strip> strips;
    std::vector<Delivery> expected;
};

// Transposed keys are kept within 0 to 127: 120 + 12 = 132 is sent as 127, and 3 - 12 = -9 as 0.
// Key 73 is refused by the range 48 to 72 even though 73 - 12 = 61 would lie inside it. Expected
// deliveries stand in the order of the strips.
std::vector<RouteCase> routeCases()
{
    return {
        { "note-on in range, transposed, channel kept", { 0x93, 60, 90 }, { instrument(48, 72, 12) },
          { send(0, 0x93, 72, 90) } },
        { "transpose clamps at the top", { 0x90, 120, 100 }, { instrument(0, 127, 12) }, { send(0, 0x90, 127, 100) } },
        { "transpose clamps at the bottom", { 0x90, 3, 100 }, { instrument(0, 127, -12) }, { send(0, 0x90, 0, 100) } },
        { "range is checked before transpose", { 0x90, 73, 100 }, { instrument(48, 72, -12) }, {} },
        { "velocity 0 hides a clip and reaches the instrument as 0x9n",
          { 0x90, 60, 0 },
          { visual(), instrument(0, 127, 5) },
          { { 0, Action::hideClip, { 0x90, 60, 0 } }, send(1, 0x90, 65, 0) } },
        { "inverted range takes no note", { 0x90, 60, 100 }, { instrument(72, 48) }, {} },
        { "split: only the strip whose range holds the key",
          { 0x91, 50, 70 },
          { instrument(0, 59), instrument(60, 127) },
          { send(0, 0x91, 50, 70) } },
        { "note-on shows the clip in range; out of range a visual strip takes nothing",
          { 0x90, 40, 100 },
          { visual(0, 50), visual(60, 70) },
          { { 0, Action::showClip, { 0x90, 40, 100 } } } },
        { "note-off hides the clip", { 0x80, 40, 0 }, { visual() }, { { 0, Action::hideClip, { 0x80, 40, 0 } } } },
        { "a controller does nothing to a visual strip", { 0xB0, 7, 100 }, { visual() }, {} },
        { "note-on triggers a loaded file", { 0x90, 60, 100 }, { playback(true) },
          { { 0, Action::triggerPlayback, { 0x90, 60, 100 } } } },
        { "no file loaded: nothing", { 0x90, 60, 100 }, { playback(false) }, {} },
        { "note-off does not reach a file", { 0x80, 60, 0 }, { playback(true) }, {} },
        { "a strip without a MIDI instrument takes nothing", { 0x90, 60, 100 }, { Strip {} }, {} },
        { "sustain as rotor, pedal down", { 0xB2, 64, 80 }, { withPedals(instrument(), true, true, true) },
          { send(0, 0xB2, 1, 127) } },
        { "sustain as rotor, pedal up", { 0xB0, 64, 30 }, { withPedals(instrument(), true, true, true) },
          { send(0, 0xB0, 1, 0) } },
        { "sustain passed", { 0xB0, 64, 127 }, { instrument() }, { send(0, 0xB0, 64, 127) } },
        { "sustain withheld", { 0xB0, 64, 127 }, { withPedals(instrument(), false, true, false) }, {} },
        { "expression withheld", { 0xB0, 11, 90 }, { withPedals(instrument(), true, false, false) }, {} },
        { "expression passed", { 0xB0, 11, 90 }, { instrument() }, { send(0, 0xB0, 11, 90) } },
        { "controller 7 reaches every instrument whatever its range",
          { 0xB0, 7, 100 },
          { instrument(0, 10), instrument(100, 127) },
          { send(0, 0xB0, 7, 100), send(1, 0xB0, 7, 100) } },
        { "bank select MSB dropped", { 0xB0, 0, 1 }, { instrument() }, {} },
        { "bank select LSB dropped", { 0xB0, 32, 1 }, { instrument() }, {} },
        { "program change dropped", { 0xC0, 5, 0 }, { instrument() }, {} },
        { "channel pressure unchanged", { 0xD4, 50, 0 }, { instrument(70, 80) }, { send(0, 0xD4, 50, 0) } },
        { "pitch bend unchanged", { 0xE0, 0, 64 }, { instrument(0, 0, 12) }, { send(0, 0xE0, 0, 64) } },
        { "poly pressure in range, transposed", { 0xA0, 60, 30 }, { instrument(0, 59), instrument(60, 127, 2) },
          { send(1, 0xA0, 62, 30) } },
        { "system message dropped", { 0xF2, 1, 2 }, { instrument(), visual() }, {} },
        { "data byte in the status position dropped", { 0x45, 60, 100 }, { instrument(), visual() }, {} },
    };
}

TEST(MidiRouting, EachStripReceivesWhatItsKindRangeTransposeAndPedalsAllow)
{
    for (const auto& routeCase : routeCases())
        EXPECT_EQ(routeOnce(routeCase.message, routeCase.strips), routeCase.expected) << routeCase.name;
}

// The MIDI input thread routes for the instruments, the main thread for the other strips, one router between
// them: together they deliver what routing it all at once does, and a note-off taken by either road finds the
// note-on the other took.
TEST(MidiRouting, TheInstrumentsRoadAndTheOthersRoadTogetherDeliverWhatTheWholeRoadDoes)
{
    using Road = MidiRouting::Road;
    // Picks one road's share of the expected deliveries and keeps their order, so the comparison
    // covers order as well as content.
    const auto split = [](const std::vector<Delivery>& all, bool toInstruments) {
        std::vector<Delivery> part;
        for (const auto& delivery : all)
            if ((delivery.action == Action::sendToInstrument) == toInstruments)
                part.push_back(delivery);
        return part;
    };
    for (const auto& routeCase : routeCases())
    {
        // A new router for each case keeps a note held in one row from changing the next, while
        // both roads of a case share it.
        MidiRouting routing;
        std::vector<Delivery> instruments, others;
        routing.route(routeCase.message, routeCase.strips, instruments, Road::instruments);
        routing.route(routeCase.message, routeCase.strips, others, Road::others);
        EXPECT_EQ(instruments, split(routeCase.expected, true)) << routeCase.name;
        EXPECT_EQ(others, split(routeCase.expected, false)) << routeCase.name;
    }

    // The note-on goes out by the two roads separately and the note-off by the whole road. The
    // instrument got 60 + 12 = 72, and its new settings would refuse key 60, yet the release must
    // still go to 72.
    MidiRouting routing;
    std::vector<Strip> strips { visual(), instrument(48, 72, 12) };
    std::vector<Delivery> out;
    routing.route({ 0x90, 60, 100 }, strips, out, Road::instruments);
    routing.route({ 0x90, 60, 100 }, strips, out, Road::others);
    // The builder makes a new strip, so the old id is carried over to mark it as the same strip
    // with other settings. Held notes belong to a strip, not to its place in the row.
    const auto id = strips[1].id;
    strips[1] = instrument(0, 40, -5);
    strips[1].id = id;
    out.clear();
    routing.route({ 0x80, 60, 0 }, strips, out, Road::all);
    EXPECT_EQ(out, (std::vector<Delivery> { { 0, Action::hideClip, { 0x80, 60, 0 } }, send(1, 0x80, 72, 0) }));
    EXPECT_EQ(routing.heldNoteCount(), 0u);
}

// Notes, controllers and pitch bend count as control messages, and of these the notes are not
// performance messages. A note-on with velocity 0 is reported as the key going up.
TEST(MidiRouting, CallbacksFollowTheMessageClass)
{
    struct ReportCase
    {
        MidiBytes message;
        std::optional<std::uint8_t> key;
        bool isOn;
        bool control;
        bool performance;
    };
    const std::vector<ReportCase> cases = {
        { { 0x93, 60, 90 }, 60, true, true, false },  { { 0x90, 61, 0 }, 61, false, true, false },
        { { 0x8F, 62, 40 }, 62, false, true, false }, { { 0xB1, 64, 127 }, std::nullopt, false, true, true },
        { { 0xE0, 0, 64 }, std::nullopt, false, true, true }, { { 0xA0, 60, 10 }, std::nullopt, false, false, false },
        { { 0xC0, 1, 0 }, std::nullopt, false, false, false }, { { 0xD0, 1, 0 }, std::nullopt, false, false, false },
        { { 0xF8, 0, 0 }, std::nullopt, false, false, false }, { { 0x40, 0, 0 }, std::nullopt, false, false, false },
    };
    for (const auto& c : cases)
    {
        const auto report = MidiRouting::report(c.message);
        EXPECT_EQ(report.noteActivityKey, c.key) << int(c.message.status);
        if (c.key)
        {
            // Checked just when there is a key; in the other rows isOn is a filler.
            EXPECT_EQ(report.noteActivityIsOn, c.isOn) << int(c.message.status);
        }
        EXPECT_EQ(report.controlMessage, c.control) << int(c.message.status);
        EXPECT_EQ(report.performanceMessage, c.performance) << int(c.message.status);
    }
}

// No router is needed, as nothing is remembered between calls. The third strip turns the pedal
// into controller 1 and withholds expression, but still gets the pitch bend. It is delivered to as
// 2, its place in the whole row, not its place among the instruments.
TEST(MidiRouting, PerformanceControlIgnoresRangesAndReachesOnlyInstruments)
{
    const std::vector<Strip> strips = { instrument(0, 10), visual(), withPedals(instrument(90, 100), true, false, true),
                                        playback(true) };
    std::vector<Delivery> out;
    MidiRouting::performanceControl({ 0xB0, 64, 100 }, strips, out);
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0xB0, 64, 100), send(2, 0xB0, 1, 127) }));
    out.clear();
    MidiRouting::performanceControl({ 0xB0, 11, 20 }, strips, out);
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0xB0, 11, 20) }));
    out.clear();
    MidiRouting::performanceControl({ 0xE0, 0, 127 }, strips, out);
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0xE0, 0, 127), send(2, 0xE0, 0, 127) }));
}

// An instrument gets four controllers on 16 channels, then 128 note-offs, 192 messages in all. Its
// note range plays no part: the strip limited to 10 to 20 gets the same as the others.
TEST(MidiRouting, PanicResetsEveryInstrumentInRowOrderAndStopsPlayers)
{
    MidiRouting routing;
    std::vector<Delivery> out;
    routing.panic({ instrument(), visual(), playback(true), instrument(), instrument(10, 20) }, out);

    std::vector<Delivery> expected { { 2, Action::stopPlayer, {} } };
    std::vector<Delivery> perStrip;
    // In MIDI these are sustain, modulation, reset all controllers and all notes off. Modulation
    // is included because a strip may use it for the rotor.
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        for (const std::uint8_t controller : { 64, 1, 121, 123 })
            perStrip.push_back(send(0, static_cast<std::uint8_t>(0xB0 + channel), controller, 0));
    // The single note-offs go out on the first channel alone.
    for (int note = 0; note < 128; ++note)
        perStrip.push_back(send(0, 0x80, static_cast<std::uint8_t>(note), 0));
    ASSERT_EQ(perStrip.size(), 64u + 128u);

    std::vector<Delivery> all;
    // Strip 1 is visual and gets nothing from a panic, so it is left out here.
    for (const std::size_t strip : { 0, 2, 3, 4 })
    {
        if (strip == 2)
        {
            all.insert(all.end(), expected.begin(), expected.end());
            continue;
        }
        // Works on a copy, as the list was built for strip 0 and is used again for the next
        // instrument.
        for (auto delivery : perStrip)
        {
            delivery.strip = strip;
            all.push_back(delivery);
        }
    }
    EXPECT_EQ(out, all);
}

// Keys held while the split and transpose change are released where they were played.
TEST(MidiRouting, NoteOffGoesToTheKeySentAtNoteOnWhateverRangeAndTransposeAreNow)
{
    MidiRouting routing;
    std::vector<Strip> strips = { instrument(48, 72, 12), visual(0, 60) };
    std::vector<Delivery> out;
    routing.route({ 0x92, 60, 100 }, strips, out);
    ASSERT_EQ(out, (std::vector<Delivery> { send(0, 0x92, 72, 100), { 1, Action::showClip, { 0x92, 60, 100 } } }));
    // The count is per strip: one key held by an instrument and a clip makes two.
    EXPECT_EQ(routing.heldNoteCount(), 2u);

    // Live edits while the key is held: the split moves away from key 60 and the transpose changes.
    strips[0].minNote = 0;
    strips[0].maxNote = 40;
    strips[0].transpose = -7;
    // The visual strip now has the range 61 to 60, which takes no new note; from here on just the
    // instrument answers note-ons.
    strips[1].minNote = 61;

    out.clear();
    routing.route({ 0x82, 60, 64 }, strips, out);
    // Under the new settings key 60 would be refused, and transposed it would be 53. The release
    // velocity 64 is passed on unchanged.
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0x82, 72, 64), { 1, Action::hideClip, { 0x82, 60, 64 } } }));
    EXPECT_EQ(routing.heldNoteCount(), 0u);

    // Nothing remembered any more: the next note-off follows the current range and transpose.
    out.clear();
    routing.route({ 0x92, 30, 0 }, strips, out);
    // 30 - 7 = 23, and the velocity 0 form stays a 0x9n message.
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0x92, 23, 0) }));

    // The memory is per MIDI channel: the same key on another channel was never played.
    out.clear();
    routing.route({ 0x90, 20, 100 }, strips, out); // sent as 13
    // With the transpose at 0, the note-off on channel 2 gives 20 and the remembered one gives 13,
    // so the two rules can be told apart.
    strips[0].transpose = 0;
    routing.route({ 0x81, 20, 0 }, strips, out);     // channel 2: current rules, key 20
    routing.route({ 0x80, 20, 0 }, strips, out);     // channel 1: the remembered 13
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0x90, 13, 100), send(0, 0x81, 20, 0), send(0, 0x80, 13, 0) }));

    // A key struck twice under different transposes is released at both keys it sounded.
    out.clear();
    // Sent as 30, since the transpose is still 0; the second strike goes out as 35. One note-off
    // must release both, in the order they were struck.
    routing.route({ 0x90, 30, 100 }, strips, out);
    strips[0].transpose = 5;
    routing.route({ 0x90, 30, 100 }, strips, out);
    out.clear();
    routing.route({ 0x80, 30, 0 }, strips, out);
    EXPECT_EQ(out, (std::vector<Delivery> { send(0, 0x80, 30, 0), send(0, 0x80, 35, 0) }));

    // Panic forgets what is held; a removed strip is forgotten too.
    routing.route({ 0x90, 30, 100 }, strips, out);
    out.clear();
    routing.panic(strips, out);
    EXPECT_EQ(routing.heldNoteCount(), 0u);
    routing.route({ 0x90, 31, 100 }, strips, out);
    EXPECT_EQ(routing.heldNoteCount(), 1u);
    out.clear();
    // The row passed in lacks the instrument that holds key 31. Routing a plain controller is
    // enough to forget its note, so the memory doesn't wait for a note-off that could no longer be
    // delivered.
    routing.route({ 0xB0, 7, 1 }, { strips[1] }, out);
    EXPECT_EQ(routing.heldNoteCount(), 0u);
}

// 10 000 messages a second for 10 seconds, with splits and transposes edited throughout: every note-on an
// instrument received is matched by a note-off on the key it sounded.
TEST(MidiRouting, FloodWithLiveEditsLeavesNoNoteSounding)
{
    MidiRouting routing;
    std::vector<Strip> strips = { instrument(0, 63, 0), instrument(48, 127, 12), visual(36, 84),
                                  withPedals(instrument(20, 100, -5), false, true, true) };
    // The fixed seed gives the same run each time, so a failure can be repeated.
    std::mt19937 random(7);
    // A set, so a key struck again before its release appears once and gets a single note-off,
    // which must clear each pitch it was sent at.
    std::set<std::pair<std::uint8_t, int>> pressed;                     // (MIDI channel, received key)
    // Filed under the key after transposing, as the instrument knows it. A note-off for another
    // key leaves the entry standing, and the test fails at the end.
    std::map<std::tuple<std::size_t, std::uint8_t, std::uint8_t>, int> sounding; // (strip, channel, sent key)
    std::vector<Delivery> out;

    auto account = [&](const std::vector<Delivery>& deliveries) {
        for (const auto& d : deliveries)
        {
            if (d.action != Action::sendToInstrument)
                continue;
            const auto where = std::make_tuple(d.strip, d.message.channel(), d.message.data1);
            if (d.message.isNoteOn())
                ++sounding[where];
            else if (d.message.isNoteOff())
                sounding.erase(where);
        }
    };

    for (int i = 0; i < 100000; ++i)
    {
        out.clear();
        // About 45 in 100 steps press a key, 45 release one, 5 edit a strip and 5 move the pedal.
        // If nothing is pressed, a release step falls through to the edit.
        const auto roll = random() % 100;
        const auto channel = static_cast<std::uint8_t>(random() % 3);
        const auto key = static_cast<std::uint8_t>(random() % 128);
        if (roll < 45)
        {
            routing.route({ static_cast<std::uint8_t>(0x90 | channel), key, 100 }, strips, out);
            pressed.insert({ channel, key });
        }
        else if (roll < 90 && ! pressed.empty())
        {
            // A set has no access by position, so the iterator is stepped forward. The entry is
            // erased after routing, because the message is built from it.
            auto it = pressed.begin();
            std::advance(it, static_cast<long>(random() % pressed.size()));
            const bool velocityZero = random() % 2 == 0;
            routing.route({ static_cast<std::uint8_t>((velocityZero ? 0x90 : 0x80) | it->first),
                            static_cast<std::uint8_t>(it->second), 0 },
                          strips, out);
            pressed.erase(it);
        }
        else if (roll < 95)
        {
            auto& strip = strips[random() % strips.size()];
            // Gives -24 to 24. The cast to int comes before the subtraction because the random
            // value is unsigned and would wrap below zero.
            strip.transpose = static_cast<std::int8_t>(static_cast<int>(random() % 49) - 24);
            // The two ends are drawn independently, so the range is often inverted; such a strip
            // takes no new note but must still get the releases of those it holds.
            strip.minNote = static_cast<std::uint8_t>(random() % 128);
            strip.maxNote = static_cast<std::uint8_t>(random() % 128);
        }
        else
        {
            routing.route({ static_cast<std::uint8_t>(0xB0 | channel), 64, static_cast<std::uint8_t>(random() % 128) },
                          strips, out);
        }
        account(out);
    }
    // Releases the keys still down, under whatever settings the last edit left.
    for (const auto& [channel, key] : std::vector(pressed.begin(), pressed.end()))
    {
        out.clear();
        routing.route({ static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0 }, strips, out);
        account(out);
    }
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes left sounding";
    // Covers the router's own memory, which also counts the clips held by the visual strip; the
    // check above sees the instruments alone.
    EXPECT_EQ(routing.heldNoteCount(), 0u);
}

} // namespace
} // namespace tavo
