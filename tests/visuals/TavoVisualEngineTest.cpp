/*
 * Plays notes into the visual engine and checks which clips are on screen, in what order and for
 * how long. Players come into being in two ways: noteOn makes one on demand, and prepareClips
 * builds them ahead and installs them later on the message thread. Both kinds end up in
 * playersByChannelAndNote, which keeps them while hidden, whereas activePlayers lists those on
 * screen. Tests therefore advance the virtual clock to get past fades, and call finishPendingWork
 * before they look for prepared players.
 */
#include "VisualClipFiles.h"

#include "engine/AudioChannel.h"
#include "model/VirtualScheduler.h"
#include "visuals/TavoVisualEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavo {
namespace {

using testing::VisualClipFiles;
using Players = std::vector<std::shared_ptr<TavoVisualClipPlayer>>;
constexpr auto hold = VisualTriggerMode::hold;
constexpr auto toggle = VisualTriggerMode::toggle;

class TavoVisualEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! VisualClipFiles::available())
            GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
        // This path is what makes a channel visual: prepareClips installs nothing for a channel
        // whose path is another one.
        a->pluginPath = std::string("internal:visual");
        b->pluginPath = std::string("internal:visual");
    }

    static VisualClipMapping clip(std::uint8_t note, const std::string& name, VisualTriggerMode mode = hold)
    {
        return VisualClipMapping(note, VisualClipFiles::path(name), mode);
    }

    // Looks a player up without making one. Null means the engine keeps none under that channel
    // and note, whether or not a mapping exists.
    std::shared_ptr<TavoVisualClipPlayer> kept(const AudioChannel& channel, std::uint8_t note) const
    {
        const auto found = visuals.playersByChannelAndNote.find(TavoVisualEngine::playerKey(channel.id.toString(), note));
        return found == visuals.playersByChannelAndNote.end() ? nullptr : found->second;
    }

    // A null player counts as not active, so the result of kept() can be passed straight in.
    bool isActive(const std::shared_ptr<TavoVisualClipPlayer>& player) const
    {
        const auto& list = visuals.activePlayers.get();
        return player != nullptr && std::find(list.begin(), list.end(), player) != list.end();
    }

    // Moves the clock to an absolute time, which must not lie behind the present one. The extra
    // nanosecond makes a step due exactly then run in spite of rounding.
    void at(double time) { scheduler.advance(time - scheduler.uptimeSeconds() + 1e-9); }

    // The engine is constructed with the scheduler, so the scheduler is declared first and
    // destroyed after it.
    VirtualScheduler scheduler;
    TavoVisualEngine visuals { scheduler };
    std::shared_ptr<AudioChannel> a = AudioChannel::create("A", {});
    std::shared_ptr<AudioChannel> b = AudioChannel::create("B", {});
};

TEST_F(TavoVisualEngineTest, KeysAreTheUpperCaseIdAColonAndTheNote)
{
    const auto key = TavoVisualEngine::playerKey(a->id.toString(), 60);
    EXPECT_EQ(key, a->id.toString() + ":60");
    // The id is a UUID of 36 characters, and ":60" adds 3. The note is not padded, as "X:0" below
    // shows.
    EXPECT_EQ(key.size(), 36u + 3u);
    EXPECT_EQ(TavoVisualEngine::playerKey("X", 0), "X:0");
}

