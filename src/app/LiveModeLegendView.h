#pragma once

#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tavo {

// The row shown under the header in live mode: "LIVE MODE" and the five key hints in the current language,
// left-aligned, white title and pale-red hints on dark red.
// Thread: message thread only.
class LiveModeLegendView final : public juce::Component
{
public:
    LiveModeLegendView();

    void setLanguage(Language language);
    // The six texts in order: the title, then the key hints.
    const std::array<juce::String, 6>& texts() const { return shown; }
    int preferredHeight() const;

    void paint(juce::Graphics&) override;

private:
    std::array<juce::String, 6> shown;
    std::array<float, 6> widths {};
};

} // namespace tavo
