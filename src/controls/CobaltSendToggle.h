#pragma once

#include "controls/Binding.h"
#include "controls/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

// A small labelled check button of the channel strip ("Sust", "Exp", "Rotor"): the caption above a check
// box, the cell framed in the accent colour while on. A click flips the bound value and calls onChanged
// once; a change made by the owner only redraws. The cell is 34 × 32 points.
// Thread: message thread only.
class CobaltSendToggle final : public juce::Button
{
public:
    static constexpr int width = 34;
    static constexpr int height = 32;

    CobaltSendToggle(juce::String label, Binding<bool> isOn, juce::Colour accent, std::function<void()> onChanged);

    void setAccent(juce::Colour colour);
    bool isOn() const { return value.get(); }

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;
    void clicked() override;

    // How many times the face was drawn rather than taken from its picture (for tests).
    int faceRedrawCount() const { return face.redrawCount(); }

private:
    struct Look
    {
        bool on = false;
        juce::Colour accent;
        bool operator==(const Look&) const = default;
    };

    void drawFace(juce::Graphics& g, juce::Rectangle<int> area, bool on) const;

    juce::String label;
    Binding<bool> value;
    juce::Colour accent;
    std::function<void()> onChanged;
    Subscription valueFollow;
    // The whole face depends only on the state and the accent, so it is kept as a picture.
    CachedPicture<Look> face;
};

} // namespace tavo
