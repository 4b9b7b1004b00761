#pragma once

#include "model/Observable.h"
#include "panels/ChannelReorderDropDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class AudioChannel;
class ContentViewModel;

// One place of the strip row: the channel's strip, which it holds, made draggable and a drop destination for
// reordering. A drag starts on the strip's own background (not on its controls) and never in live mode; entering
// another strip's place moves the dragged strip there (ChannelReorderDropDelegate), the row moving the existing
// strips. The strip a drag last entered is drawn at 70 % opacity.
// Thread: message thread only.
class ChannelStripItem final : public juce::Component, public juce::DragAndDropTarget
{
public:
    ChannelStripItem(ContentViewModel& model, std::shared_ptr<AudioChannel> channel,
                     std::unique_ptr<juce::Component> strip);
    ~ChannelStripItem() override;

    const std::shared_ptr<AudioChannel>& channel() const { return strip; }
    juce::Component& stripView() { return *view; }
    bool isDropTarget() const;
    // Follows the drop target (opacity).
    void refresh();
    // Starts a reorder drag of this strip, as a drag on its background does; nothing in live mode.
    void beginDrag();

    void resized() override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

private:
    ChannelReorderDropDelegate dropDelegate() const;

    ContentViewModel& model;
    const std::shared_ptr<AudioChannel> strip;
    std::unique_ptr<juce::Component> view;
    bool dragging = false;
};

} // namespace tavo
