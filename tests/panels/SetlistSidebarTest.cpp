/*
 * Drives the setlist sidebar with mouse events, typed text and simulated time, and checks both its
 * widgets and the application state behind them. Each test starts with showSongs(), which runs the
 * first song, shows the sidebar and sets the switch count to zero. Selecting a song only starts a
 * switch, so finishSwitch() must come before the running strips are read. Delays such as the
 * double-click wait pass only through scheduler.advance(), while settle() and pump() let queued
 * messages arrive.
 */
#include "PanelTestSupport.h"

#include "model/SetlistJson.h"
#include "model/Utf8.h"
#include "panels/PanelStyle.h"
#include "panels/SetlistSidebar.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace tavo::testing {
namespace {

// The sidebar on real state: a setlist of songs whose strips play mda plug-ins, switched by the real song control.
class Sidebar : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The flag turning true adds one and turning false adds nothing, so a complete switch
        // counts once.
        switchCounter = state->songSwitchInProgress.subscribe([this](bool running) { switches += running ? 1 : 0; });
    }

    void TearDown() override
    {
        // The sidebar goes first, while the view it refers to and the window that holds it still
        // exist. The subscription captures this fixture and ends before the base class takes the
        // state down.
        sidebar.reset();
        switchCounter.reset();
        PanelFixture::TearDown();
    }

    // Songs "1" to "n" with the first one running, and the sidebar on screen.
    void showSongs(int count)
    {
        makeSongs(count);
        view->selectSong(0);
        ASSERT_TRUE(finishSwitch());
        // Starts from an unchanged setlist, so that a dirty flag seen later comes from the test's
        // own action.
        state->isDirty = false;
        sidebar = std::make_unique<SetlistSidebar>(*view);
        showInWindow(*sidebar, SetlistSidebar::width, 900);
        // Comes last because selecting the first song above was counted as well.
        switches = 0;
    }

    // Looks the row up by position at each call; at() throws for a position outside the list.
    SongRow& row(int position) { return *sidebar->songList().rows().at(static_cast<std::size_t>(position)); }

    // Runs the action of the row's context-menu entry with that text.
    bool runMenuEntry(SongRow& songRow, const juce::String& text)
    {
        // No popup is shown: the entry's action is called directly. The menu stays in a local
        // because the iterator refers to it. A disabled entry only returns false, while a missing
        // one also fails the test.
        auto menu = songRow.contextMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            auto& item = it.getItem();
            if (item.text == text)
            {
                if (! item.isEnabled)
                    return false;
                item.action();
                return true;
            }
        }
        ADD_FAILURE() << "no menu entry " << text;
        return false;
    }

    // False can mean disabled or missing, but a missing entry also records a failure, so the two
    // cannot be confused.
    bool menuEntryEnabled(SongRow& songRow, const juce::String& text)
    {
        auto menu = songRow.contextMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == text)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no menu entry " << text;
        return false;
    }

    // Types into a text field as a user does, and lets its notifications arrive.
    void type(juce::TextEditor& field, const juce::String& text)
    {
        field.grabKeyboardFocus();
        // With everything selected, the inserted text replaces the old text, and an empty string
        // clears the field.
        field.selectAll();
        field.insertTextAtCaret(text);
        settle(5);
    }

    // Puts the bytes on the display's clipboard from another program (xclip), as an editor of badly encoded files
    // would, and waits until that program answers for it.
    bool anotherApplicationCopies(const std::string& bytes)
    {
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        {
            ADD_FAILURE() << "xclip is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
        // The bytes travel in a file and not on the command line, where the shell could change or
        // cut them.
        const auto copied = writeFile("copied.txt", bytes);
        const std::string clipboard = "xclip -selection clipboard -t UTF8_STRING ";
        if (std::system((clipboard + "-i '" + copied.string() + "' >/dev/null 2>&1").c_str()) != 0)
            return false;
        // Polls in real time, since the scheduler's simulated time does not drive another process.
        // The copy counts as arrived once reading the clipboard back gives exactly the bytes of
        // the file.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a hang guard
        while (std::chrono::steady_clock::now() < giveUp)
        {
            if (std::system((clipboard + "-o 2>/dev/null | cmp -s - '" + copied.string() + "'").c_str()) == 0)
                return true;
            // Lets this program handle its own messages between two attempts.
            settle(20);
        }
        return false;
    }

    // Return can close a rename field, so callers must ask the row for its field again instead of
    // using the old reference.
    void pressReturn(juce::TextEditor& field)
    {
        field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        settle(5);
    }

    std::unique_ptr<SetlistSidebar> sidebar;
    int switches = 0;
    Subscription switchCounter;
};

