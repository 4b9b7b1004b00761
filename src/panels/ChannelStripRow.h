#pragma once

#include "model/Observable.h"
#include "model/Uuid.h"
#include "panels/ChannelStripFactory.h"
#include "panels/ChannelStripItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class ContentViewModel;

// The row of strips: every channel of the engine in strip order in a horizontal scroll area, a separator, and
// the master strip, always visible at the right. Where the row itself scrolls vertically (in a short window), a
// vertical wheel over the strips scrolls it and a sideways one (or Shift with the wheel) scrolls the strips. The channel strips are made anew (with fresh state of their own)
// whenever the main view's channelsViewVersion changes; a reorder only moves the existing strips and tells each
// its new place, so a drag in progress carries on. Strip drags stay inside the row, which is their drag
// container: when a drag ends, however it ends, both strip drag ids are cleared.
// Thread: message thread only.
class ChannelStripRow final : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr int minimumHeight = 400;
    static constexpr int spacing = 10;
    static constexpr int padding = 12;
    static constexpr int masterWidth = 150;

    ChannelStripRow(ContentViewModel& model, ChannelStripFactory factory);
    ~ChannelStripRow() override;

    // The strips' places in row order.
    const std::vector<std::unique_ptr<ChannelStripItem>>& items() const { return strips; }
    ChannelStripItem* itemFor(const Uuid& channelId) const;
    juce::Component& masterStrip() { return *master; }
    juce::Viewport& scrollArea();
    int preferredHeight() const;
    // How many times the channel strips were made anew (a reorder does not count).
    int rebuildCount() const { return rebuilds; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    class StripList;
    class StripScroller;

    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&) override;
    void rebuildStrips();
    void reorderStrips();
    void refreshDropTarget();
    void layOutStrips();
    int stripHeight() const;

    ContentViewModel& model;
    ChannelStripFactory factory;
    std::unique_ptr<StripList> list;
    std::unique_ptr<StripScroller> scroller;
    std::vector<std::unique_ptr<ChannelStripItem>> strips;
    std::unique_ptr<juce::Component> master;
    juce::Rectangle<int> separator;
    int rebuilds = 0;
    std::vector<Subscription> follows;
};

} // namespace tavo
