#pragma once

#include "controls/TavoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A plain button drawn only by its label: one line of text on a rounded background, with padding around the
// text. The sidebar's "+", TAP and the strip row's "+ Add Channel" are such buttons. A disabled button draws at
// half opacity; a pressed one a little brighter.
// Thread: message thread only.
class PanelButton final : public juce::Button
{
public:
    struct Style
    {
        float points = 10.0f;
        TavoLookAndFeel::Weight weight = TavoLookAndFeel::Weight::bold;
        juce::Colour textColour = juce::Colours::white;
        juce::Colour background = TavoLookAndFeel::grey(45);
        float cornerRadius = 3.0f;
        int horizontalPadding = 10;
        int verticalPadding = 4;
    };

    PanelButton(const juce::String& text, Style style);

    // Its text plus padding; a fixed size when one is given.
    juce::Rectangle<int> preferredSize() const;
    void setFixedSize(int width, int height);
    void setText(const juce::String& text);
    void setBackground(juce::Colour colour);

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Font font() const;

    Style style;
    int fixedWidth = 0, fixedHeight = 0;
};

} // namespace tavo
