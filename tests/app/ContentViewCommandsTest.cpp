/*
 * Drives the main view's setlist and channel commands and reads their effects back from engine,
 * state and the recorded dialogs. Most commands are posted on center; others are performed through
 * the menus or called on the model. Tests that need content begin with openThreeStrips, which
 * shows the view, loads a file and finishes the song switch, so the strips exist before a command
 * arrives. An alert's answer is put in dialogs.alertAnswers before the command that raises it, and
 * after a successful load finishSwitch comes before the strips are compared.
 */
#include "AppShellTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

using Answer = Dialogs::AlertAnswer;

class ContentViewCommands : public AppShellFixture
{
protected:
    // A setlist of two songs open from a file, the first running with strips A, B and C.
    std::filesystem::path openThreeStrips()
    {
        // With no setlist yet, showing the view makes the default one; the load below then
        // replaces it.
        showMainView();
        const auto file = writeSetlistFile(
            "three.tavo", { song("First", { record("A", ""), record("B", ""), record("C", "") }), song("Second", {}) });
        // Loading through the model raises no alert, so tests that count dialogs still start from
        // zero.
        model().loadSetlist(file);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(finishSwitch());
        return file;
    }

    // Names come in the engine's order, so comparing the list checks where a strip landed as well
    // as that it exists.
    std::vector<std::string> stripNames() const
    {
        std::vector<std::string> names;
        for (const auto& strip : engine->channels())
            names.push_back(strip->name.get());
        return names;
    }

    // The loop doesn't stop at a match: among strips of the same name the last one ends up
    // selected, and a name no strip has leaves the selection as it was.
    void select(const std::string& name)
    {
        for (const auto& strip : engine->channels())
            if (strip->name.get() == name)
                model().selectedChannelId = strip->id;
    }
};

TEST_F(ContentViewCommands, StartingWithNoSetlistMakesTheDefaultOnceWithoutAnAlert)
{
    showMainView();
    EXPECT_EQ(dialogs.dialogsShown(), 0u);
    ASSERT_EQ(state->songs.get().size(), 1u);
    EXPECT_EQ(state->songs.get()[0].name, "01. Untitled Song");
    EXPECT_EQ(stripNames(), std::vector<std::string> { "Piano Lead" });
    EXPECT_EQ(model().selectedChannelId.get(), engine->channels()[0]->id);
    // Making the default setlist doesn't count as an unsaved change.
    EXPECT_FALSE(state->isDirty.get());

    // A new main window finds the songs in place and keeps them; its own selection starts again.
    state->songs.modify([](auto& songs) { songs[0].name = "Kept"; });
    showMainView();
    EXPECT_EQ(state->songs.get()[0].name, "Kept");
    EXPECT_EQ(model().selectedChannelId.get(), engine->channels()[0]->id);

    // With no strips the selection stays none.
    engine->removeAllChannels();
    // The strips are removed before the view is shown again because the selection is made as the
    // view appears.
    showMainView();
    EXPECT_EQ(model().selectedChannelId.get(), std::nullopt);
    EXPECT_EQ(dialogs.dialogsShown(), 0u);
}

TEST_F(ContentViewCommands, ChannelCommandsActOnTheSelectedStrip)
{
    openThreeStrips();
    select("B");
    center.post(TavoCommands::copyChannel);
    center.post(TavoCommands::pasteChannel); // after the selected strip
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "A", "B", "B", "C" }));

    model().selectedChannelId = std::nullopt;
    center.post(TavoCommands::cutChannel); // nothing selected: nothing changes, the clipboard stays
    center.post(TavoCommands::duplicateChannel);
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "A", "B", "B", "C" }));
    center.post(TavoCommands::pasteChannel); // nothing selected: at the end
    // The B at the end also proves that the cut with nothing selected left the copied strip on the
    // clipboard.
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "A", "B", "B", "C", "B" }));

    // A strip's own paste goes after that strip, whatever is selected.
    select("C");
    // With C selected, a paste that followed the selection would land after C. Strip 0 is A, so
    // the new B belongs at index 1.
    model().pasteChannelAfterStrip(*engine->channels()[0]);
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "A", "B", "B", "B", "C", "B" }));

    select("A");
    // Cutting A leaves B, B, B, C, B; duplicating the selected first B brings the count back to
    // six.
    center.post(TavoCommands::cutChannel);
    center.post(TavoCommands::duplicateChannel); // the first remaining strip was selected after the cut
    EXPECT_EQ(stripNames(), (std::vector<std::string> { "B", "B", "B", "B", "C", "B" }));
    const auto selected = model().selectedChannel();
    ASSERT_NE(selected, nullptr);
    // Several strips are now called B, so the selected one is found by identity, not by name. Its
    // index says where the pasted strip must appear.
    const auto at = std::find(engine->channels().begin(), engine->channels().end(), selected) - engine->channels().begin();
    center.post(TavoCommands::pasteChannel);
    EXPECT_EQ(stripNames().at(static_cast<std::size_t>(at) + 1), "A") << "the cut strip, after the selected one";
}

