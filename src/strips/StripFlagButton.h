#pragma once

#include "controls/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// The MUTE and SOLO buttons of the strips: a bold caption centred on a small rounded face whose text and
// background colours say whether the flag is on. The flag lives in the channel: the owner sets `on`.
// Thread: message thread only.
class StripFlagButton final : public juce::Button
{
public:
    struct Colours
    {
        juce::Colour textOn, textOff, backgroundOn, backgroundOff;
    };

    static Colours muteColours();
    static Colours soloColours();

    StripFlagButton(const juce::String& name, Colours colours);

    void setCaption(const juce::String& text);
    const juce::String& captionText() const { return caption; }
    void setOn(bool isOn);
    bool isOn() const { return on; }

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    // What the face is drawn from (the colours are fixed); it is kept as a picture and drawn again when any changes.
    struct Look
    {
        bool on = false;
        bool highlighted = false;
        bool down = false;
        juce::String caption;
        friend bool operator==(const Look&, const Look&) = default;
    };

    void drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look) const;

    Colours colours;
    juce::String caption;
    bool on = false;
    CachedPicture<Look> picture;
};

} // namespace tavo
