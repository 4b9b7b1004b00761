#pragma once

#include "controls/Binding.h"
#include "controls/CachedPicture.h"
#include "controls/KnobLaw.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>

namespace tavo {

// The rotary knob the gain and reverb knobs share: a caption, a dial turned by dragging (right or up
// raises, 160 points cover the range) and reset by a double click, and the value as text. The value is
// normalised 0…1 and owned by the caller; the knob writes it only when a proposal changes it by more than
// 0.0001, and then calls onChanged once. The content is 48 × 66 points, centred in the component.
// Thread: message thread only.
class CobaltKnob : public juce::Component
{
public:
    static constexpr int contentWidth = 48;
    static constexpr int contentHeight = 66;

    void setArcColour(juce::Colour colour);
    bool isHovered() const { return hovered; }
    std::optional<float> dragStartValue() const { return dragStart; }

    // The 42 × 42 dial in the component's coordinates.
    juce::Rectangle<float> dialBounds() const;

    // The shared value writer: clamps, writes when it changes by more than 0.0001, then calls onChanged.
    void propose(float value);

    void paint(juce::Graphics&) override;
    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

protected:
    struct Kind
    {
        const char* caption;
        float resetValue;
        std::string (*label)(float value);
        // The value arcs to draw over the track, each with its own colour choice.
        void (*arcs)(float value, KnobLaw::Arc& first, KnobLaw::Arc& second);
    };

    CobaltKnob(Kind kind, Binding<float> value, juce::Colour arcColour, std::function<void()> onChanged);

private:
    void dragStep(juce::Point<float> translation);
    void drawDial(juce::Graphics& g, juce::Rectangle<float> dial, float value) const;
    void drawArc(juce::Graphics& g, juce::Point<float> centre, const KnobLaw::Arc& arc) const;
    void drawStaticParts(juce::Graphics& g, juce::Rectangle<float> dial) const;

    const Kind kind;
    Binding<float> value;
    juce::Colour arcColour;
    std::function<void()> onChanged;
    bool hovered = false;
    std::optional<float> dragStart;
    // The caption, the body's shadow, the body, its outline and the track: the same for every value, so they are
    // drawn once per size, pixel scale and hover state.
    CachedPicture<bool> staticParts;
    Subscription valueFollow;
};

} // namespace tavo
