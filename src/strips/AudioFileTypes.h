#pragma once

#include <string>
#include <vector>

namespace tavo {

// The audio files Tavo reads (the formats of its audio-file reader: WAV, AIFF, FLAC, Ogg Vorbis, MP3), for the
// open panel of the playback editor.
// Thread: any.
struct AudioFileTypes
{
    // The file name extensions, lower case, without the dot ("wav", "aiff", …), each once.
    static std::vector<std::string> readableExtensions();
};

} // namespace tavo
