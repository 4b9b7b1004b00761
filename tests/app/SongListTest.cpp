/*
 * Edits the song list through the view by renaming, deleting and moving, then checks the stored
 * songs, the selection, the changed flag and the engine's strips. Most tests start from makeSongs,
 * whose songs are named by their number, so a whole order reads as one string such as "2314". The
 * strip carries the same number, so runningStrip shows which song the engine really holds,
 * independently of the selected index. The delete and move tables rebuild the list for each row,
 * while the rename table hands the name on from row to row.
 */
#include "SongControlTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

class SongList : public SongControlFixture
{
protected:
    // Songs "1" to "n", each with one strip of its own name; the song at `selected` running.
    void makeSongs(int count, std::optional<int> selected)
    {
        // A row with nothing selected expects no running strip, and no later selection would
        // replace the strips left by the row before.
        engine->removeAllChannels();
        std::vector<SongConfig> songs;
        for (int i = 1; i <= count; ++i)
            songs.push_back(song(std::to_string(i), { record("strip " + std::to_string(i), "") }));
        setSongs(std::move(songs));
        // The strips have no plug-in path, so the switch has nothing to load and ends inside this
        // call; tests need not wait for it.
        if (selected)
            view->selectSong(*selected);
        // Cleared last, so a flag found set later comes from the edit under test and not from this
        // set-up.
        state->isDirty = false;
    }

    // The names are joined without a separator, which is unambiguous only below ten songs.
    std::string names() const
    {
        std::string result;
        for (const auto& s : state->songs.get())
            result += s.name;
        return result;
    }

    std::string runningStrip() const
    {
        return engine->channels().empty() ? std::string() : engine->channels().front()->name.get();
    }
};

TEST_F(SongList, RenamingTrimsTheDraftAndIgnoresEmptyOrUnchangedNames)
{
    makeSongs(2, 0);
    struct Case
    {
        std::string draft;
        std::string name;
        bool dirty;
    };
    // The rows depend on their order. The first leaves "Intro", which the blank draft must not
    // erase and the third row repeats unchanged; only then does the last row make a new change.
    for (const auto& c : { Case { "  Intro\n", "Intro", true }, Case { "   ", "Intro", false },
                           Case { "Intro", "Intro", false }, Case { "\tOutro ", "Outro", true } })
    {
        state->isDirty = false;
        view->beginRenamingSong(state->songs.get()[0]);
        EXPECT_EQ(view->editingSongId.get(), state->songs.get()[0].id);
        EXPECT_EQ(view->focusedSongEditorId.get(), state->songs.get()[0].id);
        view->editingSongNameDraft = c.draft;
        view->commitSongRename();
        EXPECT_EQ(state->songs.get()[0].name, c.name) << c.draft;
        EXPECT_EQ(state->isDirty.get(), c.dirty) << c.draft;
        // The rename ends and its draft and focus are cleared even when the draft was refused.
        EXPECT_FALSE(view->editingSongId.get().has_value());
        EXPECT_EQ(view->editingSongNameDraft.get(), "");
        EXPECT_FALSE(view->focusedSongEditorId.get().has_value());
    }

    view->beginRenamingSong(state->songs.get()[1]);
    view->editingSongNameDraft = "Never";
    view->cancelSongRename();
    EXPECT_EQ(state->songs.get()[1].name, "2");

    // A commit with nothing being edited keeps the focus where it is.
    view->focusedSongEditorId = state->songs.get()[1].id;
    view->commitSongRename();
    EXPECT_TRUE(view->focusedSongEditorId.get().has_value());
}

TEST_F(SongList, DeletingASongKeepsOrMovesTheSelection)
{
    struct Case
    {
        std::string name;
        int count;
        std::optional<int> selected;
        int deleted;
        std::string remaining;
        std::optional<int> selectedAfter;
        std::string running;
    };
    // The selection follows the song where it can: with index 3 selected, deleting index 0 moves
    // it to 2, still song 4. If the selected song itself goes, the index stays, or drops to the
    // new last one, as 4 becomes 3 here.
    const std::vector<Case> cases {
        { "selected third of five: the next takes its place", 5, 2, 2, "1245", 2, "strip 4" },
        { "selected last of five: the new last", 5, 4, 4, "1234", 3, "strip 4" },
        { "another song: same song, new index, no switch", 5, 3, 0, "2345", 2, "strip 4" },
        { "nothing selected stays so", 3, std::nullopt, 1, "13", std::nullopt, "" },
    };
    for (const auto& c : cases)
    {
        makeSongs(c.count, c.selected);
        // Read after the set-up, since selecting a song there raises the version too.
        const auto version = view->channelsViewVersion.get();
        view->deleteSong(state->songs.get()[static_cast<std::size_t>(c.deleted)].id);
        EXPECT_EQ(names(), c.remaining) << c.name;
        EXPECT_EQ(state->selectedSongIndex.get(), c.selectedAfter) << c.name;
        EXPECT_EQ(runningStrip(), c.running) << c.name;
        EXPECT_TRUE(state->isDirty.get()) << c.name;
        // An empty optional never equals an int, so the row with nothing selected expects no new
        // version.
        EXPECT_EQ(view->channelsViewVersion.get() > version, c.selected == c.deleted) << c.name;
    }
}

