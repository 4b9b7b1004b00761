#pragma once

#include "controls/TavoIconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

// A compact stepper: a title, a minus button, the value as text and a plus button. It only reports presses:
// limits and the new value text are the owner's (the work area's octave nudge is titled "Oct").
// Its width follows its texts: see preferredWidth().
// Thread: message thread only.
class CobaltNudgeControl final : public juce::Component
{
public:
    static constexpr int height = 25; // 17-point buttons with 4 points of padding

    CobaltNudgeControl(juce::String title, juce::String valueText, std::function<void()> onDecrement,
                       std::function<void()> onIncrement);

    void setTitle(const juce::String& text);
    void setValueText(const juce::String& text);
    const juce::String& valueText() const { return value; }

    int preferredWidth() const;

    juce::Button& minusButton() { return minus; }
    juce::Button& plusButton() { return plus; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    juce::Rectangle<float> valueBounds() const;

    juce::String title;
    juce::String value;
    TavoIconButton minus;
    TavoIconButton plus;
};

} // namespace tavo
