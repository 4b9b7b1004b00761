#pragma once

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A plain button whose face is one icon on an optional rounded background, as the compact controls and the
// strips draw their symbol buttons (minus, plus, chevrons, trash, …). Its colours, size and weight are the
// owner's; a disabled button draws its icon at half opacity.
// Thread: message thread only.
class TavoIconButton final : public juce::Button
{
public:
    struct Style
    {
        float points = 10.0f;
        TavoLookAndFeel::Weight weight = TavoLookAndFeel::Weight::bold;
        juce::Colour iconColour = juce::Colours::white;
        juce::Colour background = juce::Colours::transparentBlack;
        float cornerRadius = 3.0f;
    };

    TavoIconButton(const juce::String& name, TavoIcons::Icon icon, Style style);

    void setIcon(TavoIcons::Icon newIcon);
    void setStyle(Style newStyle);
    TavoIcons::Icon getIcon() const { return icon; }

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    TavoIcons::Icon icon;
    Style style;
};

} // namespace tavo
