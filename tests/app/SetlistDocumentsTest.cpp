/*
 * Drives the opening, saving and replacing of setlists through the view model, with files on disk
 * and queued dialog answers. A typical test writes a setlist file, loads it, then compares the
 * state, the engine's strips and the bytes on disk with what they were before. Dialog answers have
 * to be queued before the call that shows the dialog, because that call takes them while it runs.
 * Strip settings are changed on the engine's live channels, so a save has to collect them from
 * there. After a failed or cancelled action the tests check that path, songs and dirty flag still
 * belong to the old setlist.
 */
#include "SongControlTestSupport.h"

#include "model/LocalizedText.h"
#include "model/SetlistJson.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavo::testing {
namespace {

using Answer = Dialogs::AlertAnswer;

// Adds the file side to the song control fixture: setlist files made from records, and a ready
// opened setlist that most checks can start from.
class SetlistDocuments : public SongControlFixture
{
protected:
    // Encodes with the app's own writer, so the file has the form that a save produces. Tests of
    // malformed or older shapes write their text with writeFile instead.
    std::filesystem::path writeSetlistFile(const std::string& name, const std::vector<SongConfig>& songs,
                                           const std::vector<MidiControlAssignment>& global = {})
    {
        return writeFile(name, tavo::writeSetlist(songs, global).value());
    }

    // This name hides the fixture's overloads for a single song and a single strip. The call
    // inside is therefore qualified; unqualified it would find only this list version and not
    // compile.
    static std::vector<SongConfig> withoutIds(const std::vector<SongConfig>& songs)
    {
        std::vector<SongConfig> result;
        for (const auto& s : songs)
            result.push_back(SongControlFixture::withoutIds(s));
        return result;
    }

    // A setlist open from a file, with a clean state and its first song running.
    std::filesystem::path openFixture()
    {
        // The first song has one strip, so tests can change engine->channels()[0] once the switch
        // is done. The second song has none.
        const auto file = writeSetlistFile("open.tavo", { song("One", { record("Empty", "") }), song("Two", {}) });
        view->loadSetlist(file);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(finishSwitch());
        return file;
    }

