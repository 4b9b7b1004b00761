/*
 * Turns a series of tap times into a tempo by averaging the gaps between the taps still in the
 * window.
 */
#include "app/TapTempo.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {
constexpr std::uint32_t minTempo = 20;
constexpr std::uint32_t maxTempo = 300;
} // namespace

std::uint32_t clampTempo(std::uint32_t bpm)
{
    return std::clamp(bpm, minTempo, maxTempo);
}

std::optional<std::uint32_t> TapTempo::tap(double now)
{
    // A tap exactly 2 seconds old is dropped too, so after such a pause the count starts afresh.
    std::erase_if(tapTimes, [now](double time) { return ! (now - time < windowSeconds); });
    tapTimes.push_back(now);
    if (tapTimes.size() < 2)
        return std::nullopt;

    double sum = 0.0;
    for (std::size_t i = 1; i < tapTimes.size(); ++i)
        sum += tapTimes[i] - tapTimes[i - 1];
    // Taps at 0, 0.5 and 1.0 sum to 1.0 over two gaps: a mean of 0.5, so 120.
    const double mean = sum / static_cast<double>(tapTimes.size() - 1);
    if (! (mean > 0.0))
        return std::nullopt;

    // Limited before the conversion, so a tiny mean cannot overflow the integer.
    const double bpm = std::clamp(std::round(60.0 / mean), double(minTempo), double(maxTempo));
    return static_cast<std::uint32_t>(bpm);
}

} // namespace tavo
