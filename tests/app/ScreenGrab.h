#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavo::testing {

// What the X server shows in an area of the screen: the real pixels of the windows there, OpenGL ones
// included. Black where nothing can be read.
juce::Image screenArea(juce::Rectangle<int> area);

} // namespace tavo::testing
