/*
 * Drives the tempo calls, the live-mode keys and the view's first appearance, and reads the
 * outcome from the state, the engine's strips and the view. Keys go in through one helper that
 * returns whether they were consumed, so a test can tell a key that was ignored from one that was
 * taken without effect. Time passes only when a test advances the scheduler, which makes tap
 * intervals exact. The dirty flag is cleared by hand wherever a test needs to know which call set
 * it.
 */
#include "SongControlTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tavo::testing {
namespace {

using Arrow = LiveKeyEvent::Arrow;

class TempoAndLiveKeys : public SongControlFixture
{
protected:
    void SetUp() override
    {
        SongControlFixture::SetUp();
        // Three records, one and none: the first song gives strips 1 to 3, so key 5 has no strip
        // to act on.
        setSongs({ song("1", { record("a", ""), record("b", ""), record("c", "") }), song("2", { record("x", "") }),
                   song("3", {}) });
        view->selectSong(0);
        // Cleared after the songs are set and selected, so that a later true comes from the call
        // under test.
        state->isDirty = false;
        state->isLiveModeEnabled = true;
    }

    // Returns whether the view consumed the key. The option flag comes last, so a test that sets
    // it has to pass Arrow::none as well.
    bool press(std::string characters, bool command = false, Arrow arrow = Arrow::none, bool option = false)
    {
        return view->handleLiveKeyDown({ std::move(characters), command, false, option, arrow });
    }

