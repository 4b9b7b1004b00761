/*
 * Turns a channel's stored colour floats into a drawable colour, taking entries by checked index:
 * a list holding only 0.5 gives red 0.5, green and blue 0.
 */
#include "strips/ChannelDisplayColour.h"

#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"

namespace tavo {

juce::Colour displayColourOf(const std::vector<float>& components)
{
    const auto at = [&components](std::size_t i) { return i < components.size() ? components[i] : 0.0f; };
    return TavoLookAndFeel::fromFloats(at(0), at(1), at(2));
}

juce::Colour channelDisplayColour(const AudioChannel& channel)
{
    return displayColourOf(channel.color.get());
}

} // namespace tavo
