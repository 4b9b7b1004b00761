/*
 * Gives each command one compile-time name, so the code that posts it and the code that listens
 * for it share a single spelling, and gathers the names in one array for code that has to go
 * through the whole set.
 */
#pragma once

#include <array>
#include <string_view>

namespace tavo {

// The names of the commands the menu bar and the application delegate post to the main view.
namespace TavoCommands {
inline constexpr const char* newSetlist = "tavo.newSetlist";
inline constexpr const char* openSetlist = "tavo.openSetlist";
inline constexpr const char* openRecentSetlist = "tavo.openRecentSetlist"; // object: the file's path
inline constexpr const char* clearRecentSetlists = "tavo.clearRecentSetlists";
inline constexpr const char* saveSetlist = "tavo.saveSetlist";
inline constexpr const char* saveSetlistAs = "tavo.saveSetlistAs";
inline constexpr const char* clearMidiLearn = "tavo.clearMidiLearn";
inline constexpr const char* cutChannel = "tavo.cutChannel";
inline constexpr const char* copyChannel = "tavo.copyChannel";
inline constexpr const char* pasteChannel = "tavo.pasteChannel";
inline constexpr const char* duplicateChannel = "tavo.duplicateChannel";
inline constexpr const char* requestTermination = "tavo.requestTermination";

// The length is written out, so a name added above joins the set only when it is listed here and
// the 12 is raised too; a length raised without a new entry would leave an empty name at the end.
inline constexpr std::array<std::string_view, 12> all { newSetlist,   openSetlist,    openRecentSetlist,
                                                        clearRecentSetlists, saveSetlist, saveSetlistAs,
                                                        clearMidiLearn, cutChannel,  copyChannel,
                                                        pasteChannel, duplicateChannel, requestTermination };
} // namespace TavoCommands

} // namespace tavo
