/*
 * Wraps a channel's strip component and connects its mouse events to JUCE drag and drop. A long
 * enough drag on the background records the channel id in the view model and starts a drag
 * carrying that id as text. Items the drag then passes over build a ChannelReorderDropDelegate,
 * which decides on moves and updates the ids the items share through the view model.
 */
#include "panels/ChannelStripItem.h"

#include "app/ContentViewModel.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"

namespace tavo {

namespace {

constexpr int dragThreshold = 5;

} // namespace

ChannelStripItem::ChannelStripItem(ContentViewModel& viewModel, std::shared_ptr<AudioChannel> channel,
                                   std::unique_ptr<juce::Component> stripComponent)
    : model(viewModel), strip(std::move(channel)), view(std::move(stripComponent))
{
    addAndMakeVisible(*view);
    // Presses on the strip's own background reach the item too: they start reorder drags.
    view->addMouseListener(this, false);
    // The item takes the size the strip arrived with; the row later places items by that width.
    setSize(view->getWidth(), view->getHeight());
    refresh();
}

ChannelStripItem::~ChannelStripItem()
{
    // The view still exists here and holds a plain pointer to this item as its listener.
    view->removeMouseListener(this);
}

bool ChannelStripItem::isDropTarget() const
{
    return model.dropTargetChannelId.get() == strip->id;
}

void ChannelStripItem::refresh()
{
    setAlpha(isDropTarget() ? 0.7f : 1.0f);
}

void ChannelStripItem::resized()
{
    view->setBounds(getLocalBounds());
}

void ChannelStripItem::mouseDrag(const juce::MouseEvent& e)
{
    // The dragging flag keeps one press from starting a second drag; movement under 5 pixels still
    // counts as a click.
    if (dragging || e.mods.isPopupMenu() || e.getDistanceFromDragStart() < dragThreshold)
        return;
    if (e.originalComponent != view.get() && e.originalComponent != this)
        return; // a drag on one of the strip's controls is the control's
    beginDrag();
}

void ChannelStripItem::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void ChannelStripItem::beginDrag()
{
    if (model.appState.isLiveModeEnabled.get())
        return; // strips keep their order in live mode
    dragging = true;
    // Set before the drag starts, because isInterested accepts a description only if it matches
    // this id.
    model.draggedChannelId = strip->id;
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        container->startDragging(juce::String(strip->id.toString()), this, juce::ScaledImage(), false);
}

// Built anew for each event, since entering a strip may already have changed the channel order.
// The move callback captures this item, so the delegate must not outlive it.
ChannelReorderDropDelegate ChannelStripItem::dropDelegate() const
{
    std::vector<Uuid> ids;
    for (const auto& channel : model.audioEngine.channels())
        ids.push_back(channel->id);
    return { strip->id,
             std::move(ids),
             model.appState.isLiveModeEnabled.get(),
             Binding<std::optional<Uuid>>::to(model.draggedChannelId),
             Binding<std::optional<Uuid>>::to(model.dropTargetChannelId),
             [this](const std::set<int>& source, int destination) { model.moveChannels(source, destination); } };
}

bool ChannelStripItem::isInterestedInDragSource(const SourceDetails& details)
{
    // The source is a weak reference that becomes null if the dragged item is deleted, as happens
    // when the row rebuilds during a drag.
    return details.sourceComponent != nullptr && dropDelegate().isInterested(details.description.toString().toStdString());
}

void ChannelStripItem::itemDragEnter(const SourceDetails&)
{
    dropDelegate().dropEntered();
}

void ChannelStripItem::itemDragExit(const SourceDetails&)
{
    dropDelegate().dropExited();
}

void ChannelStripItem::itemDropped(const SourceDetails&)
{
    dropDelegate().performDrop();
}

} // namespace tavo
