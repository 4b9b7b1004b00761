#pragma once

#include <cstdint>

namespace tavo {

// The played range of a playback file: the wanted start and end in seconds normalised against the file's
// duration, and the same range in frames of the file.
// Pure; any thread.
struct PlaybackRange
{
    double duration = 0;        // of the whole file, seconds
    double startTime = 0;       // normalised
    double endTime = 0;         // normalised
    std::int64_t startFrame = 0;
    std::uint32_t frameCount = 1; // never 0: an empty range is its first frame

    // lengthInFrames and sampleRate are the file's. A rate of 0 or less gives a duration of 0. An end at or
    // before the start means "to the end of the file". Frames are rounded to the nearest, halves away from 0.
    // A range longer than a 32-bit count holds is cut to the longest one that fits.
    static PlaybackRange normalise(std::int64_t lengthInFrames, double sampleRate, double startTime, double endTime);

    // The same range played from a file that holds heldFrames, fewer than its header claims: it ends where the
    // audio ends, and a range wholly beyond the audio is its first frame, silent. The times stay as they are.
    PlaybackRange heldBy(std::int64_t heldFrames) const;
};

} // namespace tavo
