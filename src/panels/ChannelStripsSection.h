#pragma once

#include "model/Observable.h"
#include "panels/ChannelStripRow.h"
#include "panels/PanelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavo {

class ContentViewModel;

// The work area's strip column: the "CHANNEL STRIPS" title with the "+ Add Channel" button (disabled in live
// mode), and the strip row below. Given less height than the row needs, the row scrolls vertically (strips and
// master together) under the title line, which stays in place.
// Thread: message thread only.
class ChannelStripsSection final : public juce::Component
{
public:
    static constexpr int padding = 12;

    ChannelStripsSection(ContentViewModel& model, ChannelStripFactory factory);

    PanelButton& addChannelButton() { return addChannel; }
    ChannelStripRow& stripRow() { return row; }
    juce::Viewport& rowScrollArea() { return rowScroller; }
    juce::String title() const;
    int preferredHeight() const;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void refresh();
    int headerHeight() const;

    ContentViewModel& model;
    PanelButton addChannel;
    ChannelStripRow row;
    juce::Viewport rowScroller;
    std::vector<Subscription> follows;
};

} // namespace tavo
