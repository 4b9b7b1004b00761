#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavo {

// A popover of a strip (the instrument picker, the effect rack): a call-out box pointing at the button that
// opened it, closed by a click outside. The strip owns this handle; when the strip goes, the popover closes with
// it, so a popover never outlives the strip whose actions it calls. On the desktop when its anchor's window is
// (closed too by Escape, by the anchor moving or hiding, when another application comes to the front, and by the
// main window as another window of Tavo's takes the keyboard),
// otherwise inside the anchor's top-level component (a window under test), where it stays until closed or clicked
// outside.
// Thread: message thread only.
class StripPopover
{
public:
    StripPopover() = default;
    ~StripPopover() { close(); }
    StripPopover(const StripPopover&) = delete;
    StripPopover& operator=(const StripPopover&) = delete;

    // Shows the content pointing at the anchor's bounds, closing one already open.
    void open(juce::Component& anchor, std::unique_ptr<juce::Component> content);
    // Hides it at once; the box is deleted by the message loop.
    void close();
    bool isOpen() const { return box != nullptr && box->isVisible(); }
    juce::Component* content() const { return isOpen() ? shown.getComponent() : nullptr; }

private:
    juce::Component::SafePointer<juce::CallOutBox> box;
    juce::Component::SafePointer<juce::Component> shown;
};

} // namespace tavo
