/*
 * Switches songs in an engine and follows each switch from the call to its end. selectSong writes
 * the outgoing song back, stops the transport, builds the new strips and counts their loads; each
 * report then lowers the count. At zero, or when the timeout passes, the switch ends, the loading
 * overlay goes and the transport restarts. Loads report only while the message loop runs, through
 * finishSwitch, settle or pump, except those already decided inside the call. Time moves by
 * scheduler.advance, so the tests reach the 30-second timeout without waiting for it.
 */
#include "SongControlTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

class SongSwitch : public SongControlFixture
{
protected:
    std::vector<std::string> stripNames() const
    {
        std::vector<std::string> names;
        for (const auto& strip : engine->channels())
            names.push_back(strip->name.get());
        return names;
    }
};

TEST_F(SongSwitch, BuildsEveryStripCountsItsLoadsAndRestartsTheTransportWhenAllHaveReported)
{
    const auto piano = pathOf(instrument("MDA Piano"));
    const auto keys = pathOf(instrument("MDA ePiano"));
    const auto delay = pathOf(effect("MDA Delay"));
    const auto ambience = pathOf(effect("MDA Ambience"));
    const auto recorder = pathOf(RecordingInstrument::component());
    setSongs({ song("A", { record("Piano", piano, std::nullopt, { slot(delay), slot("") }),
                           record("Keys", keys, std::nullopt, { slot(ambience) }), record("Rec", recorder) },
                    { slot(ambience) }, 96) });
    // Set beforehand, so the check after the call can tell a flag that was kept from one that was
    // cleared.
    state->isDirty = true;

    view->selectSong(0);

    // The message loop has not run since the call, so no plug-in has reported and the counts are
    // still at their full value. Pumping before these checks would make them depend on how fast
    // the plug-ins load.
    EXPECT_TRUE(state->songSwitchInProgress.get());
    EXPECT_EQ(state->songSwitchPendingLoads.get(), 6) << "3 sources, 2 strip effects, 1 master effect";
    EXPECT_TRUE(state->showLoadingModal.get());
    EXPECT_EQ(state->totalLoadsCount.get(), 6);
    EXPECT_EQ(state->loadingMessage.get(), "Loading plug-ins");
    EXPECT_FALSE(state->songSwitchElapsedMs.get().has_value());
    EXPECT_FALSE(engine->hostTransport().isRunning()) << "plug-ins see a stopped transport while loading";
    // The new tempo is already set although the transport is stopped, so plug-ins find it while
    // they load.
    EXPECT_EQ(engine->hostTransport().tempo(), 96.0);
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "Piano", "Keys", "Rec" }));
    EXPECT_EQ(view->selectedChannelId.get(), engine->channels().front()->id);
    EXPECT_EQ(view->channelsViewVersion.get(), 1);
    EXPECT_TRUE(state->isDirty.get()) << "as it was before the switch";
    EXPECT_EQ(state->selectedSongIndex.get(), 0);
    EXPECT_EQ(state->songNotes.get(), "A notes");
    EXPECT_EQ(state->keyboardStartNote.get(), 36);
    EXPECT_EQ(state->keyboardKeyCount.get(), 61);
    EXPECT_EQ(engine->masterChannel()->color.get(), (std::vector<float> { 0.1f, 0.2f, 0.3f }));

    // The elapsed time follows the scheduler's clock, so it comes out exact however long the real
    // loading takes.
    scheduler.advance(0.0125); // time passes before the plug-ins report
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(state->songSwitchElapsedMs.get(), 13) << "12.5 ms, halves away from zero";
    EXPECT_EQ(state->songSwitchPendingLoads.get(), 0);
    EXPECT_FALSE(state->showLoadingModal.get());
    EXPECT_EQ(state->remainingLoadsCount.get(), 0);
    EXPECT_TRUE(engine->hostTransport().isRunning());
    for (const auto& strip : engine->channels())
        EXPECT_EQ(strip->status.get(), "RUNNING") << strip->name.get();
    EXPECT_EQ(engine->channels()[0]->effectNodes.get().size(), 1u) << "the slot without a path loads nothing";
    EXPECT_EQ(engine->channels()[1]->effectNodes.get().size(), 1u);
    EXPECT_EQ(engine->masterChannel()->effectNodes.get().size(), 1u);

    // The recorder receives its MIDI as blocks are rendered, so some must pass before its log is
    // read.
    render(4);
    const auto log = recorderLog(*engine->channels()[2]);
    ASSERT_NE(log, nullptr);
    // The whole log is compared, so a repeated Stop or Start, or one in the wrong order, fails as
    // well.
    EXPECT_EQ(log->statuses(), (std::vector<std::uint8_t> { 0xFC, 0xFA })) << "MIDI Stop, then Start";
}

