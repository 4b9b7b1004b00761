#pragma once

#include "panels/ChannelStripsSection.h"
#include "panels/KeyboardPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

class ContentViewModel;

// The right-hand column of the main window: the keyboard controller panel at the top, the channel strips at the
// bottom, and the space left over between them. On a short window the space between gives way first, then the
// keyboard panel (its keys get shorter, down to their least), and then the strip row scrolls vertically, so that
// every control of every strip and of the master can still be reached. It keeps no state of its own: it draws
// the application state, the main view's fields and the engine's strips, and acts through the main view's
// operations.
// Thread: message thread only.
class WorkArea final : public juce::Component
{
public:
    static constexpr int panelMargin = 12;

    // The strips come from the factory (placeholder strips when the window gives none).
    WorkArea(ContentViewModel& model, ChannelStripFactory factory);
    explicit WorkArea(ContentViewModel& model);

    KeyboardPanel& keyboardPanel() { return keyboard; }
    ChannelStripsSection& stripsSection() { return strips; }
    ChannelStripRow& stripRow() { return strips.stripRow(); }
    // The heights of the column's parts in a given height: the keyboard panel (without its margins), the space
    // between and the strip column. Pure.
    struct Heights
    {
        int keyboard, space, strips;
        friend bool operator==(const Heights&, const Heights&) = default;
    };
    static Heights heightsFor(int available, int keyboardPreferred, int keyboardMinimum, int stripsPreferred);

    // The height that shows everything at its full size, with no space between.
    int preferredHeight() const;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    KeyboardPanel keyboard;
    ChannelStripsSection strips;
    juce::Rectangle<int> divider;
};

} // namespace tavo
