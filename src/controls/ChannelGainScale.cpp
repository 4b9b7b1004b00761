/*
 * Maps a knob value linearly to decibels, from which both the gain and the label are computed, so
 * they share one clamp.
 */
#include "controls/ChannelGainScale.h"

#include <cmath>
#include <cstdio>

namespace tavo::ChannelGainScale {

double decibels(float value) noexcept
{
    float clamped = 1.0f;
    if (value < 1.0f) // false for NaN
        clamped = value < 0.0f ? 0.0f : value;
    return static_cast<double>(clamped) * (maximumDecibels - minimumDecibels) + minimumDecibels;
}

float linearGain(float value) noexcept
{
    return static_cast<float>(std::pow(10.0, decibels(value) / 20.0));
}

std::string label(float value)
{
    const double db = decibels(value);
    // The signed format would otherwise print "+0.0 dB" at the centre and "-0.0 dB" just below it.
    if (std::fabs(db) < 0.05)
        return "0.0 dB";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", db);
    return text;
}

} // namespace tavo::ChannelGainScale