TEST_F(SongSwitch, LeavesTheNewSongSoundingAndTheOldOneSilent)
{
    setSongs({ song("A", { record("Piano", pathOf(instrument("MDA Piano"))) }),
               song("B", { record("Keys", pathOf(instrument("MDA ePiano"))) }) });
    setMasterUnity();
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    // No note-off follows, so the key is still down when the switch to song B begins.
    engine->routeMIDI(0x90, 60, 110);
    EXPECT_GT(renderPeak(20), 0.01f) << "song A plays";

    view->selectSong(1); // the key is still held
    ASSERT_TRUE(finishSwitch());
    // Checked before anything is played on song B, so any sound here would have to come from song
    // A.
    EXPECT_LT(renderPeak(20), 1e-4f) << "nothing of song A sounds on";
    engine->routeMIDI(0x90, 64, 110);
    EXPECT_GT(renderPeak(20), 0.01f) << "song B plays";
}

// The strips of a switch arrive one by one; the render sequence is built once, when the last is in. A plug-in
// that never arrives holds the others back only briefly.
TEST_F(SongSwitch, TheNewSongIsBuiltOnceAndAPlugInThatNeverLoadsHoldsTheOthersBackOnlyBriefly)
{
    const auto delay = pathOf(effect("MDA Delay"));
    const auto ambience = pathOf(effect("MDA Ambience"));
    setSongs({ song("Built once", { record("Piano", pathOf(instrument("MDA Piano")), std::nullopt, { slot(delay) }),
                                    record("Keys", pathOf(instrument("MDA ePiano")), std::nullopt,
                                           { slot(ambience), slot(delay) }) },
                    { slot(ambience) }),
               song("Held", { record("Keys", pathOf(instrument("MDA ePiano"))),
                              record("Never", pathOf(TestPluginRegistry::silentInstrument())) }) });
    setMasterUnity();

    // Taken as a difference, because builds made before this point count too. The song brings six
    // loads, two sources, three strip effects and one master effect, yet may cause only one build.
    const auto builds = engine->engine().renderSequenceBuilds();
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(engine->engine().renderSequenceBuilds() - builds, 1);
    engine->routeMIDI(0x90, 60, 110);
    EXPECT_GT(renderPeak(20), 0.01f) << "the whole song plays once it is in";
    // Released before the next switch, so the key struck below is the only one held during it.
    engine->routeMIDI(0x80, 60, 0);

    view->selectSong(1);
    // finishSwitch cannot succeed here, because the second strip's plug-in never reports; settle
    // just lets the first one arrive.
    settle();
    ASSERT_EQ(engine->channels()[0]->status.get(), "RUNNING");
    ASSERT_EQ(engine->channels()[1]->status.get(), "Loading...");
    // The first strip reports itself running but is not heard yet. No other note is sent after
    // this one, so the sound found after the wait must be this note.
    engine->routeMIDI(0x90, 64, 110);
    EXPECT_LT(renderPeak(4), 1e-4f) << "the strips that are in wait for the last";
    // This wait only decides when the strips that are in become audible. The switch itself goes
    // on, still waiting for the missing report.
    scheduler.advance(ContentViewModel::switchHeardTogetherSeconds);
    EXPECT_TRUE(state->songSwitchInProgress.get());
    EXPECT_GT(renderPeak(20), 0.01f) << "until the wait ends: the note struck meanwhile sounds";
}