TEST_F(Sidebar, AClickOnASongRunsItsSwitchAndTheRowShowsTheSelection)
{
    showSongs(3);
    auto& second = row(1);
    EXPECT_FALSE(second.isSelected());
    pointer->click(second);
    // Another song needs no wait for a possible second click; only the running song has that wait.
    EXPECT_EQ(switches, 1) << "the click switches at once";
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(runningStrips(), "strip 2 ");
    EXPECT_EQ(engine->channels().front()->status.get(), AudioChannel::statusRunning) << "the mda piano loaded";
    EXPECT_EQ(state->selectedSongIndex.get(), 1);
    EXPECT_TRUE(second.isSelected());
    EXPECT_FALSE(row(0).isSelected());
    EXPECT_EQ(second.nameColour(), TavoLookAndFeel::secondary());
    // Compares just the eight characters of the label and leaves the rest of the text open.
    EXPECT_EQ(sidebar->switchIndicator().text().substring(0, 8), "Switch: ");
    EXPECT_EQ(sidebar->switchIndicator().dotColour(), PanelStyle::standardGreen());
}

TEST_F(Sidebar, ADoubleClickSwitchesOnceAndNeverOpensARenameOnTheWay)
{
    showSongs(3);
    pointer->doubleClick(row(2));
    // Passes the double-click wait, so that a delayed second switch or a rename would have
    // happened by now and would show below.
    scheduler.advance(1.0);
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(switches, 1) << "one switch for a double click on another song";
    EXPECT_EQ(runningStrips(), "strip 3 ");
    EXPECT_FALSE(view->editingSongId.get().has_value()) << "no rename after a switch";

    // On the song already running, a double click renames and runs no switch at all.
    pointer->doubleClick(row(2));
    // The first of the two clicks could have left a delayed switch behind; after this second it
    // would have raised the count to 2.
    scheduler.advance(1.0);
    settle(5);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(view->editingSongId.get(), state->songs.get()[2].id);
    ASSERT_NE(row(2).renameField(), nullptr);
    EXPECT_EQ(row(2).renameField()->getText(), "3");
}

TEST_F(Sidebar, AClickOnTheRunningSongSwitchesAgainOnceTheDoubleClickTimeHasPassed)
{
    showSongs(2);
    pointer->click(row(0));
    EXPECT_EQ(switches, 0) << "a second click could still come";
    // The timeout is in milliseconds and the scheduler takes seconds, with 0.05 added to get past
    // the limit: 400 ms gives 0.45 s.
    scheduler.advance(juce::MouseEvent::getDoubleClickTimeout() / 1000.0 + 0.05);
    EXPECT_EQ(switches, 1) << "the song is switched again";
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(runningStrips(), "strip 1 ");
}

TEST_F(Sidebar, RenameFromTheMenuCommitsTrimmedTextOnReturnAndIgnoresBlanks)
{
    showSongs(2);
    ASSERT_TRUE(runMenuEntry(row(1), "Rename Song"));
    settle(5);
    auto* field = row(1).renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "2");
    EXPECT_TRUE(field->isEnabled());

    type(*field, "  Encore ");
    // The draft keeps the spaces as typed; they are trimmed only when the name is committed.
    EXPECT_EQ(view->editingSongNameDraft.get(), "  Encore ");
    pressReturn(*field);
    EXPECT_EQ(state->songs.get()[1].name, "Encore");
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_EQ(row(1).renameField(), nullptr) << "the field closes";
    EXPECT_EQ(row(1).name(), "Encore");
    EXPECT_EQ(switches, 0);

    state->isDirty = false;
    ASSERT_TRUE(runMenuEntry(row(1), "Rename Song"));
    settle(5);
    // The field is fetched anew because the earlier one closed on Return.
    type(*row(1).renameField(), "    ");
    pressReturn(*row(1).renameField());
    EXPECT_EQ(state->songs.get()[1].name, "Encore") << "a name of spaces renames nothing";
    EXPECT_FALSE(state->isDirty.get());
    EXPECT_EQ(row(1).renameField(), nullptr);

    // A click on the row being renamed commits first, then selects it.
    ASSERT_TRUE(runMenuEntry(row(1), "Rename Song"));
    settle(5);
    type(*row(1).renameField(), "Outro");
    pointer->click(row(1), { 200.0f, 4.0f });
    EXPECT_EQ(state->songs.get()[1].name, "Outro");
    // The first song is still running, so this click is on another song and switches at once,
    // without the double-click wait.
    EXPECT_EQ(switches, 1);
    ASSERT_TRUE(finishSwitch());
}