// Each sequence runs notes on one note of channel A at the listed times, then checks the clip at a time.
TEST_F(TavoVisualEngineTest, HoldAndToggleSequencesOnVirtualTime)
{
    struct Case
    {
        const char* name;
        VisualTriggerMode mode;
        std::vector<std::pair<double, bool>> notes; // time, true = note-on
        double checkAt;
        bool inList;
        bool visible;
        double opacity;
    };
    // After a note-off at 1 the opacity is 0 at once, the player hides at 1.18 and leaves the list
    // at 1.2, so at 1.19 it is listed but not visible. In the off, on, off case the second fade
    // starts at 1.1: the first fade's removal at 1.2 must be passed over, and the clip goes at
    // 1.3. For toggle, a third note-on at 1.1 falls before the removal at 1.2 and does not stop
    // it, while one at 1.3 counts as a first note again.
    const std::vector<Case> cases {
        { "hold: shown while held", hold, { { 0, true } }, 5.0, true, true, 1.0 },
        { "hold: fading, still listed", hold, { { 0, true }, { 1, false } }, 1.19, true, false, 0.0 },
        { "hold: gone 0.2 s after the note-off", hold, { { 0, true }, { 1, false } }, 1.2, false, false, 0.0 },
        { "hold: back within the fade", hold, { { 0, true }, { 1, false }, { 1.1, true } }, 3.0, true, true, 1.0 },
        { "hold: off, on, off within a fade runs the second fade in full", hold,
          { { 0, true }, { 1, false }, { 1.05, true }, { 1.1, false } }, 1.2, true, true, 0.0 },
        { "hold: ... and then it goes", hold, { { 0, true }, { 1, false }, { 1.05, true }, { 1.1, false } }, 1.3, false, false, 0.0 },
        { "toggle: note-off ignored", toggle, { { 0, true }, { 0.5, false } }, 5.0, true, true, 1.0 },
        { "toggle: second note-on fades and removes", toggle, { { 0, true }, { 0.5, false }, { 1, true } }, 1.2, false, false, 0.0 },
        { "toggle: a third note-on within 0.2 s leaves it hidden", toggle, { { 0, true }, { 1, true }, { 1.1, true } }, 1.3, false, false, 0.0 },
        { "toggle: a third note-on after removal shows it again", toggle, { { 0, true }, { 1, true }, { 1.3, true } }, 2.0, true, true, 1.0 },
    };
    for (const auto& c : cases)
    {
        // A new engine per case matters as well as a new clock: players are kept by channel and
        // note, and the channel is the same throughout.
        VirtualScheduler clock;
        TavoVisualEngine engine { clock };
        a->visualClipMappings = std::vector { clip(60, "red.mp4", c.mode) };
        for (const auto& [time, on] : c.notes)
        {
            clock.advance(time - clock.uptimeSeconds());
            on ? engine.noteOn(60, *a) : engine.noteOff(60, *a);
        }
        clock.advance(c.checkAt - clock.uptimeSeconds() + 1e-9);
        // The player stays in the map after leaving the list, so it is found even in the cases
        // that expect it gone; at() throws if it was never made.
        const auto player = engine.playersByChannelAndNote.at(TavoVisualEngine::playerKey(a->id.toString(), 60));
        EXPECT_EQ(engine.activePlayers.get().size(), c.inList ? 1u : 0u) << c.name;
        EXPECT_EQ(player->isVisible.get(), c.visible) << c.name;
        EXPECT_EQ(player->opacity.get(), c.opacity) << c.name;
    }
}

TEST_F(TavoVisualEngineTest, ClipsStayInTheOrderTheyWereFirstShown)
{
    a->visualClipMappings = std::vector { clip(60, "red.mp4"), clip(62, "blue.mp4") };
    visuals.noteOn(60, *a);
    visuals.noteOn(62, *a);
    // Read after the notes, since the players do not exist until noteOn has made them.
    const Players order { kept(*a, 60), kept(*a, 62) };
    EXPECT_EQ(visuals.activePlayers.get(), order);

    int published = 0;
    auto subscription = visuals.activePlayers.subscribe([&](const Players&) { ++published; });
    visuals.noteOn(60, *a); // shown again in place
    EXPECT_EQ(visuals.activePlayers.get(), order);
    // A repeated note restarts the clip where it stands. Publishing an unchanged list would make
    // subscribers redo their work for nothing.
    EXPECT_EQ(published, 0);
}

