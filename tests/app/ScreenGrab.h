#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavo::testing {

// What the X server shows in an area of the screen: the real pixels of the windows there, OpenGL ones
// included. Black where nothing can be read.
juce::Image screenArea(juce::Rectangle<int> area);

// The colours the X server shows at points of the screen (black where nothing can be read), read in one visit.
std::vector<juce::Colour> screenPixels(const std::vector<juce::Point<int>>& points);

} // namespace tavo::testing
