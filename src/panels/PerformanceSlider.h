#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A read-only performance indicator drawn as a track: a title, then a 12-point track with a fill and a white
// 2-point marker at the value (0…1). A centred fill spans from the middle to the value (pitch bend); otherwise it
// grows from the leading edge (modulation).
// Thread: message thread only.
class PerformanceSlider final : public juce::Component
{
public:
    static constexpr int trackHeight = 12;
    static constexpr int titleSpacing = 3;

    PerformanceSlider(juce::String title, bool centred);

    void setValue(double value);
    double value() const { return shown; }
    bool isCentred() const { return centred; }
    // The track's area inside the component.
    juce::Rectangle<float> trackArea() const;
    static int preferredHeight();

    void paint(juce::Graphics&) override;

private:
    const juce::String title;
    const bool centred;
    double shown = 0.0;
};

} // namespace tavo
