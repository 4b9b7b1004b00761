#pragma once

#include "controls/CachedPicture.h"
#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace tavo {

// The channel strip's instrument button: it shows what sounds on the channel (loading, failed, the loaded
// source's name, or the "Plugin" placeholder) in the colours of that state, one line truncated at the tail on a
// rounded face. What a press does is the strip's.
// Thread: message thread only.
class InstrumentButton final : public juce::Button
{
public:
    // The face of one state: its text and colours.
    struct Face
    {
        juce::String text;
        juce::Colour fill;
        juce::Colour outline;
        juce::Colour textColour;
        friend bool operator==(const Face&, const Face&) = default;
    };

    // The face for a channel's status, checked in order: loading, failed, loaded (a source path that did not
    // fail), otherwise the placeholder.
    static Face faceFor(const std::string& status, bool isInstrumentLoaded, const std::string& pluginName,
                        Language language);

    InstrumentButton();

    void setFace(Face newFace);
    const Face& face() const { return current; }

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    // What the face is drawn from; it is kept as a picture and drawn again when any of it changes.
    struct Look
    {
        Face face;
        bool highlighted = false;
        bool down = false;
        bool enabled = true;
        friend bool operator==(const Look&, const Look&) = default;
    };

    static void drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look);

    Face current;
    CachedPicture<Look> picture;
};

} // namespace tavo
