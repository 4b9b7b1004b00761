/*
 * Turns indicator values into fill sizes and lit states, without any drawing.
 */
#include "panels/PerformanceIndicatorFill.h"

#include <algorithm>
#include <cmath>

namespace tavo::PerformanceIndicatorFill {

float pitchBendShown(float bend)
{
    return (bend + 1.0f) * 0.5f;
}

bool sustainLit(float sustain)
{
    return sustain >= 0.5f;
}

bool expressionLit(float expression)
{
    return expression > 0.01f;
}

float clampedValue(double value)
{
    // Tested first because std::clamp would pass a NaN through.
    if (std::isnan(value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

SliderGeometry slider(double value, bool centred, float width)
{
    const float v = clampedValue(value);
    const float w = std::max(width, 0.0f);
    const float markerX = std::max(std::min(v * w, w - 2.0f), 0.0f);
    // For width 80, 0.75 fills from 40 for 20 with the marker at 60; 0.25 fills from 20 for 20. At
    // 1.0 the marker stops at 78, inside the track.
    if (centred)
        return { std::min(v * w, w / 2.0f), std::max(std::abs(v * w - w / 2.0f), 2.0f), markerX };
    return { 0.0f, std::max(v * w, 2.0f), markerX };
}

float lineFillWidth(double value, bool isActive, float width)
{
    if (! isActive)
        return 0.0f;
    return std::max(width, 0.0f) * std::max(clampedValue(value), 0.12f);
}

} // namespace tavo::PerformanceIndicatorFill