TEST_F(SongSwitch, ASecondSwitchIgnoresTheLateReportsOfTheFirst)
{
    const auto delay = pathOf(effect("MDA Delay"));
    setSongs({ song("A", { record("Piano", pathOf(instrument("MDA Piano")), std::nullopt, { slot(delay) }),
                           record("Keys", pathOf(instrument("MDA ePiano")), std::nullopt, { slot(delay) }) },
                    { slot(delay) }),
               song("B", { record("Rec", pathOf(RecordingInstrument::component())),
                           record("Never", pathOf(TestPluginRegistry::silentInstrument())) }) });

    // Song A has five loads under way: two sources, two strip effects and one master effect.
    view->selectSong(0);
    view->selectSong(1); // before any load of A has reported
    // The second switch replaces the count and does not add to it: 2, not 7.
    EXPECT_EQ(state->songSwitchPendingLoads.get(), 2);
    EXPECT_EQ(state->totalLoadsCount.get(), 2);

    // Reports from song A may come in here. If they were counted, they would use up song B's count
    // and end the switch although its second strip is still loading.
    settle();
    EXPECT_TRUE(state->songSwitchInProgress.get());
    EXPECT_EQ(state->songSwitchPendingLoads.get(), 1) << "only B's recorder has reported";
    EXPECT_EQ(state->remainingLoadsCount.get(), 1);
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "Rec", "Never" }));
    EXPECT_TRUE(engine->masterChannel()->effectNodes.get().empty()) << "A's master effect does not arrive in B";

    // No time was advanced before this, so the whole timeout passes in this one step and the
    // elapsed time is exactly 30000 ms.
    const auto output = capturedStdout([&] { scheduler.advance(ContentViewModel::songSwitchTimeoutSeconds); });
    EXPECT_NE(output.find("Song switch timed out after 30 seconds\n"), std::string::npos) << output;
    EXPECT_FALSE(state->songSwitchInProgress.get());
    EXPECT_EQ(state->songSwitchElapsedMs.get(), 30000);
    EXPECT_FALSE(state->showLoadingModal.get());
    EXPECT_TRUE(engine->hostTransport().isRunning());
    render(4);
    // A switch that times out restarts the transport just as a completed one does: the strip that
    // did load gets the same Stop and Start.
    EXPECT_EQ(recorderLog(*engine->channels()[0])->statuses(), (std::vector<std::uint8_t> { 0xFC, 0xFA }));
}

TEST_F(SongSwitch, PlugInsThatAreMissingOrFailGoOnAndOnlyOneThatNeverReportsWaitsForTheTimeout)
{
    const auto delay = pathOf(effect("MDA Delay"));
    const std::string notInstalled = "aucd:1635085685:99:99";
    // Strips 0, 2 and 3 are found to fail inside selectSong. The broken plug-in in strip 1 is
    // checked only once the message loop has run. A failure lowers the count just as a success
    // does, otherwise this switch would hang until the timeout.
    setSongs({ song("Fails", { record("Missing", notInstalled, "c3RhdGU=", { slot(delay) }),
                               record("Broken", pathOf(TestPluginRegistry::brokenInstrument())),
                               record("Odd path", "vst:whatever"),
                               record("No file", std::string(PluginPath::playback)) }),
               song("Hangs", { record("Never", pathOf(TestPluginRegistry::silentInstrument())) }) });

    view->selectSong(0);
    EXPECT_EQ(engine->channels()[0]->status.get(), "Load failed") << "not installed: failed at once";
    EXPECT_EQ(engine->channels()[2]->status.get(), "Load failed");
    EXPECT_EQ(engine->channels()[3]->status.get(), "Load failed");
    ASSERT_TRUE(finishSwitch()) << "no timeout needed";
    EXPECT_EQ(engine->channels()[1]->status.get(), "Load failed");
    // A strip whose instrument failed keeps its effect chain, so the effect's load must be counted
    // and awaited too.
    EXPECT_EQ(engine->channels()[0]->effectNodes.get().size(), 1u) << "its effects are still loaded";

    view->selectSong(1);
    settle();
    EXPECT_TRUE(state->songSwitchInProgress.get());
    EXPECT_EQ(engine->channels()[0]->status.get(), "Loading...");
    // Half a second short of the limit the switch still waits, and the other half ends it, which
    // pins the timeout to its exact length.
    scheduler.advance(ContentViewModel::songSwitchTimeoutSeconds - 0.5);
    EXPECT_TRUE(state->songSwitchInProgress.get());
    const auto output = capturedStdout([&] { scheduler.advance(0.5); });
    EXPECT_NE(output.find("Song switch timed out after 30 seconds\n"), std::string::npos);
    EXPECT_FALSE(state->songSwitchInProgress.get());
}

