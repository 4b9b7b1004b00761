/*
 * Carries a level from amplitude to lit segments. scale() gives a display value, stabilise()
 * smooths it into the side's target, and animate() moves the displayed value and the peak hold
 * towards that target; the segment functions then divide a column by the displayed value. The
 * state between ticks lives in the caller's Side, so each side of a meter needs its own.
 */
#include "controls/MeterBallistics.h"

#include "controls/ChannelFaderScale.h"

#include <algorithm>
#include <cmath>

namespace tavo::MeterBallistics {

double scale(double level, double calibrationDecibels)
{
    if (! (level > silenceLevel)) // NaN counts as silence
        return 0.0;
    const double decibels = 20.0 * std::log10(level) + calibrationDecibels;
    if (decibels < floorDecibels)
        return 0.0;
    // Half the range, -24 dB, gives 0.5 ^ 0.9, about 0.54.
    return std::pow((std::min(decibels, 0.0) - floorDecibels) / -floorDecibels, 0.9);
}

void stabilise(Side& side, double scaleValue)
{
    const double t = scaleValue < stabiliserThreshold ? 0.0 : scaleValue;
    const double k = side.stabilized <= t ? 1.0 : stabiliserFall;
    // A factor of 1 lands on the new value at once; a fall from 1 to 0 passes through 0.66 and
    // then about 0.44.
    side.stabilized = side.stabilized + (t - side.stabilized) * k;
    side.target = side.stabilized;
}

void animate(Side& side, bool peakHoldEnabled, double refreshRate)
{
    const double k = side.displayed <= side.target ? displayRise : displayFall;
    side.displayed = side.displayed + (side.target - side.displayed) * k;

    if (! peakHoldEnabled)
    {
        side.hold = side.displayed;
        side.holdTime = 0.0;
    }
    else if (side.hold <= side.displayed)
    {
        side.hold = side.displayed;
        side.holdTime = holdSeconds;
    }
    else if (side.holdTime > 0.0)
    {
        // holdTime is in seconds, so the pause hardly depends on the tick rate: at 60 ticks per
        // second it lasts 14 ticks.
        side.holdTime -= 1.0 / refreshRate;
    }
    else
    {
        side.hold = std::max(side.hold - holdFallPerTick, side.displayed);
    }
}

float aggregateGain(float masterVolume, bool masterMuted)
{
    return masterMuted ? 0.0f : ChannelFaderScale::linearGain(masterVolume);
}

double segmentRatio(int index, int count)
{
    return count > 0 ? static_cast<double>(index + 1) / static_cast<double>(count) : 0.0;
}

bool isLit(int index, int count, double displayed)
{
    return segmentRatio(index, count) <= displayed;
}

Zone zone(int index, int count)
{
    const double r = segmentRatio(index, count);
    // The red test must come first, as red ratios also pass the amber one. Of 10 segments, index 9
    // is red, 6 to 8 are amber and the rest green.
    if (r >= 0.92)
        return Zone::red;
    if (r >= 0.7)
        return Zone::amber;
    return Zone::green;
}

double segmentHeight(double columnHeight, int count)
{
    if (count <= 0)
        return 0.0;
    // A column of 119 with 20 segments has 19 gaps, leaving 100 / 20 = 5 points each. The minimum
    // of 1 can make the segments taller in total than a very short column.
    return std::max((columnHeight - static_cast<double>(count - 1)) / static_cast<double>(count), 1.0);
}

int litSegmentCount(int count, double displayed)
{
    int lit = 0;
    for (int i = 0; i < count; ++i)
        if (isLit(i, count, displayed))
            ++lit;
    return lit;
}

} // namespace tavo::MeterBallistics
