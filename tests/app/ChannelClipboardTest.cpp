/*
 * Runs the channel strip commands (copy, cut, paste, duplicate, delete, insert) through the view
 * and checks the resulting row in the engine, the selection and the clipboard. Each test first
 * fills two songs and switches to the first one, then issues commands one after another, so every
 * step starts from the row and the selection the previous one left. Commands that load plug-ins
 * finish on the message loop: those tests pump until the loading overlay is gone before they
 * compare strips. Rows of empty strips need no such wait.
 */
#include "SongControlTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

class ChannelClipboard : public SongControlFixture
{
protected:
    void SetUp() override
    {
        SongControlFixture::SetUp();
        setMasterUnity();
    }

    // Makes song A from the strips and song B from the others, then selects A. Commands look at
    // the engine's row, so the switch has to be finished before a test indexes it. Without a
    // second argument song B has no strips.
    void run(std::vector<ChannelConfig> strips, std::vector<ChannelConfig> otherSong = {})
    {
        setSongs({ song("A", std::move(strips)), song("B", std::move(otherSong)) });
        capturedStdout([&] { view->selectSong(0); });
        ASSERT_TRUE(finishSwitch());
    }

    // Every name is followed by a semicolon, so the row a, b reads "a;b;" and an empty row reads
    // "".
    std::string names() const
    {
        std::string result;
        for (const auto& strip : engine->channels())
            result += strip->name.get() + ";";
        return result;
    }

    // The index is looked up anew at each call: after a command that inserts or removes strips,
    // the same index can mean another strip. An index past the end throws instead of reading
    // beyond the row.
    AudioChannel& strip(std::size_t i) const { return *engine->channels().at(i); }
    bool isSelected(std::size_t i) const { return view->selectedChannelId.get() == strip(i).id; }
};

TEST_F(ChannelClipboard, EachKindOfSourceIsCopiedAndPastedWithItsSettings)
{
    const auto tone = writeTone("tone.wav");
    auto piano = record("Piano", pathOf(instrument("MDA Piano")), std::nullopt, { slot(pathOf(effect("MDA Delay"))) });
    piano.transpose = 5;
    run({ piano, playbackRecord("Player", tone), visualRecord("Clips", "/no/clip.mp4"), record("Empty", "") });

    // The piano's patch is changed live; the copy must take the changed patch.
    auto& parameter = *hosted(strip(0)).plugin().getParameters()[4];
    // The value jumps to the far end of the range, at least 0.5 from where it was (0.3 becomes
    // 1.0, 0.7 becomes 0.0), so a copy with the unchanged patch cannot pass the 0.01 tolerance
    // below.
    const float patched = parameter.getValue() < 0.5f ? 1.0f : 0.0f;
    parameter.setValueNotifyingHost(patched);
    render(1);

    for (std::size_t source = 0; source < 4; ++source)
    {
        const std::string name = strip(source).name.get();
        view->copyChannel(strip(source));
        // Copying also selects the strip, which is why the paste without an anchor lands at source
        // + 1.
        EXPECT_TRUE(isSelected(source));
        ASSERT_TRUE(view->channelClipboard.get().has_value());
        view->pasteChannel(std::nullopt); // after the selected strip
        capturedStdout([&] { pump([&] { return ! state->showLoadingModal.get(); }); });
        settle(20);
        const auto& copy = strip(source + 1);
        EXPECT_EQ(copy.name.get(), name);
        EXPECT_TRUE(isSelected(source + 1));
        EXPECT_EQ(copy.pluginPath.get(), strip(source).pluginPath.get()) << name;
        EXPECT_EQ(copy.status.get(), strip(source).status.get()) << name;
        EXPECT_EQ(copy.effectSlots.get().size(), strip(source).effectSlots.get().size()) << name;
        EXPECT_EQ(copy.effectNodes.get().size(), strip(source).effectNodes.get().size()) << name;
        EXPECT_EQ(copy.playbackFilePath.get(), strip(source).playbackFilePath.get()) << name;
        EXPECT_EQ(copy.playbackStopMode.get(), strip(source).playbackStopMode.get()) << name;
        EXPECT_EQ(copy.visualClipMappings.get().size(), strip(source).visualClipMappings.get().size()) << name;
        EXPECT_EQ(copy.transpose.get(), strip(source).transpose.get()) << name;
        // Move past the copy, so the next source keeps its index in the row.
        engine->moveChannels({ source + 1 }, engine->channels().size());
    }
    // Each copy was moved to the end of the row, so the originals keep indices 0 to 3 and the
    // copies follow in the same order: 4 is the piano's copy, 5 the player's.
    EXPECT_EQ(names(), "Piano;Player;Clips;Empty;Piano;Player;Clips;Empty;");
    EXPECT_NEAR(hosted(strip(4)).plugin().getParameters()[4]->getValue(), patched, 0.01f)
        << "the pasted instrument starts with the copied patch";

    // The copied playback strip plays its file.
    for (std::size_t i = 0; i < engine->channels().size(); ++i)
        strip(i).mute = i != 5;
    // Note-on, channel 1, note 60. All strips but the one at index 5 are muted, so the peak
    // measured next has to come from the copied player.
    engine->routeMIDI(0x90, 60, 100);
    settle(20); // the run starts on the playback queue
    EXPECT_GT(renderPeak(40), 0.05f);
}