TEST_F(SongList, DeletingTheOnlySongLeavesNothingAndEndsItsRename)
{
    makeSongs(1, 0);
    view->beginRenamingSong(state->songs.get()[0]);
    view->deleteSong(Uuid {}); // no such song
    EXPECT_EQ(names(), "1");
    EXPECT_FALSE(state->isDirty.get());

    // The rename begun above is still open here; the deletion has to close it.
    view->deleteSong(state->songs.get()[0].id);
    EXPECT_TRUE(state->songs.get().empty());
    EXPECT_FALSE(state->selectedSongIndex.get().has_value());
    EXPECT_EQ(state->songNotes.get(), "");
    EXPECT_TRUE(engine->channels().empty());
    EXPECT_FALSE(view->selectedChannelId.get().has_value());
    EXPECT_FALSE(view->editingSongId.get().has_value());
}

TEST_F(SongList, MovingSongsFollowsTheListRuleAndKeepsTheSelectedSong)
{
    struct Case
    {
        std::set<int> source;
        int destination;
        std::string order;
    };
    // The destination is a gap in the list as it was before the move, from 0 to 4 for four songs.
    // Moving index 0 to gap 3 puts song 1 just before song 4, giving "2314". Gaps 1 and 2 both
    // touch index 1, so neither changes anything. Several songs move as a block in their old
    // order: { 0, 2 } to 4 gives "2413". An empty source, or an index or gap outside the list,
    // leaves the order alone.
    const std::vector<Case> cases {
        { { 0 }, 3, "2314" }, { { 0 }, 4, "2341" }, { { 3 }, 0, "4123" }, { { 1 }, 1, "1234" }, { { 1 }, 2, "1234" },
        { { 0, 2 }, 4, "2413" }, { {}, 0, "1234" }, { { 4 }, 0, "1234" }, { { 0 }, 5, "1234" }, { { 0 }, -1, "1234" },
        { { -1 }, 2, "1234" },
    };
    for (const auto& c : cases)
    {
        makeSongs(4, 0);
        const auto version = view->channelsViewVersion.get();
        view->moveSongs(c.source, c.destination);
        EXPECT_EQ(names(), c.order) << c.destination;
        EXPECT_EQ(state->isDirty.get(), c.order != "1234") << c.destination;
        // Looked up through the index, so the index must have followed the song: after "2314" it
        // has to be 2.
        EXPECT_EQ(state->songs.get()[static_cast<std::size_t>(*state->selectedSongIndex.get())].name, "1");
        EXPECT_EQ(view->channelsViewVersion.get(), version) << "no switch";
    }
    // The last row changed nothing, so this move starts from "1234".
    state->isLiveModeEnabled = true;
    view->moveSongs({ 0 }, 4);
    EXPECT_EQ(names(), "2341") << "song moves stay allowed in live mode";
}

TEST_F(SongList, MovingStripsReordersTheEngineOnlyOutsideLiveMode)
{
    setSongs({ song("A", { record("a", ""), record("b", ""), record("c", "") }) });
    view->selectSong(0);
    const auto names = [&] {
        std::string result;
        for (const auto& strip : engine->channels())
            result += strip->name.get();
        return result;
    };
    const auto first = engine->channels()[0];
    // Strip "a" ends up last; finding the same node there shows that the strip was moved and not
    // rebuilt.
    const auto reverb = first->reverbNode.get();
    view->moveChannels({ 0 }, 3);
    EXPECT_EQ(names(), "bca");
    EXPECT_EQ(view->channelsOrderVersion.get(), 1);
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_EQ(engine->channels()[2]->reverbNode.get(), reverb) << "no node moves";

    state->isDirty = false;
    // With three strips the last index is 2 and the last gap is 3, so 3 as a source and 4 as a
    // destination are each just outside.
    for (const auto& [source, destination] : std::vector<std::pair<std::set<int>, int>> {
             { {}, 0 }, { { 3 }, 0 }, { { 0 }, 4 }, { { 0 }, -1 } })
        view->moveChannels(source, destination);
    EXPECT_EQ(names(), "bca");
    EXPECT_FALSE(state->isDirty.get());

    state->isLiveModeEnabled = true;
    // The same arguments were accepted above; carried out here, they would give "cab".
    view->moveChannels({ 0 }, 3);
    EXPECT_EQ(names(), "bca");
}

TEST_F(SongList, SongIdAnswersOnlyForIndicesInTheList)
{
    makeSongs(2, std::nullopt);
    EXPECT_EQ(view->songId(1), state->songs.get()[1].id);
    EXPECT_FALSE(view->songId(2).has_value());
    EXPECT_FALSE(view->songId(-1).has_value());
    EXPECT_FALSE(view->songId(std::nullopt).has_value());
}

} // namespace
} // namespace tavo::testing
