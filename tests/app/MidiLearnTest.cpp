/*
 * Runs MIDI learn and dispatch through the real view, state and engine of the fixture. In learn
 * mode with a target chosen, the next message routed by the engine is captured as that target's
 * binding; otherwise messages are matched against the assignments and change strips, master or
 * indicators. Assignments live in two lists, one global and one per song, and neither is
 * dispatched without a selected song. Storing an assignment marks the setlist dirty, so tests
 * reset that flag after learning and before the step they judge.
 */
#include "SongControlTestSupport.h"

#include "app/MidiControlDispatch.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

using Kind = MidiControlKind;

class MidiLearn : public SongControlFixture
{
protected:
    void SetUp() override
    {
        SongControlFixture::SetUp();
        // The first song gives the tests strips 0 to 2, and the empty second one shows what
        // reaches songs that are not selected.
        setSongs({ song("A", { record("one", ""), record("two", ""), record("three", "") }), song("B", {}) });
        view->selectSong(0);
        // Cleared last, so that a flag seen later comes from the test's own steps.
        state->isDirty = false;
    }

    // Learns the target from the given message, as a user would: learn mode, a click, then the control.
    void learn(MidiControlTarget target, std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 100)
    {
        // The call is a toggle, so making it while learn mode is on would switch the mode off.
        if (! state->isMidiLearnMode.get())
            view->toggleMidiLearnMode();
        // The target must come after the mode, because a target chosen outside learn mode is
        // dropped.
        view->selectMidiLearnTarget(target);
        engine->routeMIDI(status, data1, data2);
    }

    // An index past the last strip throws, so a test fails there instead of reading a strip that
    // does not exist.
    AudioChannel& strip(std::size_t i) const { return *engine->channels().at(i); }
    const std::vector<MidiControlAssignment>& songAssignments() const
    {
        return state->songs.get()[0].midiControlAssignments;
    }
};

TEST_F(MidiLearn, ACaptureStoresTheAssignmentInItsListAndEndsLearnMode)
{
    for (const auto kind : allMidiControlKinds)
    {
        // Only kinds that address a strip get an index; the others are stored without one, and the
        // comparison below includes that.
        const MidiControlTarget target { kind, addressesStrip(kind) ? std::optional<std::int64_t>(1) : std::nullopt };
        state->isDirty = false;
        // Each kind gets its own controller number, so no two share a binding. The value 0 shows
        // that capture does not wait for a press.
        learn(target, 0xB2, static_cast<std::uint8_t>(20 + positionOf(kind)), 0);
        EXPECT_FALSE(state->isMidiLearnMode.get()) << toText(kind);
        EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value()) << toText(kind);
        EXPECT_TRUE(state->isDirty.get()) << toText(kind);
        // The kind alone decides which list receives the assignment, and a new one goes to the
        // end.
        const auto& list = isStoredGlobally(kind) ? state->globalMidiControlAssignments.get() : songAssignments();
        ASSERT_FALSE(list.empty()) << toText(kind);
        EXPECT_EQ(list.back().target, target);
        const auto number = static_cast<std::uint8_t>(20 + positionOf(kind));
        EXPECT_EQ(list.back().binding, (MidiControlBinding { 0xB0, 2, number }));
    }
    // Volume, gain and the four performance kinds are global; the other seven of the thirteen
    // belong to the song.
    EXPECT_EQ(state->globalMidiControlAssignments.get().size(), 6u);
    EXPECT_EQ(songAssignments().size(), 7u);
}

