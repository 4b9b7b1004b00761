/*
 * Finds the decibels of a fader position by interpolating in a table of points; the gain and the
 * label both start from that result, so they agree on where silence begins.
 */
#include "controls/ChannelFaderScale.h"

#include <cmath>
#include <cstdio>

namespace tavo::ChannelFaderScale {

std::optional<double> decibels(float position) noexcept
{
    float p = 1.0f;
    if (position < 1.0f) // false for NaN: a NaN position counts as the top
    {
        if (! (position > silenceThreshold))
            return std::nullopt;
        p = position;
    }

    for (int i = 1; i < 9; ++i)
    {
        if (p <= points[i].position)
        {
            // How far the position lies between its two neighbouring points: 0.425 is halfway from
            // 0.35 to 0.50, so the result is halfway from -12 to -6, which is -9 dB.
            const float width = points[i].position - points[i - 1].position;
            const float t = width > 0.0f ? (p - points[i - 1].position) / width : 0.0f;
            return points[i - 1].decibels + (points[i].decibels - points[i - 1].decibels) * static_cast<double>(t);
        }
    }
    return points[8].decibels;
}

float linearGain(float position) noexcept
{
    const auto db = decibels(position);
    if (! db)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, *db / 20.0));
}

std::string label(float position)
{
    const auto db = decibels(position);
    if (! db)
        return "-inf dB";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", *db);
    return text;
}

} // namespace tavo::ChannelFaderScale
