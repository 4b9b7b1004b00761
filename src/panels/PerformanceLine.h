#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A read-only performance indicator drawn as a bar: a title 76 points wide, then an 8-point bar filled in the
// active colour while lit (at least 12 % of its width), with only its background and outline while unlit.
// Thread: message thread only.
class PerformanceLine final : public juce::Component
{
public:
    static constexpr int barHeight = 8;
    static constexpr int titleWidth = 76;
    static constexpr int spacing = 8;

    PerformanceLine(juce::String title, juce::Colour activeColour, juce::Colour baseColour);

    void setValue(double value, bool isActive);
    double value() const { return shown; }
    bool isActive() const { return active; }
    juce::Rectangle<float> barArea() const;
    static int preferredHeight();

    void paint(juce::Graphics&) override;

private:
    const juce::String title;
    const juce::Colour activeColour;
    const juce::Colour baseColour;
    double shown = 0.0;
    bool active = false;
};

} // namespace tavo