TEST_F(ChannelClipboard, CutAndDuplicateKeepEachKindOfSource)
{
    run({ record("Piano", pathOf(instrument("MDA Piano"))), playbackRecord("Player", writeTone("tone.wav")),
          visualRecord("Clips", "/no/clip.mp4") });
    auto& parameter = *hosted(strip(0)).plugin().getParameters()[4];
    const float patched = parameter.getValue() < 0.5f ? 1.0f : 0.0f;
    parameter.setValueNotifyingHost(patched);
    render(1);

    for (std::size_t source = 0; source < 3; ++source)
    {
        // Each duplicate pushes the later strips one place to the right, so the originals are
        // found at 0, 2 and 4: after the piano's, the row is Piano, Piano, Player, Clips.
        view->duplicateChannel(strip(2 * source));
        capturedStdout([&] { pump([&] { return ! state->showLoadingModal.get(); }); });
        EXPECT_EQ(strip(2 * source + 1).pluginPath.get(), strip(2 * source).pluginPath.get());
        EXPECT_EQ(strip(2 * source + 1).status.get(), "RUNNING") << strip(2 * source).name.get();
    }
    EXPECT_EQ(names(), "Piano;Piano;Player;Player;Clips;Clips;");
    EXPECT_NEAR(hosted(strip(1)).plugin().getParameters()[4]->getValue(), patched, 0.01f);

    view->cutChannel(strip(0)); // the live piano leaves the engine; its record stays on the clipboard
    // The row is now Piano, Player, Player, Clips, Clips, so this takes the first Player and
    // replaces the piano's record on the clipboard. The cut leaves the first strip selected, and
    // the paste puts the Player back at index 1.
    view->cutChannel(strip(1));
    view->pasteChannel(std::nullopt);
    capturedStdout([&] { pump([&] { return ! state->showLoadingModal.get(); }); });
    EXPECT_EQ(names(), "Piano;Player;Player;Clips;Clips;");
    EXPECT_EQ(strip(1).playbackFilePath.get(), strip(2).playbackFilePath.get());
    EXPECT_EQ(strip(1).status.get(), "RUNNING");
}

TEST_F(ChannelClipboard, PastesAfterTheAnchorOrTheSelectionOrAtTheEndAndIntoAnotherSong)
{
    run({ record("a", ""), record("b", ""), record("c", "") }, { record("x", ""), record("y", "") });
    view->pasteChannel(std::nullopt);
    EXPECT_EQ(names(), "a;b;c;") << "an empty clipboard pastes nothing";

    view->copyChannel(strip(0));
    // The anchor wins over the selection: strip 0 is selected by the copy, yet the paste goes
    // after strip 1.
    view->pasteChannelAfterStrip(strip(1));
    EXPECT_EQ(names(), "a;b;a;c;");
    EXPECT_TRUE(isSelected(2));
    EXPECT_TRUE(state->isDirty.get());

    view->pasteChannel(Uuid {}); // an anchor that is gone: after the selected strip
    EXPECT_EQ(names(), "a;b;a;a;c;");
    view->selectedChannelId = std::nullopt;
    view->pasteChannel(Uuid {}); // and with no selection: at the end
    EXPECT_EQ(names(), "a;b;a;a;c;a;");

    // The clipboard outlives the song switch. The first paste goes after x and selects the copy at
    // index 1, so the second goes after that one: x;a;y; and then x;a;a;y;.
    view->selectSong(1);
    view->pasteChannel(std::nullopt); // after the new song's first, selected strip; twice
    view->pasteChannel(std::nullopt);
    EXPECT_EQ(names(), "x;a;a;y;");
    EXPECT_TRUE(view->channelClipboard.get().has_value()) << "a paste leaves the clipboard in place";
}

