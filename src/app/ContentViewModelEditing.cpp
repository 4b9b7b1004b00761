// Editing the setlist: the song list, the strips and their clipboard, and the tempo.

#include "app/ContentViewModel.h"

#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "model/ListMove.h"

#include <algorithm>
#include <cctype>

namespace tavo {

namespace {

// Edits the setlist in two places: song operations change appState.songs, while strip operations
// change the engine's live strips, which reach the selected song's record at the next write-back.
// Songs and strips are followed by id, because their positions shift when others are moved or
// removed. Copied strips are kept as records, and pasting or duplicating builds a new strip from
// such a record through addChannelFromConfig. Live mode blocks the strip operations, but not the
// song list or the tempo.
std::string trimmed(const std::string& text)
{
    // Taking the character as unsigned matters: std::isspace is undefined for negative values,
    // which bytes above 127 can be in a plain char.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // The base of the reverse iterator lies one past the last non-blank: for "  ab " first is 2
    // and last is 4, which gives "ab".
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // In a text of blanks, first ends up at the end and last at the beginning, so the comparison
    // fails and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

std::optional<int> indexOfSong(const std::vector<SongConfig>& songs, const Uuid& id)
{
    for (std::size_t i = 0; i < songs.size(); ++i)
        if (songs[i].id == id)
            return static_cast<int>(i);
    return std::nullopt;
}

// Offsets that can name an element (negative ones are dropped).
std::vector<std::size_t> validOffsets(const std::set<int>& source)
{
    std::vector<std::size_t> offsets;
    for (const int offset : source)
        if (offset >= 0)
            offsets.push_back(static_cast<std::size_t>(offset));
    return offsets;
}

} // namespace

// --- Song list ---

void ContentViewModel::beginRenamingSong(const SongConfig& song)
{
    editingSongId = song.id;
    // The draft takes the typing; the song keeps its name until commitSongRename.
    editingSongNameDraft = song.name;
    focusedSongEditorId = song.id;
}

void ContentViewModel::commitSongRename()
{
    const auto id = editingSongId.get();
    const auto index = id ? indexOfSong(appState.songs.get(), *id) : std::nullopt;
    // Either no rename is open or its song has left the list, so the draft has nowhere to go.
    if (! index)
    {
        editingSongId = std::nullopt;
        editingSongNameDraft = std::string();
        return;
    }
    const auto name = trimmed(editingSongNameDraft.get());
    // A blank or unchanged name just ends the rename, without marking the setlist as changed.
    if (! name.empty() && name != appState.songs.get()[static_cast<std::size_t>(*index)].name)
    {
        appState.songs.modify([&](auto& songs) { songs[static_cast<std::size_t>(*index)].name = name; });
        appState.isDirty = true;
    }
    cancelSongRename();
}

void ContentViewModel::cancelSongRename()
{
    editingSongId = std::nullopt;
    editingSongNameDraft = std::string();
    focusedSongEditorId = std::nullopt;
}

void ContentViewModel::deleteSong(Uuid id)
{
    const auto removed = indexOfSong(appState.songs.get(), id);
    if (! removed)
        return;
    // Taken before the erase, while the index still names the right song.
    const auto selectedId = songId(appState.selectedSongIndex.get());
    appState.songs.modify([&](auto& songs) { songs.erase(songs.begin() + *removed); });

    const int count = static_cast<int>(appState.songs.get().size());
    if (count == 0)
    {
        clearSongAndStrips();
    }
    else if (selectedId == id)
    {
        // Cleared first, so the switch writes nothing of the removed song into the list.
        appState.selectedSongIndex = std::nullopt;
        // Selects the song that moved into the gap, or the new last one: after removing index 4 of
        // 5 songs, count is 4 and min(4, 3) gives 3.
        selectSong(std::min(*removed, count - 1));
    }
    else if (selectedId)
    {
        // Songs behind the removed one move up: with index 3 selected and index 1 removed, the
        // same song is now at 2. Its strips stay as they are, since no switch is needed.
        appState.selectedSongIndex = indexOfSong(appState.songs.get(), *selectedId);
    }

    if (editingSongId.get() == id)
        cancelSongRename();
    // Set after selectSong, which would put the earlier value back.
    appState.isDirty = true;
}

void ContentViewModel::moveSongs(const std::set<int>& source, int destination)
{
    if (source.empty())
        return;
    // The set is ordered, so this is the lowest offset.
    const int first = *source.begin();
    const int count = static_cast<int>(appState.songs.get().size());
    // The destination is a gap between songs, so count itself means the end of the list. A single
    // song at 2 dropped at gap 2 or 3 would stay in place; this returns without marking a change.
    if (first < 0 || first >= count || destination < 0 || destination > count || destination == first ||
        destination == first + 1)
        return;

    const auto selectedId = songId(appState.selectedSongIndex.get());
    appState.songs.modify([&](auto& songs) {
        songs = movedElements(songs, validOffsets(source), static_cast<std::size_t>(destination));
    });
    // The selection follows the song to its new index, so the song being played stays selected and
    // is not loaded again.
    if (selectedId)
        appState.selectedSongIndex = indexOfSong(appState.songs.get(), *selectedId);
    appState.isDirty = true;
}

void ContentViewModel::moveChannels(const std::set<int>& source, int destination)
{
    if (appState.isLiveModeEnabled.get() || source.empty())
        return;
    const int first = *source.begin();
    const int count = static_cast<int>(audioEngine.channels().size());
    if (first < 0 || first >= count || destination < 0 || destination > count)
        return;
    // The selected strip is held by id, so the selection needs no correction after the move.
    audioEngine.moveChannels(validOffsets(source), static_cast<std::size_t>(destination));
    channelsOrderVersion = channelsOrderVersion.get() + 1;
    appState.isDirty = true;
}

// --- Channel clipboard and channel operations ---

void ContentViewModel::copyChannel(const AudioChannel& strip)
{
    if (appState.isLiveModeEnabled.get())
        return;
    // The record is captured from the live strip, plug-in state included, so it can be pasted
    // after the strip has gone.
    channelClipboard = makeChannelConfig(strip);
    selectedChannelId = strip.id;
}

void ContentViewModel::cutChannel(const AudioChannel& strip)
{
    if (appState.isLiveModeEnabled.get())
        return;
    // Copied first, because the record has to be read while the strip still exists.
    copyChannel(strip);
    audioEngine.removeChannel(Uuid(strip.id)); // the strip may go with it: nothing reads it after this
    reportEffectsOfRemovedStrips();
    const auto& strips = audioEngine.channels();
    selectedChannelId = strips.empty() ? std::nullopt : std::optional(strips.front()->id);
    channelsViewVersion = channelsViewVersion.get() + 1;
    appState.isDirty = true;
}

void ContentViewModel::deleteChannel(const AudioChannel& strip)
{
    if (appState.isLiveModeEnabled.get())
        return;
    const Uuid id = strip.id; // the strip may go with its removal
    audioEngine.removeChannel(id);
    reportEffectsOfRemovedStrips();
    // Removing an unselected strip leaves the selection alone. A cut has no such case, since
    // copying has just selected the strip it removes.
    if (selectedChannelId.get() == id)
    {
        const auto& strips = audioEngine.channels();
        selectedChannelId = strips.empty() ? std::nullopt : std::optional(strips.front()->id);
    }
    channelsViewVersion = channelsViewVersion.get() + 1;
    appState.isDirty = true;
}

void ContentViewModel::pasteChannel(std::optional<Uuid> anchor)
{
    const auto& clipboard = channelClipboard.get();
    if (! clipboard || appState.isLiveModeEnabled.get())
        return;
    // The anchor comes first, then the selected strip; if neither is in the list, the paste goes
    // to the end.
    auto position = anchor ? stripPosition(*anchor) : std::nullopt;
    if (! position && selectedChannelId.get())
        position = stripPosition(*selectedChannelId.get());
    // After the strip at position 1 of 4 the index is 2; without a position it is 4, behind the
    // last strip.
    const int index = position ? *position + 1 : static_cast<int>(audioEngine.channels().size());
    addChannelFromConfig(ChannelConfig(*clipboard), index);
}

void ContentViewModel::pasteChannelAfterStrip(const AudioChannel& strip)
{
    pasteChannel(strip.id);
}

void ContentViewModel::duplicateChannel(const AudioChannel& strip)
{
    if (appState.isLiveModeEnabled.get())
        return;
    // A strip that is no longer in the list has no position, and nothing is inserted.
    if (const auto position = stripPosition(strip.id))
        addChannelFromConfig(makeChannelConfig(strip), *position + 1);
}

// --- Tempo ---

void ContentViewModel::tapTempo()
{
    // A tap that gives no tempo leaves the current one and the changed flag alone.
    if (const auto bpm = taps.tap(scheduler.uptimeSeconds()))
        setTempo(*bpm);
}

void ContentViewModel::setTempo(std::uint32_t bpm)
{
    appState.tempoBpm = clampTempo(bpm);
    // Reads the clamped value back, so the engine runs at the tempo that is shown and saved.
    audioEngine.setTempo(appState.tempoBpm.get());
    appState.isDirty = true;
}

} // namespace tavo
