/*
 * Runs song, channel, split, key, notes and drag commands through the view and checks what they
 * leave in the app state, the engine's strips and the MIDI log of a recording instrument. Tests
 * that need strips set the songs, select the first and wait for the switch to finish before they
 * touch the engine's channels. The dirty flag is cleared just before many of the edits, so its
 * value afterwards tells whether that edit marked the setlist changed.
 */
#include "SongControlTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

// The actions of the sidebar and the work area, on the real song control.
class PanelActions : public SongControlFixture
{
};

TEST_F(PanelActions, AddingSongsNumbersThemAndTakesTheKeyboardsFromTwoPlaces)
{
    setSongs({});
    state->newSongName = std::string();
    view->addSong();
    EXPECT_TRUE(state->songs.get().empty()) << "an empty field adds nothing";
    EXPECT_FALSE(state->isDirty.get());

    state->keyboardStartNote = std::uint8_t { 36 };
    state->keyboardKeyCount = std::uint8_t { 61 };
    // A hundred songs take the number prefix through its widths: 3 gives "03. ", 10 gives "10. "
    // and 100 gives "100. ", so two digits are a minimum and not a limit. The name is set again on
    // each pass because adding a song empties the field.
    for (int i = 1; i <= 100; ++i)
    {
        state->newSongName = i == 3 ? std::string("Encore") : std::string("  ");
        view->addSong();
    }
    const auto& songs = state->songs.get();
    ASSERT_EQ(songs.size(), 100u);
    EXPECT_EQ(songs[0].name, "01.   ") << "a name of blanks is taken as typed";
    EXPECT_EQ(songs[2].name, "03. Encore");
    EXPECT_EQ(songs[9].name.substr(0, 4), "10. ");
    EXPECT_EQ(songs[99].name.substr(0, 5), "100. ");
    EXPECT_EQ(state->newSongName.get(), "");
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_FALSE(state->selectedSongIndex.get().has_value()) << "no switch runs";

    // The new song's own keyboard comes from the last song; its channel's range from the keyboard on screen.
    EXPECT_EQ(songs[0].keyboardStartNote, 21) << "the first song of an empty setlist: 21";
    EXPECT_EQ(songs[0].keyboardKeyCount, 88);
    const auto& channel = songs[0].channels.at(0);
    EXPECT_EQ(channel.name, "Piano Lead");
    // The 61 keys from 36 end at 36 + 61 - 1 = 96, the channel's highest note.
    EXPECT_EQ(channel.minNote, 36);
    EXPECT_EQ(channel.maxNote, 96);
    EXPECT_EQ(channel.pluginPath, "");
    EXPECT_EQ(channel.volume, 0.85f);
    EXPECT_EQ(songs[0].tempoBpm, 120u);
    EXPECT_EQ(songs[0].masterChannelColor, (RecordColour { 0.5f, 0.5f, 0.5f }));
}

TEST_F(PanelActions, AddingAChannelNamesItByCountAndGivesItTheKeyboardsRange)
{
    setSongs({ song("Song", { record("a", ""), record("b", ""), record("c", "") }) });
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    struct Case
    {
        std::uint8_t start, count, low, high;
    };
    // The expected version goes up by one with each add in the loop, so after it this holds the
    // value that live mode must leave alone.
    int version = view->channelsViewVersion.get();
    int number = 4;
    // The top note is start + count - 1, held to 127: 21 + 88 - 1 = 108 fits, 100 + 88 - 1 = 187
    // becomes 127, and a start of 200 is itself brought down to 127, leaving a range of one note.
    for (const auto& c : { Case { 21, 88, 21, 108 }, Case { 100, 88, 100, 127 },
                           Case { 200, 200, 127, 127 } /* a start above the MIDI notes */ })
    {
        state->isDirty = false;
        state->keyboardStartNote = c.start;
        state->keyboardKeyCount = c.count;
        view->addChannel();
        const auto added = engine->channels().back();
        EXPECT_EQ(added->name.get(), "Instrument " + std::to_string(number++));
        EXPECT_EQ(added->minNote.get(), c.low);
        EXPECT_EQ(added->maxNote.get(), c.high);
        EXPECT_EQ(view->selectedChannelId.get(), added->id);
        EXPECT_EQ(view->channelsViewVersion.get(), ++version);
        EXPECT_TRUE(state->isDirty.get());
    }
    view->setLiveMode(true);
    state->isDirty = false;
    view->addChannel();
    EXPECT_EQ(engine->channels().size(), 6u) << "live mode adds nothing";
    EXPECT_EQ(view->channelsViewVersion.get(), version);
    EXPECT_FALSE(state->isDirty.get());
}

