#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

namespace tavo {

// Shared arithmetic and colours of the strips' layout and faces.
// Thread: any (pure).
namespace StripLayout {

inline constexpr int padding = 10;
inline constexpr int rowSpacing = 8;

// The top of each row of a column of rows of the given heights, from the padding down with the spacing between.
template <std::size_t N>
constexpr std::array<int, N> rowTops(const std::array<int, N>& heights)
{
    std::array<int, N> tops {};
    int y = padding;
    for (std::size_t i = 0; i < N; ++i)
    {
        tops[i] = y;
        y += heights[i] + rowSpacing;
    }
    return tops;
}

// The height of such a column with its padding.
template <std::size_t N>
constexpr int columnHeight(const std::array<int, N>& heights)
{
    return rowTops(heights)[N - 1] + heights[N - 1] + padding;
}

// A button face's fill while pressed, hovered, or disabled.
inline juce::Colour buttonFill(juce::Colour fill, bool highlighted, bool down, bool enabled = true)
{
    if (! enabled)
        return fill.withMultipliedAlpha(0.5f);
    if (down)
        return fill.brighter(0.2f);
    if (highlighted)
        return fill.brighter(0.08f);
    return fill;
}

} // namespace StripLayout
} // namespace tavo
