/*
 * Turns a start and end in seconds into a clamped range of whole frames, and can shorten that
 * range to the audio a file really holds. Times are clamped first and frames derived from them, so
 * both describe the same stretch until heldBy cuts the count.
 */
#include "engine/playback/PlaybackRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavo {

namespace {
std::int64_t roundedFrame(double sampleRate, double seconds)
{
    const double frames = std::round(sampleRate * seconds); // halves away from zero
    if (! std::isfinite(frames) || frames <= 0)
        return 0;
    // The limit becomes 2^63 as a double, one more than the type holds, so equality must be caught
    // before the cast.
    if (frames >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(frames);
}
} // namespace

PlaybackRange PlaybackRange::normalise(std::int64_t lengthInFrames, double sampleRate, double startTime,
                                       double endTime)
{
    PlaybackRange range;
    range.duration = sampleRate > 0 ? static_cast<double>(std::max<std::int64_t>(0, lengthInFrames)) / sampleRate
                                    : 0.0;
    const double duration = range.duration;

    double start = std::min(startTime, duration);
    // std::min hands back a NaN startTime, its first argument, so it is caught here.
    if (std::isnan(start) || start < 0)
        start = 0;
    double end = start < endTime ? endTime : duration; // a NaN end compares false: to the end of the file
    end = std::min(end, duration);
    if (end < start)
        end = start;

    range.startTime = start;
    range.endTime = end;
    const double rate = sampleRate > 0 ? sampleRate : 0.0;
    range.startFrame = roundedFrame(rate, start);
    // Both ends are rounded, not the length: at rate 10, 0.26 to 0.54 s gives frames 3 and 5, so 2
    // frames.
    const std::int64_t endFrame = roundedFrame(rate, end);
    const std::int64_t frames = std::max<std::int64_t>(0, endFrame - range.startFrame);
    const auto limit = static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max());
    range.frameCount = frames == 0 ? 1u : static_cast<std::uint32_t>(std::min(frames, limit));
    return range;
}

PlaybackRange PlaybackRange::heldBy(std::int64_t heldFrames) const
{
    PlaybackRange held = *this;
    // With startFrame 100 and frameCount 50, 120 held frames leave 20; 90 leave none, which
    // becomes 1.
    const std::int64_t available = std::max<std::int64_t>(0, heldFrames - startFrame);
    if (available < static_cast<std::int64_t>(frameCount))
        held.frameCount = available == 0 ? 1u : static_cast<std::uint32_t>(available);
    return held;
}

} // namespace tavo