TEST_F(Sidebar, DeletingTheRunningSongSwitchesToItsNeighbour)
{
    showSongs(3);
    pointer->click(row(2));
    ASSERT_TRUE(finishSwitch());
    // Taken before the deletion, after which index 2 no longer exists and the id is the only way
    // to ask for the row.
    const auto deletedId = state->songs.get()[2].id;
    const auto* kept = &row(0);
    ASSERT_TRUE(runMenuEntry(row(2), "Delete Song"));
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(songNames(), "1 2 ");
    // The deleted song was the last one, so the selection falls back from index 2 to the song
    // before it.
    EXPECT_EQ(state->selectedSongIndex.get(), 1);
    EXPECT_EQ(runningStrips(), "strip 2 ");
    EXPECT_EQ(sidebar->songList().rowFor(deletedId), nullptr);
    EXPECT_EQ(&row(0), kept) << "the other rows stay";
    EXPECT_TRUE(row(1).isSelected());
}

TEST_F(Sidebar, DraggingASongOverTheRowsMovesItOncePerRowAndMarksTheSetlistChanged)
{
    showSongs(4);
    // A copy of the row pointers, so that before[2] means the same component however the list is
    // reordered during the drag.
    const std::vector<SongRow*> before = sidebar->songList().rows();
    int moves = 0;
    auto counter = state->songs.subscribe([&](const auto&) { ++moves; });
    std::vector<Uuid> targets;
    auto targetLog = view->dropTargetSongId.subscribe([&](const auto& target) {
        // Leaving a row and dropping set the target to empty; only ids are logged, so the list
        // holds the rows that were entered.
        if (target)
            targets.push_back(*target);
    });

    auto& first = row(0);
    const auto secondId = before[1]->songId();
    pointer->press(first);
    pointer->dragTo(*before[1], { 60.0f, 10.0f });
    EXPECT_EQ(songNames(), "2 1 3 4 ") << "entering the second row moves the song there";
    EXPECT_EQ(targets, std::vector<Uuid> { secondId }) << "the entered row became the drop target";
    pointer->dragTo(first, { 80.0f, 12.0f }); // the dragged song now lies under the pointer: nothing moves
    EXPECT_EQ(moves, 1);
    // From "2 1 3 4" the dragged song goes from index 1 to gap 3, behind song 3.
    pointer->dragTo(*before[2], { 60.0f, 10.0f });
    EXPECT_EQ(songNames(), "2 3 1 4 ");
    EXPECT_EQ(moves, 2);
    pointer->release(*before[2], { 60.0f, 10.0f });
    // Waits for the end of the drag to clear the id; the expectations below then check that it
    // did.
    pump([&] { return ! view->draggedSongId.get().has_value(); });

    // Song 1 was running at index 0 and now stands third, so its index has to follow it.
    EXPECT_EQ(state->selectedSongIndex.get(), 2) << "the running song keeps its selection by id";
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_EQ(switches, 0) << "a drag is no click";
    EXPECT_FALSE(view->draggedSongId.get().has_value());
    EXPECT_FALSE(view->dropTargetSongId.get().has_value());
    auto after = sidebar->songList().rows();
    // The order has changed on purpose, so both lists are sorted by address to compare just which
    // components they hold.
    std::sort(after.begin(), after.end());
    auto original = before;
    std::sort(original.begin(), original.end());
    EXPECT_EQ(after, original) << "rows are moved, not rebuilt";
}

TEST_F(Sidebar, ADragReleasedOutsideTheRowsLeavesNothingArmedForALaterDrag)
{
    showSongs(3);
    pointer->press(row(2));
    pointer->dragTo(sidebar->notesSection(), { 100.0f, 100.0f });
    EXPECT_TRUE(view->draggedSongId.get().has_value());
    pointer->release(sidebar->notesSection(), { 100.0f, 100.0f });
    // No row lies under this release, so no row's drop can clear the id.
    pump([&] { return ! view->draggedSongId.get().has_value(); });
    EXPECT_FALSE(view->draggedSongId.get().has_value()) << "the end of the drag disarms it";
    EXPECT_FALSE(view->dropTargetSongId.get().has_value());
    EXPECT_EQ(songNames(), "1 2 3 ");
    EXPECT_FALSE(state->isDirty.get());

    // Whatever comes later, a strip's id or text from another program, no row takes it; nor does a stale id.
    view->draggedSongId = state->songs.get()[2].id;
    // A song is armed by hand, so each refusal comes from a mismatch and not from an empty id. The
    // last description is a real song of this list, just not the armed one.
    for (const juce::var& description : { juce::var(juce::String(engine->channels().front()->id.toString())),
                                         juce::var("Hello"), juce::var(juce::String(state->songs.get()[0].id.toString())) })
    {
        juce::DragAndDropTarget::SourceDetails details(description, sidebar.get(), {});
        EXPECT_FALSE(row(1).isInterestedInDragSource(details)) << description.toString();
    }
    EXPECT_EQ(songNames(), "1 2 3 ");
}