TEST_F(ChannelClipboard, CutAndDeleteRemoveTheStripAndMoveTheSelection)
{
    run({ record("a", ""), record("b", ""), record("c", "") });
    // The selected strip is neither the one cut nor the first, so the check below shows that the
    // cut itself moves the selection.
    view->selectedChannelId = strip(2).id;
    const auto version = view->channelsViewVersion.get();
    view->cutChannel(strip(1));
    EXPECT_EQ(names(), "a;c;");
    EXPECT_TRUE(isSelected(0)) << "a cut always selects the first strip";
    EXPECT_EQ(view->channelClipboard.get()->name, "b");
    EXPECT_EQ(view->channelsViewVersion.get(), version + 1);
    EXPECT_TRUE(state->isDirty.get());

    // Unlike a cut, a delete of another strip leaves the selected id alone: c is selected at index
    // 1 and is still selected when it moves to index 0. Deleting the last strip clears the
    // selection, and no delete touches the clipboard, which still holds b.
    view->selectedChannelId = strip(1).id;
    view->deleteChannel(strip(0));
    EXPECT_EQ(names(), "c;");
    EXPECT_TRUE(isSelected(0)) << "deleting another strip keeps the selection";
    view->deleteChannel(strip(0));
    EXPECT_EQ(names(), "");
    EXPECT_FALSE(view->selectedChannelId.get().has_value());
    EXPECT_EQ(view->channelClipboard.get()->name, "b");
}

TEST_F(ChannelClipboard, DuplicatePlacesTheCopyRightAfterItsStripAndLeavesTheClipboard)
{
    run({ record("a", ""), record("b", ""), record("c", ""), record("d", "") });
    // Puts d on the clipboard as a marker: a duplicate that went by way of the clipboard would
    // leave b there.
    view->copyChannel(strip(3));
    view->duplicateChannel(strip(1));
    EXPECT_EQ(names(), "a;b;b;c;d;");
    EXPECT_TRUE(isSelected(2));
    EXPECT_EQ(view->channelClipboard.get()->name, "d");

    // Positions outside the row are brought to its nearest end: with five strips, 99 appends and
    // -3 inserts at the front.
    ChannelConfig beyond = view->makeChannelConfig(strip(0));
    beyond.name = "end";
    view->addChannelFromConfig(beyond, 99);
    beyond.name = "front";
    view->addChannelFromConfig(beyond, -3);
    EXPECT_EQ(names(), "front;a;b;b;c;d;end;");
}

