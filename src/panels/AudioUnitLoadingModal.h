#pragma once

#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>

namespace tavo {

// The loading overlay: a dimmer over the whole window with a small card in its centre that names what is
// loading and how far it has got (a spinning indicator and the title, a progress bar when the progress is
// known, and the status line). It takes every click while shown, so nothing under it can be operated.
// The owner hands it its parameters whenever the loading counters change; it keeps nothing else.
// Thread: message thread only.
class AudioUnitLoadingModal final : public juce::Component, private juce::Timer
{
public:
    struct Parameters
    {
        std::string message; // empty: the default title
        Language language = Language::english;
        int remainingLoadsCount = 0;
        int totalLoadsCount = 0;
        std::optional<double> progress; // 0…1
        juce::Colour accentColor;

        friend bool operator==(const Parameters&, const Parameters&) = default;
    };

    static constexpr int cardWidth = 320;

    AudioUnitLoadingModal();
    ~AudioUnitLoadingModal() override;

    void setParameters(Parameters parameters);
    const Parameters& parameters() const { return current; }

    // The card's title: the message, or the default text in the language.
    static juce::String titleText(const Parameters& parameters);
    // "Loading plug-ins" below two loads, else "done / total" (done never below 0).
    static juce::String statusText(const Parameters& parameters);
    // Where the card lies in the overlay.
    juce::Rectangle<float> cardBounds() const;

    void paint(juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    juce::Rectangle<float> spinnerBounds() const;
    float cardHeight() const;
    void prepareDrawing();

    Parameters current;
    // Made when the parameters or the size change, never while painting.
    juce::String title;
    juce::String status;
    juce::Image shadow;
    juce::Path cardPath;
    juce::Point<float> shadowOrigin;
};

} // namespace tavo
