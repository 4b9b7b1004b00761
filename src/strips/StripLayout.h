#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavo {

// Shared arithmetic and colours of the strips' layout and faces.
// Thread: message thread for the drawing helpers; the arithmetic is pure.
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

// Fills a rounded rectangle with integer bounds the fast way: the straight parts as plain rectangles, only the
// four corners as paths (a large rounded fill as one path costs ten times as much in the software renderer).
inline void fillRoundedBox(juce::Graphics& g, juce::Rectangle<int> box, int radius)
{
    const int r = std::min({ radius, box.getWidth() / 2, box.getHeight() / 2 });
    g.fillRect(box.reduced(r, 0));
    g.fillRect(box.withTrimmedTop(r).withTrimmedBottom(r).removeFromLeft(r));
    g.fillRect(box.withTrimmedTop(r).withTrimmedBottom(r).removeFromRight(r));
    const float d = static_cast<float>(2 * r);
    juce::Path corners;
    const auto corner = [&](float x, float y, float from) {
        corners.startNewSubPath(x + r, y + r);
        corners.addCentredArc(x + r, y + r, static_cast<float>(r), static_cast<float>(r), 0.0f, from,
                              from + juce::MathConstants<float>::halfPi, false);
        corners.closeSubPath();
    };
    const auto b = box.toFloat();
    corner(b.getX(), b.getY(), -juce::MathConstants<float>::halfPi);
    corner(b.getRight() - d, b.getY(), 0.0f);
    corner(b.getRight() - d, b.getBottom() - d, juce::MathConstants<float>::halfPi);
    corner(b.getX(), b.getBottom() - d, juce::MathConstants<float>::pi);
    g.fillPath(corners);
}

// The outline of a rounded rectangle drawn inside the bounds with the given line width, made once (at a resize)
// so that painting does not stroke a path every time.
inline juce::Path roundedOutline(juce::Rectangle<float> bounds, float cornerRadius, float lineWidth)
{
    juce::Path shape;
    shape.addRoundedRectangle(bounds.reduced(lineWidth / 2.0f), cornerRadius);
    juce::Path outline;
    juce::PathStrokeType(lineWidth).createStrokedPath(outline, shape);
    return outline;
}

// A small rounded face with a one-point outline: the outline colour, then the fill one point in (two fills, which
// the software renderer draws faster than a stroked outline).
inline void fillFramed(juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour fill,
                       juce::Colour outline)
{
    g.setColour(outline);
    g.fillRoundedRectangle(bounds, cornerRadius);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds.reduced(1.0f), std::max(cornerRadius - 1.0f, 0.0f));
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
