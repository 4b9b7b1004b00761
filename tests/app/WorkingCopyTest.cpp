/*
 * Drives song switches through the view and checks what lands in the stored song records.
 * Selecting a song writes the live strips, tempo, notes and keyboard range into the record of the
 * song being left, then builds strips from the new song's record. The tests therefore change live
 * state, switch away, and read state->songs; some switch back to see the plug-ins rebuilt or the
 * second write match the first. Records are compared through withoutIds, because each snapshot of
 * a strip gets a new id.
 */
#include "SongControlTestSupport.h"

#include "engine/hosting/PluginEditorWindows.h"
#include "support/ComponentSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavo::testing {
namespace {

// Adds the one step these tests share to the fixture, which supplies the engine, view, state and
// record builders.
class WorkingCopy : public SongControlFixture
{
protected:
    // Selects a song and waits until the switch has finished, so live strips can be read straight
    // afterwards. A failed ASSERT here leaves only this helper, and the calling test runs on.
    void switchTo(int index)
    {
        view->selectSong(index);
        ASSERT_TRUE(finishSwitch());
    }
};

TEST_F(WorkingCopy, SwitchingAwayAndBackGivesTheSameRecordsWithTheLiveStateInThem)
{
    const auto delay = pathOf(effect("MDA Delay"));
    // Song A mixes an instrument with an effect, a player, a clip strip and an empty strip, plus a
    // master effect, so one write-back covers different kinds of strip. Song B is there to be
    // switched to, which is what makes A get written.
    setSongs({ song("A", { record("Piano", pathOf(instrument("MDA Piano")), std::nullopt, { slot(delay) }),
                           playbackRecord("Player", writeTone("tone.wav")), visualRecord("Clips", "/nonexistent/c.mp4"),
                           record("Empty", "") },
                    { slot(pathOf(effect("MDA Ambience"))) }),
               song("B", { record("Keys", pathOf(instrument("MDA ePiano"))) }) });
    capturedStdout([&] { switchTo(0); });

    // This reference serves only until the next switch; later checks fetch channel 0 from the
    // engine again, since the switch rebuilds the strips.
    auto& piano = *engine->channels()[0];
    piano.volume = 0.4f;
    piano.gain = 0.6f;
    piano.reverb = 0.2f;
    piano.mute = true;
    piano.transpose = std::int8_t { 3 };
    piano.minNote = std::uint8_t { 40 };
    piano.sendSustain = false;
    piano.color = std::vector<float> { 0.9f, 0.8f, 0.7f };
    auto& parameter = *hosted(piano).plugin().getParameters()[4];
    // Jumps to the far end of the range, so the value moves by at least 0.5 (0.3 becomes 1.0, 0.7
    // becomes 0.0). The 0.01 tolerance after the rebuild can then not mistake the old value for
    // the new one.
    const float changedValue = parameter.getValue() < 0.5f ? 1.0f : 0.0f;
    parameter.setValueNotifyingHost(changedValue);
    render(1); // the plug-in's state follows a parameter after one block
    engine->channels()[1]->solo = true;
    engine->masterChannel()->color = std::vector<float> { 0.5f, 0.6f, 0.7f };
    view->setTempo(100);
    state->songNotes = "live notes";
    state->keyboardStartNote = std::uint8_t { 48 };
    state->keyboardKeyCount = std::uint8_t { 25 };

    capturedStdout([&] { switchTo(1); });
    // Refers into the stored list, so it is read only before the next switch writes there again;
    // firstWriteBack below keeps a separate result for the later comparison.
    const auto& a = state->songs.get()[0];
    EXPECT_EQ(a.tempoBpm, 100u);
    EXPECT_EQ(a.songNotes, "live notes");
    EXPECT_EQ(a.keyboardStartNote, 48);
    EXPECT_EQ(a.keyboardKeyCount, 25);
    EXPECT_EQ(a.masterChannelColor, (std::vector<float> { 0.5f, 0.6f, 0.7f }));
    ASSERT_EQ(a.channels.size(), 4u);
    EXPECT_FLOAT_EQ(a.channels[0].volume, 0.4f);
    EXPECT_TRUE(a.channels[0].mute);
    EXPECT_EQ(a.channels[0].transpose, 3);
    EXPECT_EQ(a.channels[0].minNote, 40);
    EXPECT_FALSE(a.channels[0].sendSustain);
    EXPECT_TRUE(a.channels[0].pluginStateBase64.has_value());
    ASSERT_EQ(a.channels[0].effectSlots.size(), 1u);
    EXPECT_TRUE(a.channels[0].effectSlots[0].stateBase64.has_value()) << "the loaded effect's state is captured";
    EXPECT_TRUE(a.channels[1].solo);
    // Nothing above sets these two on the live strip, so they show that a player's settings
    // survive loading and writing back.
    EXPECT_EQ(a.channels[1].playbackStopMode, "rangeEnd");
    EXPECT_NEAR(a.channels[1].playbackStartTime, 0.1, 1e-3);
    EXPECT_EQ(a.channels[2].visualClipMappings.size(), 1u);
    ASSERT_EQ(a.masterEffectSlots.size(), 1u);
    EXPECT_TRUE(a.masterEffectSlots[0].stateBase64.has_value());
    const auto firstWriteBack = withoutIds(a);

    capturedStdout([&] { switchTo(0); });
    EXPECT_NEAR(hosted(*engine->channels()[0]).plugin().getParameters()[4]->getValue(), changedValue, 0.01f)
        << "the instrument is rebuilt with its captured state";
    EXPECT_EQ(state->keyboardStartNote.get(), 48);
    capturedStdout([&] { switchTo(1); });
    // The second write-back must equal the first: restoring a captured state and capturing it
    // again may not drift, or a setlist would change with each visit to a song.
    EXPECT_EQ(withoutIds(state->songs.get()[0]), firstWriteBack);
}

// A parameter changed in a plug-in's editor (here in Tavo's own process, an instrument's and an effect's) marks the
// setlist changed, since the plug-in's settings are saved with it; the states a song switch restores into the
// plug-ins do not.
TEST_F(WorkingCopy, AChangeInAPlugInsEditorMarksTheSetlistChangedAndARestoredStateDoesNot)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    setSongs({ song("A", { record("Piano", pathOf(instrument("MDA Piano")), std::nullopt,
                                  { slot(pathOf(effect("MDA Delay"))) }) }) });
    capturedStdout([&] { switchTo(0); });
    // Looks the plug-ins up afresh on each call, instrument first and then the effect, because the
    // switch below replaces the instances and pointers kept from before it would be stale.
    const auto plugins = [&] {
        auto& strip = *engine->channels()[0];
        return std::vector<juce::AudioPluginInstance*> {
            &hosted(strip).plugin(), &AudioEngine::hostedPlugin(strip.effectNodes.get().begin()->second.get())->plugin()
        };
    };
    for (auto* plugin : plugins()) // settings of their own, which the switch below puts back
        plugin->getParameters()[0]->setValueNotifyingHost(plugin->getParameters()[0]->getValue() < 0.5f ? 0.9f : 0.1f);
    render(1);