TEST_F(ContentViewCommands, OpenRecentAsksToSaveFirstAndIsRefusedInLiveMode)
{
    const auto current = openThreeStrips();
    const auto other = writeSetlistFile("other.tavo", { song("Elsewhere", { record("Z", "") }) });

    // Live mode refuses before asking: no alert is shown and the current file stays.
    state->isLiveModeEnabled = true;
    center.post(TavoCommands::openRecentSetlist, other);
    EXPECT_EQ(dialogs.dialogsShown(), 0u);
    EXPECT_EQ(state->currentFilePath.get(), current);
    state->isLiveModeEnabled = false;

    center.post(TavoCommands::openRecentSetlist, std::string(other.string())); // not a file object: ignored
    EXPECT_EQ(dialogs.dialogsShown(), 0u);

    dialogs.alertAnswers = { Answer::third }; // cancel: nothing loads
    center.post(TavoCommands::openRecentSetlist, other);
    EXPECT_EQ(state->currentFilePath.get(), current);

    // The second answer lets the load go ahead.
    dialogs.alertAnswers = { Answer::second };
    center.post(TavoCommands::openRecentSetlist, other);
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(state->currentFilePath.get(), other);
    EXPECT_EQ(stripNames(), std::vector<std::string> { "Z" });
    // One alert for the cancelled open and one for the open that went through; the refused and the
    // ignored posts added none.
    EXPECT_EQ(dialogs.alertsShown.size(), 2u) << "the alert comes before every load, clean or not";
}

TEST_F(ContentViewCommands, ASetlistThatFailsToReadLeavesTheCurrentOneAndPrintsOneLine)
{
    const auto current = openThreeStrips();
    // Three ways to fail: JSON cut off in the middle of a value, well-formed JSON with a number
    // where the name's text belongs, and no bytes at all.
    const std::vector<std::pair<std::string, std::string>> broken {
        { "truncated.tavo", "{\"version\":3,\"songs\":[{\"name\":" },
        { "wrong-type.tavo", "{\"songs\":[{\"name\":7}]}" },
        { "empty.tavo", "" },
    };
    for (const auto& [name, bytes] : broken)
    {
        SCOPED_TRACE(name);
        const auto file = writeFile(name, bytes);
        dialogs.alertAnswers = { Answer::second };
        const auto printed = capturedStdout([&] { center.post(TavoCommands::openRecentSetlist, file); });
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix check.
        EXPECT_EQ(printed.rfind("Failed to load setlist: ", 0), 0u) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(state->currentFilePath.get(), current);
        EXPECT_EQ(stripNames(), (std::vector<std::string> { "A", "B", "C" }));
        EXPECT_EQ(state->songs.get().size(), 2u);
    }
    // A recent file that has gone since.
    dialogs.alertAnswers = { Answer::second };
    const auto printed =
        capturedStdout([&] { center.post(TavoCommands::openRecentSetlist, folder / "deleted.tavo"); });
    EXPECT_EQ(printed.rfind("Failed to load setlist: ", 0), 0u) << printed;
    EXPECT_EQ(state->currentFilePath.get(), current);
}

TEST_F(ContentViewCommands, FileCommandsFromTheMenuRunTheDocumentOperations)
{
    const auto file = openThreeStrips();
    installMenus();

    // The new tempo gives the save something to prove: 140 has to come back out of the file.
    model().setTempo(140);
    menus->perform(*menus->mainMenu().findAction(MenuAction::saveSetlist));
    EXPECT_FALSE(state->isDirty.get());
    EXPECT_EQ(readSetlist(readFile(file)).value().songs[0].tempoBpm, 140u);
    EXPECT_EQ(buildsAfterTheQueue(), 1);

    // New Setlist from the menu asks first (the default at start-up did not).
    dialogs.alertAnswers = { Answer::third };
    menus->perform(*menus->mainMenu().findAction(MenuAction::newSetlist));
    // The save above left nothing unsaved, yet New Setlist still asks.
    EXPECT_EQ(dialogs.alertsShown.size(), 1u);
    EXPECT_EQ(state->currentFilePath.get(), file);
    dialogs.alertAnswers = { Answer::second };
    menus->perform(*menus->mainMenu().findAction(MenuAction::newSetlist));
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(state->currentFilePath.get(), std::nullopt);
    EXPECT_EQ(stripNames(), std::vector<std::string> { "Piano Lead" });

    // Save As in live mode does nothing; Clear Recent Files empties the list and its file.
    state->isLiveModeEnabled = true;
    center.post(TavoCommands::saveSetlistAs);
    EXPECT_EQ(dialogs.saveNamesOffered.size(), 0u);
    // Clearing proves something only if the list held an entry beforehand.
    ASSERT_FALSE(state->recentFiles.get().empty());
    center.post(TavoCommands::clearRecentSetlists);
    EXPECT_TRUE(state->recentFiles.get().empty());
    // The file stays and holds an empty JSON array.
    EXPECT_EQ(readFile(state->recentFilesPath), "[]");
}

TEST_F(ContentViewCommands, ClearAllMidiLearnFromTheMenuClearsEveryAssignment)
{
    openThreeStrips();
    state->globalMidiControlAssignments = std::vector<MidiControlAssignment> {
        { { MidiControlKind::channelVolume, 0 }, { 0xB0, 0, 7 } } };
    state->songs.modify([](auto& songs) {
        // This assignment sits on the second song, which isn't the one running, so the clear has
        // to reach beyond the current song.
        songs[1].midiControlAssignments = { { { MidiControlKind::panic, std::nullopt }, { 0x90, 0, 36 } } };
    });
    center.post(TavoCommands::clearMidiLearn);
    EXPECT_TRUE(state->globalMidiControlAssignments.get().empty());
    EXPECT_TRUE(state->songs.get()[1].midiControlAssignments.empty());
    EXPECT_TRUE(state->isDirty.get());
}

} // namespace
} // namespace tavo::testing
