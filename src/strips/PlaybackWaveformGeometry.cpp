/*
 * Converts between seconds and strip x, and places the grid lines, exit snap and label chips for
 * the waveform strip. No state is kept, so each result depends on the arguments alone. Limits are
 * applied to the results, so zero widths, zero tempo and times off the strip still give usable
 * numbers.
 */
#include "strips/PlaybackWaveformGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavo {

double PlaybackWaveformGeometry::axisDuration(double duration)
{
    // Written so that a NaN duration also fails the test and gives 0.001, which keeps the divisor
    // in xForTime positive.
    return duration > 0.001 ? duration : 0.001;
}

double PlaybackWaveformGeometry::xForTime(double time, double width, double duration)
{
    const double w = std::max(width, 1.0);
    const double fraction = time / axisDuration(duration);
    // NaN is tested first because clamp would let it through.
    return w * (std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
}

double PlaybackWaveformGeometry::timeForX(double x, double width, double duration)
{
    const double fraction = width > 1.0 ? x / width : x;
    return (std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0)) * duration;
}

double PlaybackWaveformGeometry::beatSeconds(std::uint32_t tempoBpm)
{
    return 60.0 / static_cast<double>(tempoBpm == 0 ? 1u : tempoBpm);
}

std::vector<double> PlaybackWaveformGeometry::beatGridTimes(double startTime, double duration, std::uint32_t tempoBpm)
{
    const double beat = beatSeconds(tempoBpm);
    // The negated comparisons also reject NaN, which would otherwise reach the cast to int below.
    if (! (beat > 0.0) || ! (startTime < duration))
        return {};
    const double beats = std::trunc((duration - startTime) / beat);
    // Clamped before the cast, since a double too large for int has no defined conversion. Entry
    // 1.0, duration 4.2 and 120 BPM give 6.4 beats, so n = 6 and seven lines from 1.0 to 4.0.
    const auto n = static_cast<int>(std::clamp(beats, 0.0, static_cast<double>(maxGridBeats)));
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        times.push_back(startTime + i * beat);
    return times;
}

double PlaybackWaveformGeometry::snapExitToBeat(double time, double startTime, double duration, std::uint32_t tempoBpm)
{
    const double beat = beatSeconds(tempoBpm);
    if (! (beat > 0.0))
        return time;
    const double k = std::max(std::round((time - startTime) / beat), 1.0); // std::round: halves away from zero
    // The end is applied last and wins over the beat: entry 1.0, beat 0.5 and time 2.3 give k = 3
    // and 2.5, but a file ending at 2.4 gives 2.4.
    return std::min(std::max(startTime + k * beat, startTime), duration);
}

bool PlaybackWaveformGeometry::dragTakesEntry(double dragStartX, double entryX, double exitX)
{
    return std::abs(dragStartX - entryX) <= std::abs(dragStartX - exitX);
}

double PlaybackWaveformGeometry::labelChipLeft(double markerX, double chipWidth, double width)
{
    // The left limit is applied last, so a chip too wide for the strip loses its right end.
    return std::max(std::min(markerX - chipWidth / 2.0, width - chipWidth), 0.0);
}

std::pair<double, double> PlaybackWaveformGeometry::labelChipLefts(double entryX, double entryWidth, double exitX,
                                                                   double exitWidth, double width)
{
    const double entryLeft = labelChipLeft(entryX, entryWidth, width);
    const double exitLeft = labelChipLeft(exitX, exitWidth, width);
    if (entryLeft + entryWidth + chipGap <= exitLeft)
        return { entryLeft, exitLeft };
    const double pairWidth = entryWidth + chipGap + exitWidth;
    // The pair is placed as one chip: widths 30 and 20 make 52, so markers at 100 and 110 put the
    // left edges at 79 and 111.
    const double left = labelChipLeft((entryX + exitX) / 2.0, pairWidth, width);
    return { left, left + entryWidth + chipGap };
}

} // namespace tavo
