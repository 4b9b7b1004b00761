// Setlist documents: new, open, save and save-as, and the two save alerts.

#include "app/ContentViewModel.h"

#include "app/Dialogs.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "model/DiagnosticLine.h"
#include "model/FileAccess.h"
#include "model/LocalizedText.h"
#include "model/SetlistJson.h"

namespace tavo {

namespace {

// Replaces, loads and writes the setlist held in appState, where currentFilePath names its file
// and isDirty records unsaved changes. Opening a setlist first settles whether to save the current
// one and goes on only if that succeeds or is declined; a new setlist does the same when asked to
// confirm. The song list is then swapped and its first song selected, which rebuilds the strips.
// Saving runs the other way: the engine's state is copied into the selected song, the whole is
// serialized, and path and flag change only once the file is written.
enum class SaveAlertReason
{
    switchingSetlist,
    quitting,
};

// The save alerts are in Spanish in every language.
Dialogs::Alert saveAlert(SaveAlertReason reason, bool dirty)
{
    Dialogs::Alert alert;
    alert.style = dirty ? Dialogs::AlertStyle::warning : Dialogs::AlertStyle::informational;
    // askToSave relies on this order: the first button saves, the second goes on without saving,
    // and any other answer cancels.
    alert.buttons = { "Guardar", "No guardar", "Cancelar" };
    if (reason == SaveAlertReason::switchingSetlist)
    {
        alert.messageText = dirty ? "Guardar cambios en el setlist actual?" : "Guardar el setlist actual?";
        alert.informativeText = dirty ? "Vas a cambiar de setlist. Si continuas sin guardar, perderas los cambios "
                                        "realizados."
                                      : "Vas a cambiar de setlist. Puedes guardar el setlist actual antes de "
                                        "continuar.";
    }
    else
    {
        alert.messageText = dirty ? "Guardar cambios en el setlist?" : "Guardar el setlist antes de salir?";
        alert.informativeText = dirty ? "Si sales sin guardar, perderas los cambios realizados."
                                      : "Puedes guardar el setlist o salir sin guardar.";
    }
    return alert;
}

// The keyboard is fixed here, while the strip takes the caller's note range, so the two can
// differ.
SongConfig newSetlistSong(std::uint8_t lowNote, std::uint8_t highNote)
{
    return ContentViewModel::newSong("01. Untitled Song", 21, 88, ContentViewModel::newSongChannel(lowNote, highNote));
}

} // namespace

void ContentViewModel::newSetlist(bool confirm)
{
    if (appState.isLiveModeEnabled.get())
        return;
    if (confirm && ! confirmSaveBeforeSwitchingSetlist())
        return;
    audioEngine.removeAllChannels();
    // Read before selectSong, which replaces the keyboard's start note and key count with those of
    // the new song.
    const auto [low, high] = keyboardNoteRange(); // of the keyboard of the setlist being replaced
    // The selection goes first, so no reader ever sees an index into the new list that means the old song.
    appState.selectedSongIndex = std::nullopt;
    appState.songs = std::vector<SongConfig> { newSetlistSong(low, high) };
    appState.currentFilePath = std::nullopt;
    // With no song selected, the write-back at the start of the switch does nothing, so the old
    // notes and tempo do not end up in the new song.
    selectSong(0);
    // Cleared last, because selectSong puts back the value it found: after unsaved edits the new
    // setlist would otherwise start as changed.
    appState.isDirty = false;
}

void ContentViewModel::openSetlist()
{
    if (appState.isLiveModeEnabled.get())
        return;
    const auto file = dialogs.runOpenPanel(setlistExtension);
    if (! file)
        return;
    // The question comes after the panel, so closing the panel without a choice asks nothing.
    if (confirmSaveBeforeSwitchingSetlist())
        loadSetlist(*file);
}

void ContentViewModel::openRecentSetlist(const std::filesystem::path& file)
{
    if (appState.isLiveModeEnabled.get())
        return;
    if (confirmSaveBeforeSwitchingSetlist())
        loadSetlist(file);
}

void ContentViewModel::loadSetlist(const std::filesystem::path& file)
{
    const auto fail = [](const std::string& error) { printDiagnosticLine("Failed to load setlist: " + error); };
    auto bytes = readWholeFile(file);
    if (const auto* error = std::get_if<FileReadError>(&bytes))
        return fail(error->description);
    auto contents = readSetlist(std::get<std::string>(bytes));
    if (! contents.ok())
        return fail(contents.error());

    // Both failures have returned by now, so a file that cannot be read or parsed leaves the
    // current setlist as it was.
    appState.selectedSongIndex = std::nullopt;
    appState.songs = std::move(contents.value().songs);
    appState.globalMidiControlAssignments = std::move(contents.value().globalMidiControlAssignments);
    audioEngine.prewarmPluginPool(appState.songs.get());
    appState.currentFilePath = file;
    appState.addRecentFile(file);
    // Cleared before selectSong, which restores the value it finds and so keeps it false.
    appState.isDirty = false;

    if (! appState.songs.get().empty())
        selectSong(0);
    else
        clearSongAndStrips(); // the old song's strips must not go on sounding under an empty song list
}

void ContentViewModel::clearSongAndStrips()
{
    appState.selectedSongIndex = std::nullopt;
    appState.songNotes = std::string();
    audioEngine.removeAllChannels();
    // Effect loads still due for the removed strips are reported as done here, so a count of
    // pending loads does not go on waiting for them.
    reportEffectsOfRemovedStrips();
    selectedChannelId = std::nullopt;
    channelsViewVersion = channelsViewVersion.get() + 1;
}

// A setlist that has a file is saved even in live mode; without one, the save panel is needed and
// live mode refuses it.
bool ContentViewModel::saveSetlist()
{
    if (const auto& file = appState.currentFilePath.get())
        return writeSetlist(*file);
    return saveSetlistAs(false);
}

bool ContentViewModel::saveSetlistAs(bool force)
{
    if (! force && appState.isLiveModeEnabled.get())
        return false;
    const auto& current = appState.currentFilePath.get();
    const std::string name = current ? current->filename().string() : std::string(untitledSetlistFileName);
    const auto file = dialogs.runSavePanel(setlistExtension, name);
    // A closed panel counts as not saved, which also stops a switch or quit that was waiting for
    // the save.
    return file ? writeSetlist(*file) : false;
}

bool ContentViewModel::writeSetlist(const std::filesystem::path& file)
{
    // The selected song's strips, notes, tempo and keyboard are edited outside the list; without
    // this copy the file would hold the song as it was last written back.
    syncSelectedSongFromEngine();
    // Qualified, because inside the class the bare name finds this member function and not the
    // serializer.
    const auto bytes = tavo::writeSetlist(appState.songs.get(), appState.globalMidiControlAssignments.get());
    if (! bytes.ok())
        return failedToSave(bytes.error());
    // A temporary file renamed over the target: a failure or a crash mid-save leaves the previous file whole.
    if (const auto error = writeFileAtomically(file, bytes.value()))
        return failedToSave(*error);
    appState.currentFilePath = file;
    appState.addRecentFile(file);
    appState.isDirty = false;
    return true;
}

// The player pressed Save and took it for done: a save that did not happen is told in an alert too, and why.
bool ContentViewModel::failedToSave(const std::string& error)
{
    printDiagnosticLine("Failed to save setlist: " + error);
    const auto language = appState.language.get();
    dialogs.runNotice({ Dialogs::AlertStyle::warning, std::string(localizedText(TextKey::setlistNotSaved, language)),
                        error, std::string(localizedText(TextKey::noticeOk, language)) });
    // Returned as the result of writeSetlist, so a failed save also holds back the switch or quit
    // that asked for it.
    return false;
}

bool ContentViewModel::confirmSaveBeforeSwitchingSetlist()
{
    return askToSave(false);
}

bool ContentViewModel::confirmSaveBeforeQuit()
{
    return askToSave(true);
}

// True means the caller may go on: the setlist was saved, or the user chose not to save. A failed
// write or a closed save panel gives false, just as cancelling does.
bool ContentViewModel::askToSave(bool quitting)
{
    const auto reason = quitting ? SaveAlertReason::quitting : SaveAlertReason::switchingSetlist;
    switch (dialogs.runAlert(saveAlert(reason, appState.isDirty.get())))
    {
    case Dialogs::AlertAnswer::first:
        if (const auto file = appState.currentFilePath.get())
            return writeSetlist(*file);
        return saveSetlistAs(true); // the save panel opens even in live mode
    case Dialogs::AlertAnswer::second:
        return true;
    default:
        return false;
    }
}

} // namespace tavo