    // Cleared after the test's own parameter changes, so that only the switch could set it again.
    state->isDirty = false;
    capturedStdout([&] { switchTo(0); }); // writes the states into the song and rebuilds it from them
    EXPECT_FALSE(state->isDirty.get()) << "the restored states are no change";
    // Shows that a state really was put back. With plug-ins left at their defaults, the clean flag
    // above would prove nothing.
    EXPECT_NE(plugins()[0]->getParameters()[0]->getValue(), plugins()[0]->getParameters()[0]->getDefaultValue());

    const auto& strip = engine->channels()[0];
    // Runs the same check for both kinds of editor; the key's prefix decides below which call
    // opens it.
    for (const auto& key : { AudioEngine::instrumentEditorKey(*strip),
                             AudioEngine::effectEditorKey(*strip, strip->effectSlots.get()[0].id) })
    {
        SCOPED_TRACE(key);
        if (key.starts_with("instrument:"))
            engine->openInstrumentEditor(strip);
        else
            engine->openEffectEditor(strip, strip->effectSlots.get()[0].id);
        pump([&] { return engine->editorWindows().isVisible(key); });
        auto* window = engine->editorWindows().windowFor(key);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(state->isDirty.get()) << "opening an editor changes nothing";
        auto& slider = *findAll<juce::Slider>(*window).front();
        // The new value lies on the other side of 0.5, so it always differs and the slider
        // notifies its listeners. Synchronous notification has them run before setValue returns,
        // so the flag can be read on the next line.
        slider.setValue(slider.getValue() < 0.5 ? 0.8 : 0.2, juce::sendNotificationSync); // a drag's end
        EXPECT_TRUE(state->isDirty.get());
        engine->closeAudioUnitEditor(key);
        // The next round expects a clean flag after opening its editor, so this round's change
        // must not carry over.
        state->isDirty = false;
    }
}