TEST_F(ChannelClipboard, InsertingCountsTheSourceAndAllEffectsAsTwoLoads)
{
    run({});
    const auto delay = pathOf(effect("MDA Delay"));
    const auto rich = record("Rich", pathOf(instrument("MDA ePiano")), std::nullopt,
                             { slot(delay), slot(delay), slot(pathOf(effect("MDA Ambience"))) });
    view->addChannelFromConfig(rich, std::nullopt);
    EXPECT_TRUE(state->showLoadingModal.get());
    // One load for the instrument and one for the three effects together, not four.
    EXPECT_EQ(state->totalLoadsCount.get(), 2);
    // Stops at the first report, while the effects are still outstanding; the running status shows
    // that the instrument was the one to report.
    pump([&] { return state->remainingLoadsCount.get() < 2; });
    EXPECT_EQ(state->remainingLoadsCount.get(), 1) << "the instrument has reported";
    EXPECT_EQ(strip(0).status.get(), "RUNNING");
    pump([&] { return ! state->showLoadingModal.get(); });
    EXPECT_EQ(strip(0).effectNodes.get().size(), 3u) << "the overlay closes when all effects are in";

    // With neither a plug-in nor effects there is nothing to wait for, so the overlay stays
    // closed.
    view->addChannelFromConfig(record("Plain", ""), std::nullopt);
    EXPECT_FALSE(state->showLoadingModal.get());
    EXPECT_TRUE(isSelected(1));

    view->addChannelFromConfig(record("Gone", "aucd:1635085685:99:99"), std::nullopt);
    // Checked without pumping: the failure has to be reported within the call, or the overlay
    // would still be up.
    EXPECT_EQ(strip(2).status.get(), "Load failed");
    EXPECT_FALSE(state->showLoadingModal.get()) << "a missing plug-in reports at once";
}

TEST_F(ChannelClipboard, LiveModeChangesNothing)
{
    run({ record("a", ""), record("b", "") });
    // The clipboard is filled and the dirty flag cleared before Live Mode goes on, so the paste
    // has something it could insert and any change that got through would show.
    view->copyChannel(strip(0));
    view->selectedChannelId = strip(0).id;
    state->isDirty = false;
    state->isLiveModeEnabled = true;
    const auto clipboard = view->channelClipboard.get();
    view->copyChannel(strip(1));
    view->cutChannel(strip(1));
    view->pasteChannel(std::nullopt);
    view->duplicateChannel(strip(0));
    view->deleteChannel(strip(0));
    view->addChannelFromConfig(*clipboard, 0);
    EXPECT_EQ(names(), "a;b;");
    EXPECT_EQ(view->channelClipboard.get(), clipboard);
    EXPECT_TRUE(isSelected(0));
    EXPECT_FALSE(state->isDirty.get());
}

TEST_F(ChannelClipboard, EditCommandsActOnTheSelectedStripOnly)
{
    run({ record("a", ""), record("b", "") });
    view->copyChannel(strip(1));
    // Neither an id that matches no strip nor an empty selection may run the command. A cut that
    // ran would shorten the row and put a on the clipboard in place of b.
    view->selectedChannelId = Uuid {}; // a strip that is not there
    view->withSelectedChannel([&](const AudioChannel& s) { view->cutChannel(s); });
    view->selectedChannelId = std::nullopt;
    view->withSelectedChannel([&](const AudioChannel& s) { view->cutChannel(s); });
    EXPECT_EQ(names(), "a;b;");
    EXPECT_EQ(view->channelClipboard.get()->name, "b");
    EXPECT_EQ(view->selectedChannel(), nullptr);
    view->selectedChannelId = strip(0).id;
    EXPECT_EQ(view->selectedChannel(), engine->channels()[0]);
}

TEST_F(ChannelClipboard, KeyboardRangeIsTheOnScreenKeysWithinMidi)
{
    struct Case
    {
        // Plain ints, because a std::uint8_t would be printed as a character in the failure
        // message; the values all fit a byte when they are cast.
        int start, count, low, high;
    };
    // The top key is start + count - 1, held to 127 and never below the low key: 21 + 88 - 1 is
    // 108, 100 + 61 - 1 is 160 and becomes 127, and 40 with no keys gives 40 to 40. A start above
    // 127 gives 127 for both ends.
    for (const auto& c : { Case { 21, 88, 21, 108 }, Case { 100, 61, 100, 127 }, Case { 40, 0, 40, 40 },
                           Case { 0, 128, 0, 127 }, Case { 127, 1, 127, 127 }, Case { 128, 88, 127, 127 },
                           Case { 255, 255, 127, 127 } })
    {
        state->keyboardStartNote = static_cast<std::uint8_t>(c.start);
        state->keyboardKeyCount = static_cast<std::uint8_t>(c.count);
        EXPECT_EQ(view->keyboardNoteRange(), std::make_pair(std::uint8_t(c.low), std::uint8_t(c.high)))
            << c.start << " + " << c.count;
    }
}

} // namespace
} // namespace tavo::testing