TEST_F(TavoVisualEngineTest, NotesWithoutAClipDoNothingAndAMissingFileIsTriedAgain)
{
    const auto later = VisualClipFiles::path("arrives-later.mp4");
    // Three ways to have no clip: note 60 has no mapping, 61 names a file that is not there yet,
    // and 63 has an empty path.
    a->visualClipMappings = std::vector { VisualClipMapping(61, later, hold), VisualClipMapping(63, "", hold) };
    for (const std::uint8_t note : { 60, 61, 63 })
        visuals.noteOn(note, *a);
    EXPECT_TRUE(visuals.activePlayers.get().empty());
    // A failed attempt leaves no entry behind. A stored null would count as a kept player and keep
    // the later note-on from trying the file again.
    EXPECT_TRUE(visuals.playersByChannelAndNote.empty());

    std::filesystem::copy_file(VisualClipFiles::path("red.mp4"), later);
    visuals.noteOn(61, *a);
    EXPECT_TRUE(isActive(kept(*a, 61)));

    // A kept player answers its note with hold behaviour even without a mapping.
    a->visualClipMappings = std::vector<VisualClipMapping> {};
    // With the mapping gone, the engine has to find the kept player by its key; the note-off fades
    // it as in hold mode, and it leaves the list 0.2 s later.
    visuals.noteOff(61, *a);
    at(scheduler.uptimeSeconds() + 0.2);
    EXPECT_TRUE(visuals.activePlayers.get().empty());
    visuals.noteOn(61, *a);
    EXPECT_TRUE(isActive(kept(*a, 61)));
}

TEST_F(TavoVisualEngineTest, RemoveClipsDropsOnlyThatChannelsPlayersInOnePublishedChange)
{
    // Both channels use note 60, so the channel id in the key is what keeps their players apart.
    a->visualClipMappings = std::vector { clip(60, "red.mp4"), clip(61, "blue.mp4") };
    b->visualClipMappings = std::vector { clip(60, "red.mp4") };
    visuals.noteOn(60, *a);
    visuals.noteOn(60, *b);
    visuals.noteOn(61, *a);
    // These references keep the players within reach after the engine has dropped its own.
    const auto a60 = kept(*a, 60);
    const auto b60 = kept(*b, 60);

    int published = 0;
    auto subscription = visuals.activePlayers.subscribe([&](const Players&) { ++published; });
    visuals.removeClips(*a);
    // Two of the three listed players go, but subscribers hear of it once and never see a list
    // with half of the channel removed.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(visuals.activePlayers.get(), Players { b60 });
    EXPECT_EQ(visuals.playersByChannelAndNote.size(), 1u);
    // A removed player fades like any other: its opacity is 0 at once, and its hide step still
    // runs although it is no longer listed.
    EXPECT_EQ(a60->opacity.get(), 0.0);
    at(1.0);
    EXPECT_FALSE(a60->isVisible.get());
    EXPECT_TRUE(b60->isVisible.get());

    visuals.removeClips(*a); // nothing left: no change
    EXPECT_EQ(published, 1);
}

TEST_F(TavoVisualEngineTest, PreparedClipsAreKeptHiddenAndTheLastMappingOfANoteWins)
{
    // Note 60 is mapped twice on purpose: the file comes from the last mapping (blue) but the
    // trigger mode from the first (toggle).
    a->visualClipMappings = std::vector { clip(60, "red.mp4", toggle), clip(60, "blue.mp4", hold),
                                          clip(61, "missing.mp4"), clip(62, "text.mp4") };
    visuals.prepareClips(a);
    EXPECT_TRUE(visuals.playersByChannelAndNote.empty()) << "installed on the message thread, later";
    visuals.finishPendingWork();

    EXPECT_EQ(visuals.playersByChannelAndNote.size(), 2u); // 60 and 62: a missing file gives no player
    EXPECT_EQ(kept(*a, 60)->filePath, VisualClipFiles::path("blue.mp4"));
    EXPECT_NE(kept(*a, 62), nullptr) << "a file that is no video still gives a player, which shows nothing";
    EXPECT_TRUE(visuals.activePlayers.get().empty());

    // The first mapping's trigger mode decides: toggle.
    visuals.noteOn(60, *a);
    // In toggle mode the note-off is ignored. In hold mode the clip would have left the list after
    // 0.2 s, long before the check at 1.0.
    visuals.noteOff(60, *a);
    at(1.0);
    EXPECT_TRUE(isActive(kept(*a, 60)));

    // Preparing a channel that is no longer visual only removes its clips.
    a->pluginPath = std::string("aucd:1:2:3");
    visuals.prepareClips(a);
    visuals.finishPendingWork();
    EXPECT_TRUE(visuals.playersByChannelAndNote.empty());
    EXPECT_TRUE(visuals.activePlayers.get().empty());
}