TEST_F(WorkingCopy, EmptySlotsAreDroppedAndAnInstrumentStripKeepsNoPlaybackSettings)
{
    // Three slots go in, the first and last without a path, and one comes out. The playback fields
    // below are set on an instrument record, where they have no use, and must return to their
    // defaults when it is written.
    auto piano = record("Piano", pathOf(instrument("MDA Piano")), std::nullopt,
                        { slot(""), slot(pathOf(effect("MDA Delay"))), slot("") });
    piano.playbackFilePath = "/somewhere/old.wav";
    piano.playbackLoop = true;
    piano.playbackEndTime = 3.0;
    setSongs({ song("A", { piano }), song("B", {}) });
    switchTo(0);
    switchTo(1);
    const auto& written = state->songs.get()[0].channels[0];
    EXPECT_EQ(written.effectSlots.size(), 1u);
    EXPECT_EQ(written.playbackFilePath, "");
    EXPECT_FALSE(written.playbackLoop);
    EXPECT_EQ(written.playbackEndTime, 0.0);
    EXPECT_EQ(written.playbackStopMode, "toggle");
}

// The song's own fields must be written even when there is no strip to go through, so an empty
// channel list may not end the write-back early.
TEST_F(WorkingCopy, ASongWithoutStripsStillTakesItsTempoNotesAndKeyboard)
{
    setSongs({ song("A", {}), song("B", {}) });
    switchTo(0);
    view->setTempo(77);
    state->keyboardKeyCount = std::uint8_t { 49 };
    switchTo(1);
    EXPECT_TRUE(state->songs.get()[0].channels.empty());
    EXPECT_EQ(state->songs.get()[0].tempoBpm, 77u);
    EXPECT_EQ(state->songs.get()[0].keyboardKeyCount, 49);
}

TEST_F(WorkingCopy, WithNoSongSelectedNothingIsWrittenAndEverySnapshotHasAFreshId)
{
    setSongs({ song("A", { record("Empty", "") }) });
    // Compared with ids included, so even a rewrite with equal contents but new ids would fail.
    const auto before = state->songs.get();
    view->syncSelectedSongFromEngine();
    EXPECT_EQ(state->songs.get(), before);

    switchTo(0);
    const auto& strip = *engine->channels()[0];
    // Two snapshots of one unchanged strip differ from each other and from the live strip in their
    // id, which is why the other tests strip ids before comparing.
    const auto first = view->makeChannelConfig(strip);
    const auto second = view->makeChannelConfig(strip);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.id, strip.id);
}

// A strip whose source cannot be loaded here keeps everything its record held, so a setlist made on another
// machine comes back whole when it is written again.
TEST_F(WorkingCopy, StripsWhoseSourceCannotLoadKeepTheirRecordsData)
{
    auto missing = record("Missing", "aucd:1635085685:99:99", "c3RhdGU=",
                          { slot("aucd:1635083896:77:77", "ZnhzdGF0ZQ=="), slot("au:Nobody:Nothing", "eA==") });
    missing.playbackFilePath = "/kept/as/is.wav"; // odd, but it was in the file
    auto broken = record("Broken", pathOf(TestPluginRegistry::brokenInstrument()), "YnJva2Vu");
    auto player = playbackRecord("Player", "/nonexistent/track.wav");
    auto oldForm = record("Old form", "au:Vendor:Synth", "b2xk");
    const auto original = song("Elsewhere", { missing, broken, player, oldForm, visualRecord("Clips", "/no/clip.mp4") },
                               { slot("aucd:1635083896:78:78", "bWFzdGVy") });
    setSongs({ original, song("Here", {}) });

    capturedStdout([&] { switchTo(0); });
    // Covers the first four strips, whose sources must fail to load; the clip strip comes fifth
    // and its status is not checked.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(engine->channels()[i]->status.get(), "Load failed") << i;
    switchTo(1);
    // Compared with the song as it was built, not with an earlier write-back, so data lost on the
    // first pass would show.
    EXPECT_EQ(withoutIds(state->songs.get()[0]), withoutIds(original));

    capturedStdout([&] { switchTo(0); }); // and again, from the written-back record
    switchTo(1);
    EXPECT_EQ(withoutIds(state->songs.get()[0]), withoutIds(original));
}

TEST_F(WorkingCopy, AStripStillLoadingWhenTheSongIsLeftKeepsItsRecord)
{
    const auto loading = song("Loading", { record("Never", pathOf(TestPluginRegistry::silentInstrument()), "c2xvdw==",
                                                  { slot(pathOf(effect("MDA Delay")), "ZGVsYXk=") }) });
    setSongs({ loading, song("Next", {}) });
    // Calls selectSong directly instead of switchTo, which would wait for the load. The song is
    // left while its strip has no live state yet, so the record's own states must be kept and not
    // replaced by empty ones.
    view->selectSong(0);
    view->selectSong(1); // before anything has loaded
    EXPECT_EQ(withoutIds(state->songs.get()[0]), withoutIds(loading));
}

} // namespace
} // namespace tavo::testing