TEST_F(MidiLearn, LearningATargetAgainReplacesItsBindingButABindingMayDriveSeveralTargets)
{
    learn({ Kind::channelVolume, 1 }, 0xB0, 7);
    learn({ Kind::channelVolume, 1 }, 0xB0, 8);
    // The target is the key of an assignment: learning it again moves it from controller 7 to 8
    // and leaves a single entry.
    ASSERT_EQ(state->globalMidiControlAssignments.get().size(), 1u);
    EXPECT_EQ(state->globalMidiControlAssignments.get()[0].binding.number, 8);

    learn({ Kind::channelReverb, 1 }, 0xB0, 9);
    learn({ Kind::channelReverb, 2 }, 0xB0, 9);
    EXPECT_EQ(songAssignments().size(), 2u);
    // One message drives both reverbs, since two targets may share a binding.
    engine->routeMIDI(0xB0, 9, 127);
    EXPECT_FLOAT_EQ(strip(1).reverb.get(), 1.0f);
    EXPECT_FLOAT_EQ(strip(2).reverb.get(), 1.0f);

    // A note-off and a note-on without velocity are captured like any other message.
    learn({ Kind::panic, std::nullopt }, 0x80, 60, 0);
    EXPECT_EQ(songAssignments().back().binding, (MidiControlBinding { 0x80, 0, 60 }));
}

TEST_F(MidiLearn, ASongScopedTargetWithNoSongSelectedStaysPendingAndNothingIsDispatched)
{
    learn({ Kind::masterVolume, std::nullopt }, 0xB0, 7);
    // Written straight into the state, so that a global assignment exists beside the song's own
    // when the selection is taken away.
    state->globalMidiControlAssignments =
        std::vector<MidiControlAssignment> { { { Kind::channelVolume, 0 }, { 0xB0, 0, 1 } } };
    state->selectedSongIndex = std::nullopt;
    state->isDirty = false;

    // masterMute is stored in the song, and with none selected there is no list to take it. The
    // message is not captured, and learn mode waits on.
    learn({ Kind::masterMute, std::nullopt }, 0x90, 60);
    EXPECT_TRUE(view->pendingMidiLearnTarget.get().has_value());
    EXPECT_TRUE(state->isMidiLearnMode.get());
    EXPECT_FALSE(state->isDirty.get());

    view->toggleMidiLearnMode(); // the header button drops the pending target
    EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value());
    view->toggleMidiLearnMode();
    view->selectMidiLearnTarget({ Kind::masterMute, std::nullopt });
    state->isMidiLearnMode = false; // and so does leaving learn mode from the menu
    EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value());
    const float volume = strip(0).volume.get();
    // Controller 1 is bound globally and controller 7 in the song that was selected; neither may
    // act now.
    engine->routeMIDI(0xB0, 1, 10);
    engine->routeMIDI(0xB0, 7, 10);
    EXPECT_EQ(strip(0).volume.get(), volume) << "global assignments need a selected song too";
    EXPECT_TRUE(view->activeMidiControlAssignments().empty());
}