TEST_F(SongSwitch, AStripCutOrDeletedWhileItsEffectsLoadHoldsNoCountUntilATimeout)
{
    const auto delay = pathOf(effect("MDA Delay"));
    // One source and two effects make three loads; the strip without a path adds none.
    setSongs({ song("A", { record("Rec", pathOf(RecordingInstrument::component()), std::nullopt,
                                  { slot(delay), slot(delay) }),
                           record("Other", "") }) });
    view->selectSong(0);
    // At 2 the source has reported and both effects are outstanding. pump can return without its
    // condition being met, hence the assertion that follows.
    pump([&] { return state->songSwitchPendingLoads.get() == 2; }); // the instrument is in, its effects load
    ASSERT_EQ(state->songSwitchPendingLoads.get(), 2);
    // Nothing else is loading, so the two outstanding effects must be taken off the count here for
    // the switch to end without a timeout.
    view->cutChannel(*engine->channels()[0]);
    EXPECT_FALSE(state->songSwitchInProgress.get()) << "its effect loads reported with the cut";
    EXPECT_FALSE(state->showLoadingModal.get());

    // An inserted strip counts its source as one load and its effects together as another. One
    // remaining therefore means that the instrument is in and the effect is not.
    view->addChannelFromConfig(record("Keys", pathOf(instrument("MDA ePiano")), std::nullopt, { slot(delay) }),
                               std::nullopt);
    pump([&] { return state->remainingLoadsCount.get() == 1; });
    ASSERT_EQ(state->remainingLoadsCount.get(), 1);
    // The cut left "Other" at index 0, and the new strip was added after it.
    view->deleteChannel(*engine->channels()[1]);
    EXPECT_FALSE(state->showLoadingModal.get()) << "the overlay does not wait for effects that will never load";
}

TEST_F(SongSwitch, SongsWithNothingToLoadCompleteInsideTheCall)
{
    setSongs({ song("Empty", {}), song("Clips", { visualRecord("V1", "/nonexistent/a.mp4"),
                                                  visualRecord("V2", "/nonexistent/b.mp4"),
                                                  record("Silent strip", "") }) });
    // With a count of zero no report will ever come, so selectSong has to end the switch itself.
    view->selectSong(0);
    EXPECT_FALSE(state->songSwitchInProgress.get());
    EXPECT_FALSE(state->showLoadingModal.get());
    // A value of 0 is not the same as no value, which is what a switch in progress shows.
    EXPECT_EQ(state->songSwitchElapsedMs.get(), 0);
    EXPECT_FALSE(view->selectedChannelId.get().has_value());
    EXPECT_TRUE(engine->channels().empty());

    // The captured text is dropped; the message loop is not run, so what follows shows the state
    // as the call left it.
    capturedStdout([&] { view->selectSong(1); });
    EXPECT_FALSE(state->songSwitchInProgress.get()) << "visual strips report before the call returns";
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "V1", "V2", "Silent strip" }));
    EXPECT_EQ(engine->channels()[0]->status.get(), "RUNNING");
    // A strip with no path is neither running nor failed, and it has its own status.
    EXPECT_EQ(engine->channels()[2]->status.get(), "No plugin");
}

TEST_F(SongSwitch, TheStateShowsTheStoredTempoAndThePlugInsGetItWithinRange)
{
    // The transport takes tempos from 20 to 300, so 10 is raised to 20 and 400 lowered to 300. The
    // state keeps the stored number, so the limit does not alter the song.
    setSongs({ song("Slow", {}, {}, 10), song("Fast", {}, {}, 400) });
    view->selectSong(0);
    EXPECT_EQ(state->tempoBpm.get(), 10u);
    EXPECT_EQ(engine->hostTransport().tempo(), 20.0);
    view->selectSong(1);
    EXPECT_EQ(state->tempoBpm.get(), 400u);
    EXPECT_EQ(engine->hostTransport().tempo(), 300.0);
}