TEST_F(Sidebar, TapCountsOnThePressAndBecomesTheLearnTargetInLearnMode)
{
    showSongs(1);
    auto& tempo = sidebar->tempoSection();
    pointer->click(tempo.tapButton());
    // The tempo comes from the scheduler's time and not from the pointer's event times: 60 / 0.4 s
    // gives 150.
    scheduler.advance(0.4);
    pointer->click(tempo.tapButton());
    EXPECT_EQ(state->tempoBpm.get(), 150u);
    EXPECT_EQ(tempo.bpmField().getText(), "150");

    view->toggleMidiLearnMode();
    settle(3);
    EXPECT_TRUE(tempo.tapLearnDecoration().showsOutline());
    EXPECT_FALSE(tempo.tapLearnDecoration().showsPending());
    // The taps above changed the tempo, so the flag is cleared to show that clicks in learn mode
    // leave it alone.
    state->isDirty = false;
    pointer->click(tempo.tapButton());
    // If these two clicks counted as taps, the tempo would become 60 / 0.25 = 240.
    scheduler.advance(0.25);
    pointer->click(tempo.tapButton());
    EXPECT_EQ(view->pendingMidiLearnTarget.get(), TempoSection::tapTempoTarget);
    EXPECT_TRUE(tempo.tapLearnDecoration().showsPending());
    EXPECT_EQ(state->tempoBpm.get(), 150u) << "a click in learn mode never changes the tempo";
    EXPECT_FALSE(state->isDirty.get());
}

TEST_F(Sidebar, TheTempoFieldTakesOnlyWholeNumbersAndShowsTheLimitedTempo)
{
    showSongs(1);
    auto& tempo = sidebar->tempoSection();
    auto& field = tempo.bpmField();
    struct Case
    {
        juce::String typed;
        std::uint32_t tempo;
        juce::String shown;
    };
    // The order of the cases matters: "12a" and the empty text fall back to the 96 entered before
    // them, and the last case leaves the tempo at 300 for the stepper checks.
    for (const auto& c : { Case { "500", 300, "300" }, Case { "5", 20, "20" }, Case { "96", 96, "96" },
                           Case { "12a", 96, "96" }, Case { "", 96, "96" }, Case { "9999999999999999999999", 300, "300" } })
    {
        type(field, c.typed);
        pressReturn(field);
        EXPECT_EQ(state->tempoBpm.get(), c.tempo) << c.typed;
        EXPECT_EQ(field.getText(), c.shown) << c.typed;
        // The engine's transport must follow the limited value, not the typed one.
        EXPECT_EQ(engine->hostTransport().tempo(), static_cast<double>(c.tempo)) << c.typed;
    }
    EXPECT_FALSE(tempo.stepUpButton().isEnabled()) << "at 300 the stepper stops";
    pointer->click(tempo.stepDownButton());
    EXPECT_EQ(state->tempoBpm.get(), 299u);
    EXPECT_EQ(field.getText(), "299");
    EXPECT_TRUE(tempo.stepUpButton().isEnabled());
}

TEST_F(Sidebar, NotesTakeLongAndInvalidTextAndTheSetlistStillSaves)
{
    showSongs(2);
    auto& notes = sidebar->notesSection().editor();
    juce::String longText;
    for (int i = 0; i < 3000; ++i)
        longText << "Verse " << i << ": watch the drummer for the break, then pedal down.\n";
    type(notes, longText);
    EXPECT_TRUE(state->isDirty.get());
    // Both sides count bytes, not characters, and neither includes a terminating zero.
    EXPECT_EQ(state->songNotes.get().size(), static_cast<std::size_t>(longText.getNumBytesAsUTF8()));

    // Bytes that are no UTF-8 at all, as a paste from a badly encoded file may bring.
    const std::string bad = "Bridge \xFF\xFE in \xC3 E\xE2\x82 minor";
    // Bypasses the text field, so the repair must happen behind it. FF and FE never occur in
    // UTF-8, C3 lacks its second byte and E2 82 its third.
    view->setSongNotes(bad);
    EXPECT_TRUE(isValidUtf8(state->songNotes.get()));
    EXPECT_EQ(state->songNotes.get(), validUtf8(bad));
    // The same kind of bytes copied in another application and pasted into the field: JUCE hands the clipboard's
    // bytes on as they come, and would read them past their end as it lays them out.
    ASSERT_TRUE(anotherApplicationCopies("Coda \xFF\xC3( \xE2\x82"));
    notes.grabKeyboardFocus();
    notes.selectAll();
    notes.paste();
    settle(5);
    juce::SystemClipboard::copyTextToClipboard("Tavo"); // the other application lets go of the clipboard
    EXPECT_TRUE(isValidUtf8(state->songNotes.get()));
    // rfind() from position 0 tests for a prefix: the valid start must survive, while what stands
    // in for the bad bytes is left open.
    EXPECT_EQ(state->songNotes.get().rfind("Coda ", 0), 0u) << state->songNotes.get();

    const auto file = folder / "notes.tavo";
    ASSERT_TRUE(view->writeSetlist(file));
    const auto read = readSetlist(readFile(file));
    ASSERT_TRUE(read.ok()) << read.error();
    // The first song is the running one, so the notes being edited must have been written into its
    // entry, and they must read back byte for byte.
    EXPECT_EQ(read.value().songs[0].songNotes, state->songNotes.get());
}

