#pragma once

#include <optional>
#include <string>

namespace tavo {

// The open panel of the playback editor: one file, no folders, limited to the audio formats Tavo reads (WAV,
// AIFF, FLAC, Ogg Vorbis, MP3). Modal: it returns when the user has chosen or cancelled. Each opening starts in
// the folder of the last file chosen.
// Thread: message thread only.
struct AudioFileOpenPanel
{
    // The wildcard of every readable audio format ("*.wav;*.aiff;…").
    static std::string readableFilePatterns();

    // The chosen file's path, or none when cancelled.
    static std::optional<std::string> run();
};

} // namespace tavo
