/*
 * Maps knob values to drag results, pointer angles and dial arcs, each by a pure formula. A drag
 * feeds dragProposal() into write(), which does the limiting, since the proposal itself may leave
 * 0 to 1.
 */
#include "controls/KnobLaw.h"

#include <algorithm>
#include <cmath>

namespace tavo::KnobLaw {

namespace {

double clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

std::optional<float> write(float proposed, float current)
{
    if (std::isnan(proposed))
        return std::nullopt;
    const float clamped = std::clamp(proposed, 0.0f, 1.0f);
    // Also written when the bound value is not a number, so a drag can always mend it.
    if (std::abs(clamped - current) <= writeThreshold)
        return std::nullopt;
    return clamped;
}

float dragProposal(float start, float translationRight, float translationDown)
{
    // Right and up both raise the value: 40 points right and 40 up add 80 / 160 = 0.5.
    return start + (translationRight - translationDown) / dragPointsForFullRange;
}

double pointerAngleDegrees(float value)
{
    return static_cast<double>(value) * 270.0 - 135.0;
}

double fractionToAngleDegrees(double fraction)
{
    // The track's start at 0.125 gives -135 degrees, the same angle as the pointer at value 0.
    return fraction * 360.0 - 180.0;
}

Arc gainBoostArc(float value)
{
    const double v = value;
    const double end = std::clamp(0.5 + (v - 0.5) * 0.75, 0.5, 0.875);
    // std::clamp lets NaN through, so the end falls back to the top; the comparison is false for
    // NaN too, which makes the arc invisible.
    return { 0.5, std::isnan(end) ? 0.5 : end, v >= 0.5 ? 1.0 : 0.0, true };
}

Arc gainCutArc(float value)
{
    const double v = value;
    // A value of 0.25 starts the arc at 0.5 - 0.25 * 0.75 = 0.3125.
    const double start = std::clamp(0.5 - (0.5 - v) * 0.75, 0.125, 0.5);
    return { std::isnan(start) ? 0.5 : start, 0.5, v < 0.5 ? 1.0 : 0.0, false };
}

Arc reverbArc(float value)
{
    return { 0.125, 0.125 + 0.75 * clamp01(value), 1.0, true };
}

} // namespace tavo::KnobLaw
