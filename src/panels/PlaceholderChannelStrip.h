#pragma once

#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class AudioChannel;

// A plain strip: the channel's colour, its name, its place in the row and its status, following the channel.
// Thread: message thread only.
class PlaceholderChannelStrip final : public juce::Component
{
public:
    static constexpr int stripWidth = 148;
    static constexpr int stripHeight = 388;

    PlaceholderChannelStrip(std::shared_ptr<AudioChannel> channel, int liveIndex);

    const std::shared_ptr<AudioChannel>& channel() const { return strip; }
    int liveIndex() const { return position; }
    void setLiveIndex(int index);

    void paint(juce::Graphics&) override;

private:
    std::shared_ptr<AudioChannel> strip;
    int position;
    std::vector<Subscription> follows;
};

} // namespace tavo