// Each row learns a key, puts the state back, then presses the key and compares what the row
// observes before and after.
TEST_F(MidiLearn, EachKindActsOnItsTarget)
{
    auto& master = *engine->masterChannel();
    engine->loadPlaybackInstrument(strip(2), writeTone("t.wav"), false, 0, 0, "toggle");
    struct Case
    {
        Kind kind;
        std::optional<std::int64_t> index;
        std::function<std::string()> observed; // what the action changes, as text
        std::string before, after;
        bool dirty;
    };
    // Thousandths as whole numbers let levels be compared as text: 0.75 becomes "750".
    const auto text = [](float v) { return std::to_string(std::lround(v * 1000)); };
    const std::vector<Case> cases {
        { Kind::channelVolume, 1, [&] { return text(strip(1).volume.get()); }, "750", "1000", true },
        { Kind::channelGain, 1, [&] { return text(strip(1).gain.get()); }, "500", "1000", true },
        { Kind::channelReverb, 0, [&] { return text(strip(0).reverb.get()); }, "0", "1000", true },
        { Kind::channelMute, 0, [&] { return std::to_string(strip(0).mute.get()); }, "0", "1", true },
        { Kind::channelSolo, 2, [&] { return std::to_string(strip(2).solo.get()); }, "0", "1", true },
        { Kind::masterVolume, std::nullopt, [&] { return text(master.volume.get()); }, "750", "1000", true },
        { Kind::masterMute, std::nullopt, [&] { return std::to_string(master.mute.get()); }, "0", "1", true },
        { Kind::performancePitchBend, std::nullopt, [&] { return text(state->pitchBendValue.get()); }, "0", "1000",
          false },
        { Kind::performanceModulation, std::nullopt, [&] { return text(state->modulationValue.get()); }, "0", "1000",
          false },
        { Kind::performanceSustain, std::nullopt, [&] { return text(state->sustainPedalValue.get()); }, "0", "1000",
          false },
        { Kind::performanceExpression, std::nullopt, [&] { return text(state->expressionValue.get()); }, "0", "1000",
          false },
        { Kind::tapTempo, std::nullopt, [&] { return std::to_string(view->tapTimes().size()); }, "0", "1", false },
        { Kind::panic, std::nullopt, [&] { return std::to_string(state->pressedNotes.get().size()); }, "1", "0",
          false },
        { Kind::channelSolo, 5, [&] { return std::to_string(state->isDirty.get()); }, "0", "0", false },
    };
    // Gives the masterVolume row its starting "750".
    master.volume = 0.75f;
    std::uint8_t key = 30;
    for (const auto& c : cases)
    {
        // A fresh key for each row, from 31 upwards, keeps the assignments of earlier rows from
        // firing along with the current one.
        ++key;
        learn({ c.kind, c.index }, 0x90, key);
        // Set after learning, because the learned key itself passes through the engine. It gives
        // the panic row one pressed note to clear.
        state->pressedNotes = std::set<std::uint8_t> { 10 };
        // Undoes what earlier rows did to the performance values, so that each such row starts
        // from 0.
        view->resetPerformanceIndicators();
        state->isDirty = false;
        // This also shows that the captured press was not carried out: a mute learned with
        // velocity 100 is still off.
        EXPECT_EQ(c.observed(), c.before) << toText(c.kind);
        engine->routeMIDI(0x90, key, 127); // a full-velocity press triggers
        EXPECT_EQ(c.observed(), c.after) << toText(c.kind);
        // Performance values, tempo taps and panic leave the setlist unchanged. The last row names
        // strip 5, which does not exist, so its press must change nothing.
        EXPECT_EQ(state->isDirty.get(), c.dirty && c.index.value_or(0) < 3) << toText(c.kind);
    }
}

TEST_F(MidiLearn, ControllersTriggerOncePerRiseAndPitchBendFollowsTheWheel)
{
    learn({ Kind::channelMute, 0 }, 0xB0, 20, 0);
    std::vector<bool> mutes;
    for (const std::uint8_t value : { 0, 80, 100, 30, 90 })
    {
        engine->routeMIDI(0xB0, 20, value);
        mutes.push_back(strip(0).mute.get());
    }
    // The mute flips only on a rise through 64: 80 turns it on, 100 and 30 leave it, and 90 turns
    // it off again.
    EXPECT_EQ(mutes, (std::vector<bool> { false, true, true, true, false }));

    learn({ Kind::performancePitchBend, std::nullopt }, 0xE0, 0, 0);
    engine->routeMIDI(0xE0, 0, 64);
    EXPECT_FLOAT_EQ(state->pitchBendValue.get(), 0.0f) << "8192 is the centre";

    learn({ Kind::channelVolume, 1 }, 0x90, 62);
    // A volume follows the velocity rather than the trigger, so 64 gives 64/127 and the release
    // with velocity 0 takes it to 0.
    engine->routeMIDI(0x90, 62, 64);
    EXPECT_FLOAT_EQ(strip(1).volume.get(), 64.0f / 127.0f);
    engine->routeMIDI(0x90, 62, 0);
    EXPECT_FLOAT_EQ(strip(1).volume.get(), 0.0f);
    engine->routeMIDI(0x80, 62, 64);
    EXPECT_FLOAT_EQ(strip(1).volume.get(), 0.0f) << "a note-off matches nothing";
}

