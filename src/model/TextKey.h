/*
 * Expands one macro list twice, first into the enumerators of TextKey and then into an array of
 * their spellings. Both expansions keep the list order, so an enumerator's numeric value is also
 * the index of its name, and textKeyName() is a plain array lookup. Everything is constexpr and
 * can be used at compile time. Inserting or moving an entry renumbers the ones after it, so
 * anything indexed by key has to follow the same order.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavo {

// Every key of the interface text table, in table order. The list is spelled once so that the enumerators
// and their names cannot drift apart.
#define TAVO_TEXT_KEYS(X) \
    X(appTitle) \
    X(slogan) \
    X(setlist) \
    X(songs) \
    X(noSongs) \
    X(addSong) \
    X(channelStrips) \
    X(addChannel) \
    X(volume) \
    X(mute) \
    X(solo) \
    X(plugin) \
    X(noPlugin) \
    X(keyboard) \
    X(startNote) \
    X(keyCount) \
    X(crashed) \
    X(revive) \
    X(simulateCrash) \
    X(builtInSynth) \
    X(loadPluginFile) \
    X(panic) \
    X(languageLabel) \
    X(running) \
    X(tempoTitle) \
    X(notesTitle) \
    X(splitTranspose) \
    X(fileMenu) \
    X(editMenu) \
    X(modeMenu) \
    X(visualMenu) \
    X(visualProjectionWindow) \
    X(visualOpenProjection) \
    X(visualCloseProjection) \
    X(visualToggleFullscreen) \
    X(visualBlendMode) \
    X(visualBackgroundVideo) \
    X(visualChooseBackgroundVideo) \
    X(visualClearBackgroundVideo) \
    X(visualNoExternalDisplays) \
    X(helpMenu) \
    X(newSetlist) \
    X(openSetlist) \
    X(openRecent) \
    X(noRecentFiles) \
    X(saveSetlist) \
    X(saveSetlistAs) \
    X(clearRecent) \
    X(instruments) \
    X(pluginSearchPlaceholder) \
    X(noResults) \
    X(tryDifferentSearch) \
    X(changeInstrument) \
    X(removeInstrument) \
    X(emptySlot) \
    X(audioEffectSearchPlaceholder) \
    X(noAudioEffects) \
    X(loadingAudioUnits) \
    X(loadingAudioEffect) \
    X(loadingMasterEffect) \
    X(liveModeTitle) \
    X(livePanicCommand) \
    X(liveMuteChannelsCommand) \
    X(liveSoloChannelCommand) \
    X(liveMuteMasterCommand) \
    X(liveSongNavigationCommand) \
    X(cutChannel) \
    X(copyChannel) \
    X(pasteChannel) \
    X(duplicateChannel) \
    X(deleteChannel) \
    X(renameSong) \
    X(deleteSong) \
    X(playbackTitle) \
    X(playbackSubtitle) \
    X(visualTitle) \
    X(visualSubtitle) \
    X(visualNoClips) \
    X(visualAddClip) \
    X(visualNote) \
    X(visualFile) \
    X(visualChooseVideo) \
    X(visualPreview) \
    X(visualTriggerMode) \
    X(visualHoldMode) \
    X(visualToggleMode) \
    X(playbackNoFileSelected) \
    X(playbackSelectFile) \
    X(playbackEntry) \
    X(playbackExit) \
    X(playbackLoop) \
    X(playbackPlay) \
    X(playbackStop) \
    X(playbackCancel) \
    X(playbackApply) \
    X(playbackTempo) \
    X(playbackStopBehavior) \
    X(playbackStopOnKey) \
    X(playbackStopAtExit) \
    X(playbackReadError) \
    X(playbackPreviewError) \
    X(midiLearn) \
    X(midiLearnWaiting) \
    X(clearMidiLearn) \
    X(modeEdit) \
    X(modeLive) \
    X(helpCommand) \
    X(helpTitle) \
    X(appSettingsMenu) \
    X(audioBufferSize) \
    X(audioSamples) \
    X(audioOutput) \
    X(audioSystemDefault) \
    X(audioNoOutputs) \
    X(quitApp) \
    X(playbackFileMissing) \
    X(visualClipMissing) \
    X(visualClipUnplayable) \
    X(playbackFileCutShort) \
    X(setlistNotSaved) \
    X(noticeOk)

// The key of one interface text. Comparable and hashable (by position) as any enumeration.
enum class TextKey : std::uint8_t
{
// Each X(name) becomes one enumerator with a trailing comma, numbered from 0: appTitle is 0,
// slogan is 1 and noticeOk, the last, is 120. The one-byte underlying type leaves room for 256
// keys. The helper macro is undefined right after use so that it does not leak into files that
// include this header.
#define TAVO_TEXT_KEY_ENUMERATOR(name) name,
    TAVO_TEXT_KEYS(TAVO_TEXT_KEY_ENUMERATOR)
#undef TAVO_TEXT_KEY_ENUMERATOR
};

// The # operator turns each entry into a string literal, so X(mute) yields "mute". The size is
// written by hand and must change with the list: an extra key without a larger size does not
// compile, while a removed key without a smaller size compiles and leaves an empty name at the
// end.
inline constexpr std::array<std::string_view, 121> textKeyNames {
#define TAVO_TEXT_KEY_NAME(name) std::string_view { #name },
    TAVO_TEXT_KEYS(TAVO_TEXT_KEY_NAME)
#undef TAVO_TEXT_KEY_NAME
};

// Taken from the array size, so it equals the number of keys only while that size matches the
// list.
inline constexpr std::size_t textKeyCount = textKeyNames.size();

// The key's name as spelled in code, for diagnostics and tests.
constexpr std::string_view textKeyName(TextKey key) { return textKeyNames[static_cast<std::size_t>(key)]; }

} // namespace tavo
