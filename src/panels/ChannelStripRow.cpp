/*
 * Keeps one ChannelStripItem per engine channel inside a horizontal viewport, with the master
 * strip beside it. Three view model values drive it: one rebuilds the items, one puts the existing
 * items in the engine's order, and one refreshes their opacity. Both list changes end in
 * layOutStrips, which positions the items and sizes the scrolled content. The items are owned by
 * strips, while list merely displays them as children.
 */
#include "panels/ChannelStripRow.h"

#include "app/ContentViewModel.h"
#include "engine/AudioEngine.h"
#include "panels/PanelStyle.h"

#include <algorithm>
#include <map>

namespace tavo {

// The content of the scroll area: the strips side by side.
class ChannelStripRow::StripList final : public juce::Component
{
};

// The strips' horizontal scroll area. A plain wheel turn scrolls it sideways, unless the row is in a scroll area
// that can scroll down: then the turn goes there, and only a sideways wheel or Shift scrolls the strips.
class ChannelStripRow::StripScroller final : public juce::Viewport
{
public:
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override
    {
        const bool sideways = wheel.deltaX != 0.0f || event.mods.isShiftDown();
        auto* outer = getParentComponent() != nullptr
                                ? getParentComponent()->findParentComponentOfClass<juce::Viewport>()
                                : nullptr;
        // A visible vertical bar is taken to mean that the outer area can scroll. Calling the
        // Component version passes over this viewport's own handling, which would use the turn to
        // move the strips.
        if (! sideways && outer != nullptr && outer->getVerticalScrollBar().isVisible())
            juce::Component::mouseWheelMove(event, wheel); // on to the parents
        else
            juce::Viewport::mouseWheelMove(event, wheel);
    }
};

namespace {

constexpr int separatorHeight = 380;
constexpr int separatorTop = 10;
constexpr int separatorTrailing = 2;

} // namespace

ChannelStripRow::ChannelStripRow(ContentViewModel& viewModel, ChannelStripFactory stripFactory)
    : model(viewModel), factory(std::move(stripFactory)), list(std::make_unique<StripList>()),
      scroller(std::make_unique<StripScroller>())
{
    // The false keeps ownership with the list member; the viewport must not delete it as well.
    scroller->setViewedComponent(list.get(), false);
    scroller->setScrollBarsShown(false, true);
    scroller->setScrollBarThickness(8);
    addAndMakeVisible(*scroller);
    // Made before the first layout, because stripHeight and resized read the master's size.
    master = factory.makeMasterStrip();
    addAndMakeVisible(*master);

    follows.push_back(model.channelsViewVersion.subscribe([this](const auto&) { rebuildStrips(); }));
    follows.push_back(model.channelsOrderVersion.subscribe([this](const auto&) { reorderStrips(); }));
    follows.push_back(model.dropTargetChannelId.subscribe([this](const auto&) { refreshDropTarget(); }));
    rebuildStrips();
    // The height depends on the strips, so they are built first; the width is just a starting
    // value.
    setSize(1000, preferredHeight());
}

ChannelStripRow::~ChannelStripRow()
{
    strips.clear(); // before the list that shows them
}

juce::Viewport& ChannelStripRow::scrollArea()
{
    return *scroller;
}

ChannelStripItem* ChannelStripRow::itemFor(const Uuid& channelId) const
{
    for (const auto& item : strips)
        if (item->channel()->id == channelId)
            return item.get();
    return nullptr;
}

void ChannelStripRow::rebuildStrips()
{
    // Deleting a JUCE component also takes it out of its parent, so list needs no separate
    // clearing.
    strips.clear();
    const auto& channels = model.audioEngine.channels();
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        // Places count from 1: the channel at index 0 is given place 1.
        auto view = factory.makeChannelStrip(channels[i], static_cast<int>(i) + 1);
        strips.push_back(std::make_unique<ChannelStripItem>(model, channels[i], std::move(view)));
        list->addAndMakeVisible(*strips.back());
    }
    ++rebuilds;
    layOutStrips();
}