TEST_F(Sidebar, LiveModeDisablesTheEditsAndKeepsTempoSelectionAndReorder)
{
    showSongs(3);
    // Set through the state before live mode begins, because the field is disabled afterwards.
    state->newSongName = std::string("Encore");
    view->setLiveMode(true);
    settle(3);
    EXPECT_FALSE(sidebar->addSongRow().nameField().isEnabled());
    EXPECT_FALSE(sidebar->addSongRow().addButton().isEnabled());
    EXPECT_EQ(sidebar->addSongRow().nameField().getText(), "Encore") << "the typed name stays";
    EXPECT_FALSE(menuEntryEnabled(row(1), "Rename Song"));
    EXPECT_FALSE(menuEntryEnabled(row(1), "Delete Song"));
    EXPECT_TRUE(sidebar->notesSection().editor().isReadOnly());
    EXPECT_TRUE(sidebar->tempoSection().bpmField().isEnabled());
    EXPECT_TRUE(sidebar->tempoSection().tapButton().isEnabled());
    EXPECT_TRUE(sidebar->tempoSection().stepUpButton().isEnabled());

    // The first row is the running song, where a double click means rename and not switch.
    pointer->doubleClick(row(0));
    settle(3);
    ASSERT_NE(row(0).renameField(), nullptr) << "a double click still shows the field";
    EXPECT_FALSE(row(0).renameField()->isEnabled()) << "but it cannot be edited";

    pointer->click(row(2));
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(runningStrips(), "strip 3 ") << "songs are still selected";
    pointer->press(row(2));
    // Entering index 1 from index 2 moves the third song up to gap 1, which gives "1 3 2".
    pointer->dragTo(row(1), { 60.0f, 10.0f });
    pointer->release(row(1), { 60.0f, 10.0f });
    pump([&] { return ! view->draggedSongId.get().has_value(); });
    EXPECT_EQ(songNames(), "1 3 2 ") << "and still reordered";
}

TEST_F(Sidebar, TheHeaderShowsTheFileTheChangesAndAddsSongsFromTheButtonOnly)
{
    showSongs(2);
    EXPECT_EQ(sidebar->title(), "SETLIST (Untitled.tavo)");
    // The file name and the mark for changes are shown without the directory. The French word is
    // looked up, so a new translation does not break this check.
    EXPECT_EQ(SetlistSidebar::title(Language::french, std::filesystem::path("/gigs/Gig.tavo"), true),
              PanelStyle::text(TextKey::setlist, Language::french) + " (Gig.tavo *)");

    auto& field = sidebar->addSongRow().nameField();
    type(field, "Encore");
    EXPECT_EQ(state->newSongName.get(), "Encore");
    pressReturn(field);
    // The typed name is already in the state at this point, yet only the button turns it into a
    // song.
    EXPECT_EQ(state->songs.get().size(), 2u) << "Return adds nothing";
    pointer->click(sidebar->addSongRow().addButton());
    settle(3);
    ASSERT_EQ(state->songs.get().size(), 3u);
    // The new song's position, padded to two digits, is put before the typed name.
    EXPECT_EQ(state->songs.get()[2].name, "03. Encore");
    EXPECT_EQ(field.getText(), "");
    EXPECT_EQ(sidebar->title(), "SETLIST (Untitled.tavo *)");
    EXPECT_EQ(sidebar->songList().rows().size(), 3u);
    EXPECT_EQ(switches, 0) << "a new song is not loaded";
}

} // namespace
} // namespace tavo::testing