TEST_F(PanelActions, SplitHandlesStopAtEachOtherAndIgnoreStripsThatLeft)
{
    setSongs({ song("Song", { record("a", "") }) });
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    const auto strip = engine->channels().front();
    strip->minNote = std::uint8_t { 36 };
    strip->maxNote = std::uint8_t { 60 };
    state->isDirty = false;
    // 72 lies above the high handle at 60, so the low one stops there and the strip keeps a single
    // note instead of a reversed range.
    view->setChannelLowNoteFromKeyboard(strip->id, 72);
    EXPECT_EQ(strip->minNote.get(), 60);
    EXPECT_TRUE(state->isDirty.get());
    // The low handle goes back to 36 first; left at 60, it would stop the high handle there
    // instead.
    strip->minNote = std::uint8_t { 36 };
    view->setChannelHighNoteFromKeyboard(strip->id, 20);
    EXPECT_EQ(strip->maxNote.get(), 36);

    state->isDirty = false;
    view->setChannelLowNoteFromKeyboard(Uuid(), 10);
    view->setChannelHighNoteFromKeyboard(Uuid(), 10);
    EXPECT_FALSE(state->isDirty.get()) << "a strip no longer in the engine changes nothing";

    view->selectChannelFromKeyboard(strip->id);
    EXPECT_EQ(view->selectedChannelId.get(), strip->id);
}

TEST_F(PanelActions, AnOnScreenKeyIsShownPressedAndPlayedThroughTheRouting)
{
    setSongs({ song("Song", { record("rec", pathOf(RecordingInstrument::component())) }) });
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    const auto log = recorderLog(*engine->channels().front());
    ASSERT_NE(log, nullptr);
    // Rendering now lets the instrument receive what the switch sent, so that those messages are
    // counted in `before` and not taken for the key's own.
    renderPeak(4);
    const auto before = log->statuses().size(); // the switch's MIDI Stop and Start
    int published = 0;
    auto counter = state->pressedNotes.subscribe([&](const auto&) { ++published; });

    // Two presses and one release: the set of pressed notes holds 60 once and a single release
    // empties it, yet each press is published and sent as a note-on of its own.
    view->keyboardNoteOn(60);
    view->keyboardNoteOn(60); // published again although already pressed
    EXPECT_EQ(state->pressedNotes.get(), (std::set<std::uint8_t> { 60 }));
    EXPECT_EQ(published, 2);
    view->keyboardNoteOff(60);
    EXPECT_TRUE(state->pressedNotes.get().empty());
    renderPeak(4);
    const auto statuses = log->statuses();
    // Guards the iterator arithmetic below, which would start past the end if the log were shorter
    // than before.
    ASSERT_GE(statuses.size(), before);
    EXPECT_EQ(std::vector<std::uint8_t>(statuses.begin() + static_cast<std::ptrdiff_t>(before), statuses.end()),
              (std::vector<std::uint8_t> { 0x90, 0x90, 0x80 }));
}

TEST_F(PanelActions, EveryKeyboardRangeEditMarksTheSetlistChanged)
{
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::uint8_t start, count;
    };
    // Pitch class 0 keeps the octave of 21 and goes to its C, 12, and an octave up gives 21 + 12 =
    // 33. An octave down would give 9, still a MIDI note, but the start stays at 21. That case and
    // the same count change no value and must mark the setlist changed all the same.
    for (const auto& c : std::vector<Case> {
             { "count", [&] { view->setKeyboardKeyCount(61.0); }, 21, 61 },
             { "same count", [&] { view->setKeyboardKeyCount(88.0); }, 21, 88 },
             { "pitch class", [&] { view->setStartNotePitchClass(0); }, 12, 88 },
             { "octave up", [&] { view->startNoteOctaveUp(); }, 33, 88 },
             { "octave down at 0", [&] { view->startNoteOctaveDown(); }, 21, 88 },
         })
    {
        // Each case starts again from 21 and 88, so no edit builds on the one before.
        state->keyboardStartNote = std::uint8_t { 21 };
        state->keyboardKeyCount = std::uint8_t { 88 };
        state->isDirty = false;
        c.edit();
        EXPECT_EQ(state->keyboardStartNote.get(), c.start) << c.name;
        EXPECT_EQ(state->keyboardKeyCount.get(), c.count) << c.name;
        EXPECT_TRUE(state->isDirty.get()) << c.name;
    }
}

TEST_F(PanelActions, NotesAreStoredAsValidTextAndEndedDragsLeaveNothingArmed)
{
    // The byte FF never occurs in valid UTF-8; it is stored as the replacement character U+FFFD,
    // whose UTF-8 form is the three bytes EF BF BD.
    view->setSongNotes("Chorus \xFF twice");
    EXPECT_EQ(state->songNotes.get(), "Chorus \xEF\xBF\xBD twice");
    EXPECT_TRUE(state->isDirty.get());

    // Both lists get a dragged item and a drop target, so that ending the song drag can be seen to
    // clear its own pair and leave the dragged channel set.
    view->draggedSongId = Uuid();
    view->dropTargetSongId = Uuid();
    view->draggedChannelId = Uuid();
    view->dropTargetChannelId = Uuid();
    view->endSongDrag();
    EXPECT_FALSE(view->draggedSongId.get() || view->dropTargetSongId.get());
    EXPECT_TRUE(view->draggedChannelId.get().has_value()) << "each list ends its own drags";
    view->endChannelDrag();
    EXPECT_FALSE(view->draggedChannelId.get() || view->dropTargetChannelId.get());
}

} // namespace
} // namespace tavo::testing