    // One character per strip in row order, so comparing the whole string also catches a strip
    // that should have lost its solo.
    std::string soloed() const
    {
        std::string result;
        for (const auto& strip : engine->channels())
            result += strip->solo.get() ? "S" : "-";
        return result;
    }
};

TEST_F(TempoAndLiveKeys, SetTempoLimitsStoresSendsAndAlwaysMarksTheSetlistChanged)
{
    // 10 is raised to 20 and 500 lowered to 300. The second 133 changes no value, yet must still
    // set the flag.
    for (const auto& [given, stored] : std::vector<std::pair<std::uint32_t, std::uint32_t>> {
             { 10, 20 }, { 500, 300 }, { 133, 133 }, { 133, 133 } })
    {
        state->isDirty = false;
        view->setTempo(given);
        EXPECT_EQ(state->tempoBpm.get(), stored);
        EXPECT_EQ(engine->hostTransport().tempo(), double(stored));
        EXPECT_TRUE(state->isDirty.get());
    }
}

TEST_F(TempoAndLiveKeys, TapsHalfASecondApartSetOneHundredAndTwenty)
{
    view->tapTempo();
    EXPECT_EQ(state->tempoBpm.get(), 120u); // the song's tempo; a first tap only records
    EXPECT_FALSE(state->isDirty.get());
    // 60 / 0.4 s = 150.
    scheduler.advance(0.4);
    view->tapTempo();
    EXPECT_EQ(state->tempoBpm.get(), 150u);
    // A gap of 2.5 s would mean 24 beats a minute, which is within the limits, so a tempo still at
    // 150 shows that the gap was not measured at all.
    scheduler.advance(2.5);
    view->tapTempo();
    EXPECT_EQ(state->tempoBpm.get(), 150u) << "a pause starts a new series";
    EXPECT_EQ(view->tapTimes().size(), 1u);
    // Only the tap after the pause counts as the earlier one: 60 / 0.5 s = 120.
    scheduler.advance(0.5);
    view->tapTempo();
    EXPECT_EQ(state->tempoBpm.get(), 120u);
}

TEST_F(TempoAndLiveKeys, DigitsMuteStripsAndTheMasterAndAreConsumedEvenWithoutAStrip)
{
    EXPECT_TRUE(press("2"));
    EXPECT_TRUE(engine->channels()[1]->mute.get());
    EXPECT_TRUE(state->isDirty.get());
    state->isDirty = false;
    EXPECT_TRUE(press("5"));
    EXPECT_TRUE(press("5", true));
    EXPECT_FALSE(state->isDirty.get()) << "no strip 5: nothing changes";
    EXPECT_TRUE(press("0"));
    EXPECT_TRUE(engine->masterChannel()->mute.get());
    // Neither this key nor the "!" below is consumed, and the last check shows that neither muted
    // strip 1.
    EXPECT_FALSE(press("1", false, Arrow::none, true)) << "Option+1";
    EXPECT_FALSE(press("!"));
    EXPECT_FALSE(engine->channels()[0]->mute.get());
}

TEST_F(TempoAndLiveKeys, CommandDigitSolosOneStripOrClearsAllSolos)
{
    // Starts from "SS-": the first press must keep strip 2 and drop strip 1, and the second finds
    // strip 2 the only solo and clears it.
    engine->channels()[0]->solo = true;
    engine->channels()[1]->solo = true;
    EXPECT_TRUE(press("2", true));
    EXPECT_EQ(soloed(), "-S-");
    EXPECT_TRUE(press("2", true));
    EXPECT_EQ(soloed(), "---");
    EXPECT_TRUE(press("3", true));
    EXPECT_EQ(soloed(), "--S");
}

TEST_F(TempoAndLiveKeys, ArrowsStepThroughTheSongsButNotPastItsEndsNorDuringASwitch)
{
    // What a switch changes: the strips are made anew, the row is rebuilt, a new load token and switch time.
    using Snapshot = std::tuple<std::vector<const AudioChannel*>, int, Uuid, std::optional<std::int64_t>>;
    // The strips' addresses are compared, never followed. A new strip could be given an old
    // address, so the version, token and time are compared too.
    const auto snapshot = [this] {
        std::vector<const AudioChannel*> strips;
        for (const auto& strip : engine->channels())
            strips.push_back(strip.get());
        return Snapshot { strips, view->channelsViewVersion.get(), state->songSwitchLoadToken.get(),
                          state->songSwitchElapsedMs.get() };
    };

    const auto onFirst = snapshot();
    EXPECT_TRUE(press("", false, Arrow::up)) << "consumed at the first song too";
    EXPECT_EQ(state->selectedSongIndex.get(), 0);
    EXPECT_EQ(snapshot(), onFirst) << "Up on the first song switches nothing";

    EXPECT_TRUE(press("", false, Arrow::down));
    EXPECT_EQ(state->selectedSongIndex.get(), 1);
    EXPECT_EQ(engine->channels().front()->name.get(), "x");
    // Read after the first step, so that + 1 means exactly one rebuild for the second step.
    const auto version = view->channelsViewVersion.get();
    EXPECT_TRUE(press("", false, Arrow::down));
    EXPECT_EQ(state->selectedSongIndex.get(), 2);
    EXPECT_EQ(view->channelsViewVersion.get(), version + 1);

    const auto onLast = snapshot();
    EXPECT_TRUE(press("", false, Arrow::down)) << "consumed at the last song too";
    EXPECT_EQ(state->selectedSongIndex.get(), 2);
    EXPECT_EQ(snapshot(), onLast) << "Down on the last song switches nothing";

    // Set by hand, without a real switch. Up from index 2 has a song to go to, so staying there is
    // due to the flag alone.
    state->songSwitchInProgress = true;
    EXPECT_TRUE(press("", false, Arrow::up));
    EXPECT_EQ(state->selectedSongIndex.get(), 2);
    // Lowered again, so that the next press is stopped by the missing selection and not by the
    // flag.
    state->songSwitchInProgress = false;
    state->selectedSongIndex = std::nullopt;
    EXPECT_TRUE(press("", false, Arrow::up));
    EXPECT_FALSE(state->selectedSongIndex.get().has_value());
}

TEST_F(TempoAndLiveKeys, PanicClearsKeysAndIndicatorsAndEditModeConsumesNothing)
{
    state->pressedNotes = std::set<std::uint8_t> { 60, 64 };
    state->modulationValue = 0.5f;
    EXPECT_TRUE(press("P"));
    EXPECT_TRUE(state->pressedNotes.get().empty());
    EXPECT_EQ(state->modulationValue.get(), 0.0f);
    EXPECT_TRUE(press(" "));

    view->setLiveMode(false);
    // In live mode "1" would mute the first strip, which is why its mute is checked below.
    for (const auto& key : { "p", "1", "0", "" })
        EXPECT_FALSE(press(key));
    EXPECT_FALSE(press("", false, Arrow::down));
    EXPECT_FALSE(engine->channels()[0]->mute.get());

    // Set while still in edit mode, so that entering live mode has a focus to drop.
    view->focusedSongEditorId = state->songs.get()[0].id;
    view->setLiveMode(true);
    EXPECT_TRUE(state->isLiveModeEnabled.get());
    EXPECT_FALSE(view->focusedSongEditorId.get().has_value()) << "entering live mode drops the name field's focus";
}

TEST_F(TempoAndLiveKeys, AppearingCreatesTheDefaultSetlistOnceAndSelectsAStrip)
{
    state->isLiveModeEnabled = false;
    view->selectedChannelId = std::nullopt;
    view->handleAppear();
    EXPECT_EQ(view->selectedChannelId.get(), engine->channels().front()->id) << "songs present: untouched";
    EXPECT_EQ(state->songs.get().size(), 3u);

    // Songs, strips and selection all go, so the one song and the selected strip found afterwards
    // come from handleAppear.
    setSongs({});
    engine->removeAllChannels();
    view->selectedChannelId = std::nullopt;
    view->handleAppear();
    ASSERT_EQ(state->songs.get().size(), 1u);
    EXPECT_EQ(state->songs.get()[0].name, "01. Untitled Song");
    EXPECT_EQ(view->selectedChannelId.get(), engine->channels().front()->id);
    EXPECT_EQ(dialogs.dialogsShown(), 0u);
}

} // namespace
} // namespace tavo::testing