TEST_F(TavoVisualEngineTest, NothingIsInstalledWhenTheChannelChangedMeanwhile)
{
    struct Case
    {
        const char* name;
        // The channel pointer is passed by reference so that a change can release it. That works
        // as a test because prepareClips must not keep the channel alive.
        std::function<void(TavoVisualEngine&, std::shared_ptr<AudioChannel>&)> change;
    };
    const std::vector<Case> cases {
        { "channel gone", [](TavoVisualEngine&, std::shared_ptr<AudioChannel>& channel) { channel.reset(); } },
        { "no longer visual", [](TavoVisualEngine&, std::shared_ptr<AudioChannel>& channel) {
             channel->pluginPath = std::string("internal:playback");
         } },
        { "clips removed", [](TavoVisualEngine& engine, std::shared_ptr<AudioChannel>& channel) {
             engine.removeClips(*channel);
         } },
        { "made visual again in between (the later build wins)",
          [](TavoVisualEngine& engine, std::shared_ptr<AudioChannel>& channel) {
              channel->visualClipMappings = std::vector { clip(70, "blue.mp4") };
              engine.prepareClips(channel);
          } },
    };
    for (const auto& c : cases)
    {
        TavoVisualEngine engine { scheduler };
        auto channel = AudioChannel::create("C", {});
        channel->pluginPath = std::string("internal:visual");
        channel->visualClipMappings = std::vector { clip(60, "red.mp4") };
        engine.prepareClips(channel);
        // The change has to fall between prepareClips and finishPendingWork, while the build is
        // under way or waiting to be installed.
        c.change(engine, channel);
        engine.finishPendingWork();
        const auto key60 = channel ? TavoVisualEngine::playerKey(channel->id.toString(), 60) : std::string();
        EXPECT_FALSE(engine.playersByChannelAndNote.contains(key60)) << c.name;
        // The null check comes first because one case has released the channel. Note 70 is mapped
        // just in the last case, where the second build installs one player; the others expect
        // none.
        EXPECT_EQ(engine.playersByChannelAndNote.size(), channel && channel->visualClipMappings.get()[0].note == 70 ? 1u : 0u)
            << c.name;
    }
}

TEST_F(TavoVisualEngineTest, AnInstalledPlayerTakesTheOnScreenPlaceOfOneMadeOnDemand)
{
    a->visualClipMappings = std::vector { clip(60, "red.mp4"), clip(61, "blue.mp4"), clip(62, "red.mp4") };
    // The build stays pending through the notes below, because installing waits for the message
    // thread.
    visuals.prepareClips(a);
    // Notes come before the build is installed: players are made on demand.
    visuals.noteOn(61, *a);
    visuals.noteOn(60, *a);
    visuals.noteOn(62, *a);
    visuals.noteOff(62, *a); // fading when the build arrives
    // Taken before finishPendingWork, which replaces the entries in the map.
    const auto onDemand60 = kept(*a, 60);
    const auto onDemand62 = kept(*a, 62);
    visuals.finishPendingWork();

    const auto built60 = kept(*a, 60);
    ASSERT_NE(built60, onDemand60);
    // The list was 61, 60, 62 in note order. The built player for 60 takes the second place, and
    // 62, already fading, is dropped rather than shown anew.
    EXPECT_EQ(visuals.activePlayers.get(), (Players { kept(*a, 61), built60 })) << "in place; the fading one left";
    EXPECT_TRUE(built60->isVisible.get());
    EXPECT_EQ(built60->opacity.get(), 1.0);
    // The built player for 62 is still kept, hidden, for its next note.
    EXPECT_NE(kept(*a, 62), onDemand62);

    // The installed player answers the notes: nothing stays on screen for good.
    visuals.noteOff(60, *a);
    visuals.noteOff(61, *a);
    at(1.0);
    EXPECT_TRUE(visuals.activePlayers.get().empty());
}

} // namespace
} // namespace tavo