TEST_F(SongSwitch, OutOfRangeIndexChangesNothingAndTheSelectedSongIsWrittenBackBeforeItIsRebuilt)
{
    setSongs({ song("A", { record("Keys", pathOf(instrument("MDA ePiano"))) }) });
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    const auto version = view->channelsViewVersion.get();
    // With one song, index 1 is the first past the end. An unchanged version shows that the strips
    // were not rebuilt.
    view->selectSong(1);
    view->selectSong(-1);
    EXPECT_EQ(view->channelsViewVersion.get(), version);

    // These edits reach the running strip and the state, not yet the song's record.
    engine->channels()[0]->volume = 0.3f;
    engine->channels()[0]->minNote = std::uint8_t { 48 };
    state->songNotes = "changed live";
    state->isDirty = true;
    // Selecting the current song again is a full switch. The write-back must come before the
    // rebuild: the other way round, the strips would be built from the old record and the 0.3
    // volume and lowest note 48 would be lost.
    view->selectSong(0);
    EXPECT_FLOAT_EQ(state->songs.get()[0].channels[0].volume, 0.3f);
    EXPECT_EQ(state->songs.get()[0].songNotes, "changed live");
    EXPECT_FLOAT_EQ(engine->channels()[0]->volume.get(), 0.3f) << "rebuilt from the refreshed record";
    EXPECT_EQ(engine->channels()[0]->minNote.get(), 48);
    EXPECT_TRUE(state->isDirty.get()) << "the write-back is not a save";
    EXPECT_TRUE(finishSwitch());
}

// Edits made before a switch live on only in the outgoing song's record until the setlist is saved, so the
// setlist stays changed across the switch (the sidebar's "*", the quit alert's strong form); an unchanged one
// stays unchanged, also once the loads of the new song have reported.
TEST_F(SongSwitch, KeepsTheChangedFlagAsItWasBeforeTheSwitch)
{
    const auto keys = pathOf(instrument("MDA ePiano"));
    const auto delay = pathOf(effect("MDA Delay"));
    setSongs({ song("A", { record("Keys", keys) }), song("B", { record("Keys", keys, std::nullopt, { slot(delay) }) },
                                                             { slot(delay) }) });
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    // Cleared once the first switch is done, so the next one starts from an unchanged setlist.
    state->isDirty = false;

    view->selectSong(1);
    EXPECT_FALSE(state->isDirty.get());
    ASSERT_TRUE(finishSwitch());
    EXPECT_FALSE(state->isDirty.get()) << "the new song's loads change nothing the file holds";

    view->copyChannel(*engine->channels()[0]);
    view->pasteChannel(std::nullopt);
    ASSERT_TRUE(state->isDirty.get());
    // The paste has finished loading before the switch back, so its late reports cannot affect the
    // flag checked next.
    settle(20); // the pasted strip's loads report
    view->selectSong(0);
    EXPECT_TRUE(state->isDirty.get()) << "the pasted strip is only in song B's record, not in the file";
    ASSERT_TRUE(finishSwitch());
    EXPECT_TRUE(state->isDirty.get());
    // Leaving song B wrote its running strips into its record: the original and the pasted one.
    EXPECT_EQ(state->songs.get()[1].channels.size(), 2u);
}

TEST_F(SongSwitch, EndsMidiLearn)
{
    setSongs({ song("A", {}) });
    // The learn mode, its waiting target and the active bindings are separate pieces of state, so
    // each is set here and must be cleared by the switch.
    state->isMidiLearnMode = true;
    view->pendingMidiLearnTarget = MidiControlTarget { MidiControlKind::panic, std::nullopt };
    view->activeMidiTriggerBindings = std::unordered_set<MidiControlBinding> { { 0xB0, 0, 7 } };
    // The song has no strips and nothing to load, so the switch is over when this call returns.
    view->selectSong(0);
    EXPECT_FALSE(state->isMidiLearnMode.get());
    EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value());
    EXPECT_TRUE(view->activeMidiTriggerBindings.get().empty());
}

} // namespace
} // namespace tavo::testing
