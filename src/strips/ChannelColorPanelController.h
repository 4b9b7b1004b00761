#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace tavo {

// The target of the shared colour panel for one strip: what to do with a colour picked in the panel. Each strip
// holds one for as long as it lives; the panel refers to it only weakly, so a pick after the strip has gone
// reaches nothing.
// Thread: message thread only.
class ChannelColorPanelController
{
public:
    // Absent after construction; set when the strip points the panel at itself.
    std::function<void(juce::Colour)> onColorChanged;

    // The panel's action: passes its current colour on, when an action is set.
    void colorChanged(juce::Colour colour)
    {
        if (onColorChanged)
            onColorChanged(colour);
    }
};

} // namespace tavo
