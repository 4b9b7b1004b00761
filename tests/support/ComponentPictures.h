#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace tavo::testing {

// A component drawn into an image at a pixel scale, as its window would draw it; `paint` draws something else
// over the same image set-up in its place (e.g. a control's drawing without its cached pictures).
inline juce::Image pictureOf(juce::Component& component, float scale,
                             const std::function<void(juce::Graphics&)>& paint = {})
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(component.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(component.getHeight()) * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    if (paint)
        paint(g);
    else
        component.paintEntireComponent(g, true);
    return image;
}

// The largest difference of any channel of any pixel of two pictures; 256 when their sizes differ.
inline int largestPixelDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto q = b.getPixelAt(x, y);
            largest = std::max({ largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                 std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    return largestPixelDifference(a, b) == 0;
}

} // namespace tavo::testing