TEST_F(MidiLearn, SustainLearnedFromAKeyReachesEveryInstrument)
{
    auto channel = engine->channels()[0];
    ASSERT_TRUE(loadAndWait(channel, RecordingInstrument::component()));
    learn({ Kind::performanceSustain, std::nullopt }, 0x90, 48);
    // Rendering first lets messages that are already waiting reach the recorder, so the count
    // taken next leaves them out.
    render(2);
    const auto log = recorderLog(*channel);
    const auto before = log->statuses().size();
    engine->routeMIDI(0x90, 48, 127);
    EXPECT_FLOAT_EQ(state->sustainPedalValue.get(), 1.0f);
    engine->routeMIDI(0x90, 48, 0);
    EXPECT_FLOAT_EQ(state->sustainPedalValue.get(), 0.0f);
    render(2);
    const auto statuses = log->statuses();
    // The instrument receives exactly two controller messages, one for the press and one for the
    // release, although the source is a key.
    EXPECT_EQ(std::count(statuses.begin() + static_cast<long>(before), statuses.end(), 0xB0), 2);
}

TEST_F(MidiLearn, ControllersMarkTheSetlistChangedOnlyWhenAPlugInMayHaveStoredThem)
{
    engine->loadPlaybackInstrument(strip(0), writeTone("t.wav"), false, 0, 0, "toggle");
    // The higher strip goes first. Deleting strip 1 before it would move strip 2 down and leave no
    // strip at index 2.
    view->deleteChannel(strip(2));
    view->deleteChannel(strip(1));
    state->isDirty = false;
    // No assignment uses controller 74, so a changed flag can only come from passing the
    // controller on.
    engine->routeMIDI(0xB0, 74, 10);
    EXPECT_FALSE(state->isDirty.get()) << "only a playback strip";

    // The new strip joins behind the playback strip and becomes strip 1, which is the one deleted
    // again below.
    view->addChannelFromConfig(visualRecord("Clips", "/no/clip.mp4"), std::nullopt);
    state->isDirty = false;
    engine->routeMIDI(0xB0, 74, 10);
    EXPECT_TRUE(state->isDirty.get()) << "a video strip counts";

    view->deleteChannel(strip(1));
    // With the video strip gone, the master effect is the only thing left that can make a
    // controller count.
    engine->masterChannel()->effectSlots = std::vector<AudioPluginSlot> { slot("aucd:1:2:3") };
    state->isDirty = false;
    engine->routeMIDI(0x90, 74, 10);
    EXPECT_FALSE(state->isDirty.get()) << "notes never do";
    engine->routeMIDI(0xB0, 74, 10);
    EXPECT_TRUE(state->isDirty.get()) << "a master effect counts";
}

