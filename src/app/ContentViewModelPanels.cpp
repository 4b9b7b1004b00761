// The actions of the sidebar and the work area: adding songs and strips, the notes, the keyboard panel's range
// controls, split lanes and keys, and the end of a reorder drag.

#include "app/ContentViewModel.h"

#include "app/KeyboardRangeArithmetic.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "model/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace tavo {

namespace {

// Carries out the sidebar and work-area actions: a new song is appended to the list without being
// selected, a new strip goes straight into the engine. The notes and the keyboard's start and size
// are changed in appState and reach the selected song's record at the next write-back. Keys played
// on screen are both shown as pressed and routed to the engine. Edits that belong in the file set
// isDirty; selecting a strip, playing keys and ending a drag do not.
constexpr std::uint8_t defaultKeyboardStartNote = 21;
constexpr std::uint8_t defaultKeyboardKeyCount = 88;

// "01", "12", "100": the song's place, at least two digits.
std::string songNumber(std::size_t number)
{
    // Room for the largest 64-bit number, which has 20 digits, and the terminating zero.
    char text[24];
    std::snprintf(text, sizeof(text), "%02zu", number);
    return text;
}

} // namespace

SongConfig ContentViewModel::newSong(std::string name, std::uint8_t keyboardStartNote, std::uint8_t keyboardKeyCount,
                                     ChannelConfig channel)
{
    return SongConfig(std::move(name), 120, "", keyboardStartNote, keyboardKeyCount, { std::move(channel) },
                      { 0.5f, 0.5f, 0.5f }, {}, {});
}

ChannelConfig ContentViewModel::newSongChannel(std::uint8_t lowNote, std::uint8_t highNote)
{
    // The arguments stand in the same order as in makeChannelConfig: volume 0.85, gain 0.5 and
    // reverb 0, with mute and solo off. Further on, sustain and expression are passed to the
    // strip, and sustain does not control the rotor.
    return ChannelConfig("Piano Lead", 0.85f, 0.5f, 0.0f, false, false, "", std::nullopt, { 1.0f, 0.33f, 0.0f },
                         lowNote, highNote, 0, true, true, false, {}, "", false, 0.0, 0.0, "toggle", {});
}

// --- Sidebar ---

void ContentViewModel::addSong()
{
    const std::string typed = appState.newSongName.get(); // untrimmed: a name of blanks is taken as it is
    if (typed.empty())
        return;
    const auto& songs = appState.songs.get();
    // The keyboard is copied from the last song in the list, whichever song is selected; the
    // constants serve only an empty list.
    const auto startNote = songs.empty() ? defaultKeyboardStartNote : songs.back().keyboardStartNote;
    const auto keyCount = songs.empty() ? defaultKeyboardKeyCount : songs.back().keyboardKeyCount;
    const auto [low, high] = keyboardNoteRange(); // of the keyboard on screen, which may differ
    // The number is the song's place at the end of the list: with 11 songs, typing "Intro" gives
    // "12. Intro".
    auto song = newSong(songNumber(songs.size() + 1) + ". " + typed, startNote, keyCount, newSongChannel(low, high));
    appState.songs.modify([&](auto& list) { list.push_back(std::move(song)); });
    appState.newSongName = std::string();
    appState.isDirty = true;
}

void ContentViewModel::setSongNotes(const std::string& text)
{
    // The notes are saved as JSON, which has to be valid UTF-8.
    appState.songNotes = validUtf8(text);
    appState.isDirty = true;
}

// --- Work area: strips ---

void ContentViewModel::addChannel()
{
    if (appState.isLiveModeEnabled.get())
        return;
    // Numbered by the present count, so a name can occur twice: after removing the first of three
    // strips, the next one is "Instrument 3" again. Strips are told apart by id.
    const auto name = "Instrument " + std::to_string(audioEngine.channels().size() + 1);
    const auto strip = audioEngine.addChannel(name);
    // A new strip covers the whole keyboard on screen until its range is narrowed.
    const auto [low, high] = keyboardNoteRange();
    strip->minNote = low;
    strip->maxNote = high;
    selectedChannelId = strip->id;
    channelsViewVersion = channelsViewVersion.get() + 1;
    appState.isDirty = true;
}

// --- Work area: keyboard panel ---

void ContentViewModel::setKeyboardKeyCount(double sliderValue)
{
    // A slider value that yields no key count leaves the present one in place.
    if (const auto count = KeyboardRangeArithmetic::keyCountForSliderValue(sliderValue))
        appState.keyboardKeyCount = *count;
    appState.isDirty = true;
}

void ContentViewModel::setStartNotePitchClass(int pitchClass)
{
    appState.keyboardStartNote =
        KeyboardRangeArithmetic::startForPitchClass(appState.keyboardStartNote.get(), pitchClass);
    appState.isDirty = true;
}

void ContentViewModel::startNoteOctaveDown()
{
    appState.keyboardStartNote = KeyboardRangeArithmetic::startAfterOctaveDown(appState.keyboardStartNote.get());
    appState.isDirty = true;
}

void ContentViewModel::startNoteOctaveUp()
{
    appState.keyboardStartNote = KeyboardRangeArithmetic::startAfterOctaveUp(appState.keyboardStartNote.get());
    appState.isDirty = true;
}

void ContentViewModel::selectChannelFromKeyboard(const Uuid& id)
{
    selectedChannelId = id;
}

void ContentViewModel::setChannelLowNoteFromKeyboard(const Uuid& id, std::uint8_t note)
{
    const auto strip = audioEngine.channelWithId(id);
    if (! strip)
        return;
    strip->minNote = std::min(note, strip->maxNote.get()); // a handle stops at the other one
    appState.isDirty = true;
}

void ContentViewModel::setChannelHighNoteFromKeyboard(const Uuid& id, std::uint8_t note)
{
    const auto strip = audioEngine.channelWithId(id);
    if (! strip)
        return;
    // The same stop from the other side: with minNote 48, a drag down to 40 sets maxNote to 48, so
    // the drag cannot turn the range upside down.
    strip->maxNote = std::max(note, strip->minNote.get());
    appState.isDirty = true;
}

void ContentViewModel::keyboardNoteOn(std::uint8_t note)
{
    appState.pressedNotes.modify([note](auto& notes) { notes.insert(note); });
    // Note-on on the first MIDI channel with a fixed velocity of 100, since a key on screen has no
    // velocity of its own.
    audioEngine.routeMIDI(0x90, note, 100);
}

void ContentViewModel::keyboardNoteOff(std::uint8_t note)
{
    // Erasing a note that is not in the set does nothing, and the note-off is sent all the same,
    // for instance after a panic has cleared the set.
    appState.pressedNotes.modify([note](auto& notes) { notes.erase(note); });
    audioEngine.routeMIDI(0x80, note, 0);
}

// --- Reorder drags ---

void ContentViewModel::endSongDrag()
{
    dropTargetSongId = std::nullopt;
    draggedSongId = std::nullopt;
}

void ContentViewModel::endChannelDrag()
{
    dropTargetChannelId = std::nullopt;
    draggedChannelId = std::nullopt;
}

} // namespace tavo
