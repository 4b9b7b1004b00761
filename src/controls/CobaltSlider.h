#pragma once

#include "controls/Binding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// The vertical volume fader of the channel and master strips: a narrow bar filled from the bottom in the
// owner's colour, the fader law's label under it and, while the pointer is over the bar, across it. A press
// anywhere in the bar sets the position absolutely (top 1, bottom 0); every drag event writes the binding,
// also with an unchanged value. It has no callback of its own: the binding's setter is its only effect.
// The content is 42 × 114 points, centred in the component.
// Thread: message thread only.
class CobaltSlider final : public juce::Component
{
public:
    static constexpr int contentWidth = 42;
    static constexpr int contentHeight = 114;

    CobaltSlider(Binding<float> value, juce::Colour fillColour);

    void setFillColour(juce::Colour colour);
    bool isHovered() const { return hovered; }

    // The bar in the component's coordinates (22 × 100).
    juce::Rectangle<float> barBounds() const;

    void paint(juce::Graphics&) override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;

private:
    void dragTo(const juce::MouseEvent&);
    juce::Rectangle<float> contentBounds() const;

    Binding<float> value;
    juce::Colour fillColour;
    bool hovered = false;
    Subscription valueFollow;
};

} // namespace tavo