TEST_F(MidiLearn, TheEngineFeedsPressedKeysIndicatorsAndThePortName)
{
    engine->routeMIDI(0x90, 60, 100);
    engine->routeMIDI(0x90, 64, 100);
    engine->routeMIDI(0x80, 60, 0);
    // The note-off removes only its own key, so 64 remains.
    EXPECT_EQ(state->pressedNotes.get(), (std::set<std::uint8_t> { 64 }));
    // Without any assignment, controllers 64, 11 and 1 feed the sustain, expression and modulation
    // indicators.
    engine->routeMIDI(0xB0, 64, 127);
    engine->routeMIDI(0xB0, 11, 0);
    engine->routeMIDI(0xB0, 1, 127);
    engine->routeMIDI(0xE0, 0, 0);
    EXPECT_FLOAT_EQ(state->sustainPedalValue.get(), 1.0f);
    EXPECT_FLOAT_EQ(state->expressionValue.get(), 0.0f);
    EXPECT_FLOAT_EQ(state->modulationValue.get(), 1.0f);
    // The indicator runs from -1 to 1 around the centre 8192, so a bend of 0 reads as -1.
    EXPECT_FLOAT_EQ(state->pitchBendValue.get(), -1.0f);
    view->resetPerformanceIndicators();
    EXPECT_FLOAT_EQ(state->sustainPedalValue.get(), 0.0f);
    EXPECT_FLOAT_EQ(state->pitchBendValue.get(), 0.0f);

    engine->onMidiPortNameChanged("Keyboard X");
    EXPECT_EQ(state->activeMidiPortName.get(), "Keyboard X");

    view.reset(); // the callbacks outlive the view and then do nothing
    engine->routeMIDI(0x90, 61, 100);
    engine->onMidiPortNameChanged("Gone");
    // The name stays at the last value received while the view existed.
    EXPECT_EQ(state->activeMidiPortName.get(), "Keyboard X");
}

TEST_F(MidiLearn, ClearAllRemovesEveryAssignmentOnlyWhenThereIsOne)
{
    // Learn mode is on and no assignment exists, so a clear that did anything would end the mode.
    state->isMidiLearnMode = true;
    view->clearAllMidiLearn();
    EXPECT_TRUE(state->isMidiLearnMode.get()) << "nothing to clear: nothing changes";
    EXPECT_FALSE(state->isDirty.get());

    learn({ Kind::channelGain, 0 }, 0xB0, 3);
    learn({ Kind::panic, std::nullopt }, 0x90, 3);
    // Learning stores only into the selected song, so the second song's assignment is written
    // directly. It shows that clearing reaches the songs that are not selected.
    state->songs.modify([](auto& songs) {
        songs[1].midiControlAssignments = { { { Kind::tapTempo, std::nullopt }, { 0x90, 0, 1 } } };
    });
    // The capture before this ended learn mode, so the toggle turns it on again and the next
    // target is accepted.
    view->toggleMidiLearnMode();
    view->selectMidiLearnTarget({ Kind::masterMute, std::nullopt });
    // Stands for a controller still held down. Its binding must go too, or the next press after a
    // new learn would not count as a rise.
    view->activeMidiTriggerBindings = std::unordered_set<MidiControlBinding> { { 0xB0, 0, 3 } };
    state->isDirty = false;
    view->clearAllMidiLearn();
    EXPECT_TRUE(state->globalMidiControlAssignments.get().empty());
    for (const auto& s : state->songs.get())
        EXPECT_TRUE(s.midiControlAssignments.empty());
    EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value());
    EXPECT_TRUE(view->activeMidiTriggerBindings.get().empty());
    EXPECT_FALSE(state->isMidiLearnMode.get());
    EXPECT_TRUE(state->isDirty.get());
}

TEST_F(MidiLearn, TheButtonTitleAsksForAControlWhileATargetIsPending)
{
    EXPECT_EQ(view->midiLearnButtonTitle(), "Learn");
    // Learn mode is off here, so the choice is ignored and the title would stay as it was.
    view->selectMidiLearnTarget({ Kind::panic, std::nullopt });
    EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value()) << "only in learn mode";
    view->toggleMidiLearnMode();
    view->selectMidiLearnTarget({ Kind::panic, std::nullopt });
    const std::vector<std::pair<Language, std::string>> titles {
        { Language::english, "Move MIDI" }, { Language::spanish, "Mueve MIDI" }, { Language::french, "Bougez MIDI" },
        { Language::italian, "Muovi MIDI" }, { Language::german, "MIDI bewegen" },
    };
    for (const auto& [language, title] : titles)
    {
        // The target stays pending while the language changes, so the title has to be worked out
        // anew on each call.
        state->language = language;
        EXPECT_EQ(view->midiLearnButtonTitle(), title);
    }
}

} // namespace
} // namespace tavo::testing
