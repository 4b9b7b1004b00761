#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tavo {

class AudioChannel;
class ContentViewModel;

// How the strip row makes the strips it shows: a channel strip for a channel at its 1-based place in the row,
// the news that a reorder moved a strip to another place, and the master strip.
struct ChannelStripFactory
{
    std::function<std::unique_ptr<juce::Component>(const std::shared_ptr<AudioChannel>& channel, int liveIndex)>
        makeChannelStrip;
    std::function<void(juce::Component& strip, int liveIndex)> moveChannelStrip;
    std::function<std::unique_ptr<juce::Component>()> makeMasterStrip;
};

// Plain strips that show each channel's colour, name, place and status: what the row shows when the window gives
// it no strips of its own.
ChannelStripFactory placeholderStripFactory(ContentViewModel& model);

} // namespace tavo