void ChannelStripRow::reorderStrips()
{
    const auto& channels = model.audioEngine.channels();
    std::map<Uuid, std::unique_ptr<ChannelStripItem>> byId;
    // Ownership moves into the map, leaving null pointers in strips until it is refilled below.
    for (auto& item : strips)
        byId[item->channel()->id] = std::move(item);
    std::vector<std::unique_ptr<ChannelStripItem>> ordered;
    for (const auto& channel : channels)
    {
        auto found = byId.find(channel->id);
        // A channel without a strip ends the matching early, which leaves ordered shorter than
        // channels and leads to the rebuild.
        if (found == byId.end())
            break;
        ordered.push_back(std::move(found->second));
        byId.erase(found);
    }
    // Both tests are needed. Strips A, B against channels A, D stop at one match of two; strips A,
    // B, C against channels A, B match in number but leave C in the map. Strips A, B, C against
    // channels C, A, B pass both and are merely reordered.
    if (ordered.size() != channels.size() || ! byId.empty())
    {
        // Not the same strips in another order: show the engine's list as it is.
        strips.clear();
        rebuildStrips();
        return;
    }
    // Only the owning pointers change places; the components stay children of list, so the source
    // of a running drag survives.
    strips = std::move(ordered);
    // All strips are told their place, including those that did not move. A factory without
    // moveChannelStrip is allowed, and the check avoids calling an empty function, which would
    // throw.
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (factory.moveChannelStrip)
            factory.moveChannelStrip(strips[i]->stripView(), static_cast<int>(i) + 1);
    layOutStrips();
}

void ChannelStripRow::refreshDropTarget()
{
    // Refreshing all items restores the previous target's opacity as well as dimming the new one.
    for (auto& item : strips)
        item->refresh();
}

void ChannelStripRow::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    // performDrop runs only when a strip accepts the drop; this also covers a drag released
    // elsewhere.
    model.endChannelDrag();
}

int ChannelStripRow::stripHeight() const
{
    int height = 0;
    for (const auto& item : strips)
        height = std::max(height, item->getHeight());
    return std::max(height, master->getHeight());
}

int ChannelStripRow::preferredHeight() const
{
    // A tallest strip of 360 needs 372 and gets the minimum of 400; one of 420 gets 432.
    return std::max(minimumHeight, stripHeight() + padding);
}

void ChannelStripRow::layOutStrips()
{
    int x = padding;
    for (auto& item : strips)
    {
        item->setTopLeftPosition(x, 0);
        x += item->getWidth() + spacing;
    }
    // After the loop x includes a gap behind the last strip, which is exchanged for the edge
    // padding. Two strips 100 wide leave x at 232 and give 232 - 10 + 12 = 234.
    const int width = strips.empty() ? 2 * padding : x - spacing + padding;
    list->setSize(width, stripHeight() + padding);
    list->repaint();
}

void ChannelStripRow::paint(juce::Graphics& g)
{
    PanelStyle::drawDivider(g, separator);
}

void ChannelStripRow::resized()
{
    auto area = getLocalBounds();
    // Space is cut from the right, so the order of the cuts sets the layout. At a width of 1000
    // the master's frame covers 838 to 988, the separator is at 825 and the scroller gets the
    // first 815 pixels.
    const auto masterFrame = area.removeFromRight(masterWidth + padding).withTrimmedRight(padding).withTrimmedTop(padding);
    // The master keeps its own size and is centred in the frame, whatever width the factory gave
    // it.
    master->setTopLeftPosition(masterFrame.getX() + (masterFrame.getWidth() - master->getWidth()) / 2, masterFrame.getY());
    area.removeFromRight(spacing);
    separator = area.removeFromRight(1 + separatorTrailing).removeFromLeft(1).withTrimmedTop(separatorTop)
                    .withHeight(separatorHeight);
    area.removeFromRight(spacing);
    scroller->setBounds(area);
    layOutStrips();
}

} // namespace tavo
