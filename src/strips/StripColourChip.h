#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

// The top row of a strip, 120 × 18: the colour bar, a button that opens the colour panel, and in live mode the
// number badge of the digit key that mutes the strip (then the bar narrows to 97). Both in the strip's colour.
// Thread: message thread only.
class StripColourChip final : public juce::Component
{
public:
    static constexpr int width = 120;
    static constexpr int height = 18;

    StripColourChip();

    std::function<void()> onBarClicked;

    void setColour(juce::Colour colour);
    // The badge text, shown only in live mode; empty for no badge.
    void setLive(bool live, const juce::String& badge);

    juce::Button& bar() { return colourBar; }
    bool showsBadge() const { return ! badgeText.isEmpty(); }
    const juce::String& badge() const { return badgeText; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    class Bar final : public juce::Button
    {
    public:
        Bar() : juce::Button("colour") {}
        void paintButton(juce::Graphics&, bool highlighted, bool down) override;
        juce::Colour colour;
    };

    Bar colourBar;
    juce::String badgeText;
    bool isLive = false;
};

} // namespace tavo