    // Identifies the file behind a path. Writing into an existing file keeps its inode, while
    // renaming another file over it gives the path a different one.
    ino_t inode(const std::filesystem::path& file)
    {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    }
};

TEST_F(SetlistDocuments, OpeningAndSavingASetlistFromAnotherMachineGivesTheSameSongsBack)
{
    const MidiControlAssignment global { { MidiControlKind::channelVolume, 0 }, { 0xB0, 0, 7 } };
    // Strips with plug-ins named by foreign identifiers, a player whose track is missing and an
    // empty strip, each with details that must survive being loaded and saved again. Together they
    // cover instrument, insert effect and master effect slots.
    auto first = song("Elsewhere", { record("Missing", "aucd:1635085685:99:99", "c3RhdGU=",
                                            { slot("aucd:1635083896:77:77", "ZnhzdGF0ZQ==") }),
                                     playbackRecord("Player", "/nonexistent/track.wav"), record("Empty", "") },
                      { slot("au:Nobody:Reverb", "bWFzdGVy") });
    // This control carries no index, while the global one above targets index 0, so both forms of
    // an assignment go through the file.
    first.midiControlAssignments = { { { MidiControlKind::panic, std::nullopt }, { 0x90, 9, 36 } } };
    const auto songs = std::vector<SongConfig> { first, song("Second", { record("Odd", "au:Vendor:Synth", "b2xk") }) };
    const auto file = writeSetlistFile("elsewhere.tavo", songs, { global });

    // Captured only to keep what the load prints out of the test's own output; the text is not
    // checked here.
    capturedStdout([&] { view->loadSetlist(file); });
    // The load continues through the message loop, so the strip's status below is final only once
    // the switch has finished.
    ASSERT_TRUE(finishSwitch());
    EXPECT_EQ(state->currentFilePath.get(), file);
    EXPECT_EQ(state->recentFiles.get().front(), file);
    // A plug-in that fails to load does not count as an edit of the setlist.
    EXPECT_FALSE(state->isDirty.get());
    EXPECT_EQ(engine->channels()[0]->status.get(), "Load failed");

    const auto copy = folder / "copy.tavo";
    dialogs.saveAnswers.push_back(copy);
    // A strip whose plug-in did not load has nothing live to take its state from, so the save has
    // to write the path and state text that were read from the first file.
    ASSERT_TRUE(view->saveSetlistAs(false));
    EXPECT_EQ(dialogs.saveNamesOffered.back(), "elsewhere.tavo");
    EXPECT_EQ(state->currentFilePath.get(), copy);

    const auto reread = readSetlist(readFile(copy));
    ASSERT_TRUE(reread.ok()) << reread.error();
    // The ids differ after each reading, so both sides are compared with them taken out.
    EXPECT_EQ(withoutIds(reread.value().songs), withoutIds(songs));
    EXPECT_EQ(reread.value().globalMidiControlAssignments, (std::vector<MidiControlAssignment> { global }));
}

TEST_F(SetlistDocuments, SavingReplacesTheFileWholeAndAFailedSaveLeavesTheOldOneAndTheStateAsTheyWere)
{
    const auto file = openFixture();
    const auto oldBytes = readFile(file);
    // Taken before the save, as the path leads to another file afterwards.
    const auto oldInode = inode(file);

    // Changed on the live strip and not in the song record. The bytes can differ from the old ones
    // below only if the save collects the engine's values.
    engine->channels()[0]->volume = 0.25f;
    state->isDirty = true;
    ASSERT_TRUE(view->saveSetlist());
    EXPECT_FALSE(state->isDirty.get());
    EXPECT_NE(inode(file), oldInode) << "a new file was renamed over the old one, not written into it";
    EXPECT_NE(readFile(file), oldBytes);
    // The reference for the failures that follow: the file must keep these bytes, not those of the
    // first version.
    const auto saved = readFile(file);

    // An encoding failure: a value the file cannot hold.
    engine->channels()[0]->volume = std::numeric_limits<float>::quiet_NaN();
    // The successful save cleared the flag, so it is set again to show that a failed one leaves it
    // alone.
    state->isDirty = true;
    auto output = capturedStdout([&] { EXPECT_FALSE(view->saveSetlist()); });
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. A text without it gives npos, which is not 0.
    EXPECT_EQ(output.rfind("Failed to save setlist: ", 0), 0u) << output;
    EXPECT_EQ(readFile(file), saved);
    EXPECT_TRUE(state->isDirty.get());

    // A writing failure: the target is a folder; a missing folder.
    engine->channels()[0]->volume = 0.5f;
    // The volume is a number again by now, so encoding works and the failure can come only from
    // the target. A file cannot be renamed over a folder.
    const auto folderTarget = folder / "taken.tavo";
    std::filesystem::create_directory(folderTarget);
    dialogs.saveAnswers.push_back(folderTarget);
    output = capturedStdout([&] { EXPECT_FALSE(view->saveSetlistAs(false)); });
    EXPECT_EQ(output.rfind("Failed to save setlist: ", 0), 0u) << output;
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
    dialogs.saveAnswers.push_back(folder / "missing" / "x.tavo");
    capturedStdout([&] { EXPECT_FALSE(view->saveSetlistAs(false)); });
    // Save As may take over the new path only after the file is written; otherwise the next plain
    // save would go to a place that never worked.
    EXPECT_EQ(state->currentFilePath.get(), file);
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_EQ(state->recentFiles.get().front(), file);

    // Each name containing ".tmp-" adds 1. The sum covers the whole test, so it includes the saves
    // that failed after the encoding as well as the one that worked.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
    EXPECT_EQ(leftovers, 0u) << "no temporary file is left behind";
}

// A save the player asked for and that did not happen is told in a notice too, with why, in the player's language:
// Save As into a folder that does not exist, over a file that may not be replaced, onto a folder, Save with a value
// the file cannot hold, and the save of the alert before another setlist opens, which stays cancelled.
TEST_F(SetlistDocuments, AFailedSaveIsToldInANoticeWithWhy)
{
    const auto file = openFixture();
    // The content is plain text and not a setlist, so a replaced file would be noticed at once in
    // the comparison at the end.
    const auto readOnly = writeFile("read-only.tavo", "the old setlist");
    // Renaming over a file needs write permission on its folder, not on the file itself. This mode
    // alone would not stop such a replacement, so the refusal has to come from the saving code.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    const auto taken = folder / "taken.tavo";
    std::filesystem::create_directory(taken);
    const auto other = writeSetlistFile("other.tavo", { song("Other", {}) });
    // One way for a save to fail. The callable queues its own dialog answers, acts, and returns
    // whether the action went through, so the loop expects false from each.
    struct Case
    {
        std::string name;
        Language language;
        std::function<bool()> save;
        std::string why; // a part of the reason told
    };
    // The callables capture by reference and run later, in the loop, against the state that the
    // loop has prepared for their case.
    const std::vector<Case> cases {
        { "Save As into a missing folder", Language::english,
          [&] {
              dialogs.saveAnswers.push_back(folder / "missing" / "x.tavo");
              return view->saveSetlistAs(false);
          },
          (folder / "missing" / "x.tavo").string() + ": No such file or directory" },
        { "Save As over a read-only file", Language::spanish,
          [&] {
              dialogs.saveAnswers.push_back(readOnly);
              return view->saveSetlistAs(false);
          },
          readOnly.string() },
        { "Save As onto a folder", Language::german,
          [&] {
              dialogs.saveAnswers.push_back(taken);
              return view->saveSetlistAs(false);
          },
          taken.string() },
        { "Save with a value the file cannot hold", Language::french,
          [&] {
              engine->channels()[0]->volume = std::numeric_limits<float>::quiet_NaN();
              // The result is kept in a variable because the volume must be made a number again
              // before returning. Otherwise the last save of the test would fail too.
              const bool saved = view->saveSetlist();
              engine->channels()[0]->volume = 0.5f;
              return saved;
          },
          "" },
        { "Save in the alert before another setlist opens, the folder gone", Language::italian,
          [&] {
              // Points the current file at a folder that does not exist, so the save chosen in the
              // alert fails without a save panel being involved.
              state->currentFilePath = folder / "gone" / "show.tavo";
              dialogs.alertAnswers.push_back(Answer::first);
              view->openRecentSetlist(other);
              // Read before the path is put back. After the next line the comparison would be
              // false whether or not the other setlist had opened.
              const bool opened = state->currentFilePath.get() == other;
              state->currentFilePath = file;
              return opened;
          },
          (folder / "gone" / "show.tavo").string() + ": No such file or directory" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for each case, so the expected texts are looked up in the same language that the
        // notice was made in.
        state->language = c.language;
        state->isDirty = true;
        // Emptied each time, so the size check below counts the notices of this case alone.
        dialogs.noticesShown.clear();
        const auto printed = capturedStdout([&] { EXPECT_FALSE(c.save()) << "nothing saved, nothing opened"; });
        ASSERT_EQ(dialogs.noticesShown.size(), 1u);
        const auto& notice = dialogs.noticesShown.front();
        EXPECT_EQ(notice.style, Dialogs::AlertStyle::warning);
        EXPECT_EQ(notice.messageText, localizedText(TextKey::setlistNotSaved, c.language));
        EXPECT_EQ(notice.button, localizedText(TextKey::noticeOk, c.language));
        // The printed line and the notice must carry the same reason: the line is the fixed
        // prefix, the notice's informative text and a line break.
        EXPECT_EQ(printed, "Failed to save setlist: " + notice.informativeText + "\n")
            << "the line stays, and tells why";
        EXPECT_NE(notice.informativeText.find(c.why), std::string::npos) << notice.informativeText;
        EXPECT_FALSE(notice.informativeText.empty());
        EXPECT_TRUE(state->isDirty.get());
        EXPECT_EQ(state->currentFilePath.get(), file);
    }
    EXPECT_EQ(localizedText(TextKey::setlistNotSaved, Language::english), "The setlist was not saved.");
    // Checked after all cases, so neither the refused save nor a later one has touched the file.
    EXPECT_EQ(readFile(readOnly), "the old setlist");
    EXPECT_TRUE(dialogs.scriptUsed());

    // A save that works tells nothing.
    dialogs.noticesShown.clear();
    // By now the volume is a number and the path is the opened file again, so this save has
    // nothing to stop it.
    EXPECT_TRUE(view->saveSetlist());
    EXPECT_TRUE(dialogs.noticesShown.empty());
}

TEST_F(SetlistDocuments, AFileThatCannotBeReadChangesNothing)
{
    const auto file = openFixture();
    const auto songs = state->songs.get();
    // Copies of the engine's strip pointers. Comparing them later asks whether the very same
    // strips are still there, not just equal ones built anew.
    const auto strips = engine->channels();
    const auto recent = state->recentFiles.get();
    // Set by hand, so a load that clears the flag before it has read the file would show.
    state->isDirty = true;

    // Well-formed JSON with a number where the name belongs, so the failure lies in reading the
    // values. The missing file fails one step earlier, when it is opened.
    const auto badJson = writeFile("bad.tavo", "{\"songs\": [ {\"name\": 5} ]}");
    const auto notThere = folder / "gone.tavo";
    for (const auto& bad : { badJson, notThere })
    {
        const auto output = capturedStdout([&] { view->loadSetlist(bad); });
        EXPECT_EQ(output.rfind("Failed to load setlist: ", 0), 0u) << output;
        EXPECT_EQ(state->songs.get(), songs);
        EXPECT_EQ(engine->channels(), strips);
        EXPECT_EQ(state->currentFilePath.get(), file);
        EXPECT_EQ(state->recentFiles.get(), recent);
        EXPECT_TRUE(state->isDirty.get());
    }
    EXPECT_NE(capturedStdout([&] { view->loadSetlist(badJson); }).find("expected an array"), std::string::npos)
        << "the error of the song-list attempt is reported";
}

TEST_F(SetlistDocuments, ASongArrayOpensWithoutGlobalAssignmentsAndSavesAsAFullSetlist)
{
    const auto file = writeFile("array.tavo", "[ { \"name\" : \"Only\" } ]");
    // Put in place beforehand, so that the empty list after loading is the load's doing and not
    // just the starting state.
    state->globalMidiControlAssignments = std::vector<MidiControlAssignment> {
        { { MidiControlKind::masterVolume, std::nullopt }, { 0xB0, 0, 1 } } };
    view->loadSetlist(file);
    EXPECT_TRUE(state->globalMidiControlAssignments.get().empty());
    EXPECT_EQ(view->selectedSongTitle(), "Only");
    ASSERT_TRUE(view->saveSetlist());
    // The file read was a bare array without a version, so finding one shows that the save did not
    // keep the old shape.
    EXPECT_NE(readFile(file).find("\"version\" : 3"), std::string::npos);
}

TEST_F(SetlistDocuments, OpeningASetlistWithNoSongsRemovesThePreviousStrips)
{
    openFixture();
    // Without strips at this point, the empty list checked below would prove nothing.
    ASSERT_FALSE(engine->channels().empty());
    const auto version = view->channelsViewVersion.get();
    view->loadSetlist(writeFile("empty.tavo", "{ \"songs\" : [] }"));
    EXPECT_TRUE(state->songs.get().empty());
    EXPECT_FALSE(state->selectedSongIndex.get().has_value());
    EXPECT_TRUE(engine->channels().empty()) << "nothing of the old song may go on sounding";
    EXPECT_FALSE(view->selectedChannelId.get().has_value());
    // Only growth is asked for, not an exact step, as opening may raise the version more than
    // once.
    EXPECT_GT(view->channelsViewVersion.get(), version);
    EXPECT_EQ(view->selectedSongTitle(), "No song selected");
}

TEST_F(SetlistDocuments, ANewSetlistHasOneSongAndKeepsTheGlobalAssignmentsAndTheKeyboardRange)
{
    const std::vector<MidiControlAssignment> global { { { MidiControlKind::channelGain, 1 }, { 0xB0, 2, 3 } } };
    state->globalMidiControlAssignments = global;
    // This range differs from the start note 21 and the 88 keys expected in the new song's record,
    // so the two cannot be confused.
    state->keyboardStartNote = std::uint8_t { 36 };
    state->keyboardKeyCount = std::uint8_t { 61 };
    // A path is set so that its removal by the new setlist can be seen; a save right after must
    // not overwrite the old file.
    state->currentFilePath = folder / "old.tavo";
    view->newSetlist(false);
    EXPECT_EQ(dialogs.dialogsShown(), 0u);
    ASSERT_EQ(state->songs.get().size(), 1u);
    const auto& created = state->songs.get()[0];
    EXPECT_EQ(created.name, "01. Untitled Song");
    EXPECT_EQ(created.tempoBpm, 120u);
    EXPECT_EQ(created.keyboardStartNote, 21);
    EXPECT_EQ(created.keyboardKeyCount, 88);
    ASSERT_EQ(created.channels.size(), 1u);
    EXPECT_EQ(created.channels[0].name, "Piano Lead");
    // Notes 36 to 96 inclusive are 61 keys, equal to the range set on the state above. They lie
    // inside the song's own 88 keys, which run from 21 to 21 + 88 - 1 = 108.
    EXPECT_EQ(created.channels[0].minNote, 36);
    EXPECT_EQ(created.channels[0].maxNote, 96);
    EXPECT_FLOAT_EQ(created.channels[0].volume, 0.85f);
    EXPECT_EQ(state->globalMidiControlAssignments.get(), global);
    EXPECT_FALSE(state->currentFilePath.get().has_value());
    EXPECT_EQ(state->selectedSongIndex.get(), 0);
    EXPECT_EQ(engine->channels().size(), 1u);
    EXPECT_FALSE(state->isDirty.get());
    EXPECT_EQ(view->selectedSongTitle(), "01. Untitled Song");

    state->isLiveModeEnabled = true;
    view->newSetlist(true);
    EXPECT_EQ(dialogs.dialogsShown(), 0u) << "live mode refuses";
}

TEST_F(SetlistDocuments, TheSaveBeforeSwitchingAlertFollowsEachAnswer)
{
    const auto file = openFixture();
    const auto target = folder / "target.tavo";
    const auto other = writeSetlistFile("other.tavo", { song("Other", {}) });

    // Cancel, or closing the alert: nothing happens.
    for (const auto answer : { Answer::third, Answer::none })
    {
        // The panel comes first and the alert after it, so each round needs an answer for both.
        dialogs.openAnswers.push_back(other);
        dialogs.alertAnswers.push_back(answer);
        view->openSetlist();
        EXPECT_EQ(state->currentFilePath.get(), file);
    }
    // A reference into the list of shown alerts, so it is read before the next alert is added. The
    // setlist is unchanged here, which gives the informational style and the milder text; the
    // dirty one below gives a warning.
    const auto& clean = dialogs.alertsShown.back();
    EXPECT_EQ(clean.style, Dialogs::AlertStyle::informational);
    EXPECT_EQ(clean.messageText, "Guardar el setlist actual?");
    EXPECT_EQ(clean.informativeText,
              "Vas a cambiar de setlist. Puedes guardar el setlist actual antes de continuar.");
    EXPECT_EQ(clean.buttons, (std::array<std::string, 3> { "Guardar", "No guardar", "Cancelar" }));

    // Save first, to the current file.
    state->isDirty = true;
    // This value can reach the old file only if the save happens before the other setlist replaces
    // the strips.
    engine->channels()[0]->volume = 0.2f;
    dialogs.alertAnswers.push_back(Answer::first);
    view->openRecentSetlist(other);
    EXPECT_EQ(dialogs.alertsShown.back().style, Dialogs::AlertStyle::warning);
    EXPECT_EQ(dialogs.alertsShown.back().messageText, "Guardar cambios en el setlist actual?");
    EXPECT_EQ(dialogs.alertsShown.back().informativeText,
              "Vas a cambiar de setlist. Si continuas sin guardar, perderas los cambios realizados.");
    EXPECT_FLOAT_EQ(readSetlist(readFile(file)).value().songs[0].channels[0].volume, 0.2f);
    EXPECT_EQ(state->currentFilePath.get(), other);

    // Don't save.
    state->isDirty = true;
    dialogs.alertAnswers.push_back(Answer::second);
    view->openRecentSetlist(file);
    EXPECT_EQ(state->currentFilePath.get(), file);

    // Save without a current file: the save panel, then its cancel cancels the switch.
    view->newSetlist(false);
    dialogs.alertAnswers.push_back(Answer::first);
    // No value stands for a cancelled panel. Cancelling there has to stop the switch as well, or
    // the unsaved song would be lost although the player had asked to save it.
    dialogs.saveAnswers.push_back(std::nullopt);
    view->openRecentSetlist(other);
    EXPECT_EQ(dialogs.saveNamesOffered.back(), "Untitled.tavo");
    EXPECT_EQ(view->selectedSongTitle(), "01. Untitled Song");
    dialogs.alertAnswers.push_back(Answer::first);
    dialogs.saveAnswers.push_back(target);
    view->openRecentSetlist(other);
    // The same request with a path goes all the way: the unsaved setlist is written to the target
    // first, and then the other one becomes current.
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(state->currentFilePath.get(), other);
    EXPECT_TRUE(dialogs.scriptUsed());
}

TEST_F(SetlistDocuments, TheSaveBeforeQuitAlertAnswersWhetherToQuit)
{
    openFixture();
    const auto file = *state->currentFilePath.get();
    // Used in order by the three calls below: not saving lets the app quit, while cancelling and
    // closing the alert both keep it running.
    dialogs.alertAnswers = { Answer::second, Answer::third, Answer::none };
    EXPECT_TRUE(view->confirmSaveBeforeQuit());
    EXPECT_EQ(dialogs.alertsShown.back().messageText, "Guardar el setlist antes de salir?");
    EXPECT_EQ(dialogs.alertsShown.back().informativeText, "Puedes guardar el setlist o salir sin guardar.");
    EXPECT_FALSE(view->confirmSaveBeforeQuit());
    EXPECT_FALSE(view->confirmSaveBeforeQuit());

    state->isDirty = true;
    dialogs.alertAnswers = { Answer::first };
    EXPECT_TRUE(view->confirmSaveBeforeQuit());
    EXPECT_EQ(dialogs.alertsShown.back().messageText, "Guardar cambios en el setlist?");
    EXPECT_EQ(dialogs.alertsShown.back().informativeText, "Si sales sin guardar, perderas los cambios realizados.");
    EXPECT_FALSE(state->isDirty.get());

    // A save that fails keeps the app running.
    std::filesystem::remove(file);
    // A folder now stands where the setlist file was, so the save to the current path fails and
    // the answer must be not to quit.
    std::filesystem::create_directory(file);
    dialogs.alertAnswers = { Answer::first };
    capturedStdout([&] { EXPECT_FALSE(view->confirmSaveBeforeQuit()); });
}

TEST_F(SetlistDocuments, LiveModeRefusesOpenSaveAsAndOpenRecentButTheAlertStillSaves)
{
    // Made before live mode is switched on, since live mode refuses a new setlist. It has no file,
    // so every save needs a path first.
    view->newSetlist(false);
    state->isLiveModeEnabled = true;
    view->openSetlist();
    view->openRecentSetlist(folder / "whatever.tavo");
    EXPECT_FALSE(view->saveSetlistAs(false));
    EXPECT_FALSE(view->saveSetlist()) << "no current file: save-as, refused";
    EXPECT_EQ(dialogs.dialogsShown(), 0u);

    // The same Save As that was just refused is allowed when it comes from the alert, as the
    // player would otherwise lose the setlist on quitting.
    dialogs.alertAnswers.push_back(Answer::first);
    dialogs.saveAnswers.push_back(folder / "live.tavo");
    EXPECT_TRUE(view->confirmSaveBeforeQuit());
    EXPECT_TRUE(std::filesystem::exists(folder / "live.tavo"));
}

TEST_F(SetlistDocuments, OpeningAskedFromThePanelLoadsTheChosenFileAfterTheAlert)
{
    const auto file = writeSetlistFile("chosen.tavo", { song("Chosen", {}) });
    // The first panel is cancelled and the second gives a file. One alert answer is enough because
    // only the second call gets that far.
    dialogs.openAnswers = { std::nullopt, file };
    dialogs.alertAnswers = { Answer::second };
    view->openSetlist(); // cancelled panel: no alert
    EXPECT_TRUE(dialogs.alertsShown.empty());
    view->openSetlist();
    // One entry for each panel shown, the cancelled one included.
    EXPECT_EQ(dialogs.openExtensions, (std::vector<std::string> { "tavo", "tavo" }));
    EXPECT_EQ(view->selectedSongTitle(), "Chosen");
}

TEST_F(SetlistDocuments, TheSelectedSongTitleNamesOnlyASongInTheList)
{
    setSongs({ song("Alpha", {}) });
    // With one song only index 0 is valid, so these are no selection, one below the range and one
    // just past its end.
    for (const std::optional<int> index : { std::optional<int>(), std::optional<int>(-1), std::optional<int>(1) })
    {
        state->selectedSongIndex = index;
        EXPECT_EQ(view->selectedSongTitle(), "No song selected");
    }
    state->selectedSongIndex = 0;
    EXPECT_EQ(view->selectedSongTitle(), "Alpha");
}

} // namespace
} // namespace tavo::testing
