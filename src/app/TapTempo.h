#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tavo {

// Tap tempo: the taps of the last two seconds, and the tempo their mean interval gives. Times are seconds on a
// steady clock, so a change of the wall-clock date between two taps cannot give a wild tempo.
// Thread: any (the main view uses it on the main thread); pure apart from its own list.
class TapTempo
{
public:
    static constexpr double windowSeconds = 2.0;

    // Records a tap. From the second tap within the window on: 60 / the mean interval, rounded to the nearest
    // integer (halves away from zero) and limited to 20...300. None for a first tap, or a mean that is not
    // above 0 (the tap stays recorded either way).
    std::optional<std::uint32_t> tap(double now);

    // The recorded taps, oldest first.
    const std::vector<double>& times() const { return tapTimes; }

private:
    std::vector<double> tapTimes;
};

// A tempo limited to the 20...300 beats per minute a song may have.
std::uint32_t clampTempo(std::uint32_t bpm);

} // namespace tavo
