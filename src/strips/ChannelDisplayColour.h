#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavo {

class AudioChannel;

// A channel's colour for drawing: its red, green and blue floats as an opaque sRGB colour, shown as stored. A
// component that is missing (a list shorter than three) reads as 0, and one outside 0…1 (or not a number) is
// brought into it, so no stored list can break a drawing.
// Thread: message thread (it reads the channel).
juce::Colour channelDisplayColour(const AudioChannel& channel);
juce::Colour displayColourOf(const std::vector<float>& components);

} // namespace tavo
