#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavo {

// Asks the user for one video file (movie, MPEG-4 and QuickTime files; no folders) in a modal open panel.
// The path of the chosen file, or none when the panel was cancelled.
// Thread: message thread; blocks in a modal loop while the panel is open.
std::optional<std::string> chooseVideoFile();

// The file patterns of the panel, for whoever builds a panel of its own.
const char* videoFilePatterns();

// The same types as extensions without the dot ("mov", "mp4", ...), for the dialogs' open panel.
std::vector<std::string> videoFileExtensions();

} // namespace tavo
