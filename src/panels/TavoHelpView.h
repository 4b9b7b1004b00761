#pragma once

#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavo {

// The help window's content: the title and the six sections of the user guide in one language, in a
// vertically scrolling area of 560 × 520 on grey 24. Headings take the accent colour; bodies wrap onto as
// many lines as they need. The texts are laid out when the width changes, never while painting.
// Thread: message thread only.
class TavoHelpView final : public juce::Component
{
public:
    static constexpr int width = 560;
    static constexpr int height = 520;

    // One laid-out text of the content (the title, a heading or a body), in content coordinates.
    struct Block
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        juce::Rectangle<float> bounds;
        juce::TextLayout layout;
    };

    TavoHelpView(Language language, juce::Colour accentColor);
    ~TavoHelpView() override;

    Language language() const { return viewLanguage; }
    juce::Colour accentColor() const { return accent; }
    const std::vector<Block>& blocks() const;
    juce::Viewport& scrollArea() { return viewport; }

    void resized() override;
    void paint(juce::Graphics&) override;

private:
    class Content;

    Language viewLanguage;
    juce::Colour accent;
    juce::Viewport viewport;
    std::unique_ptr<Content> content;
};

} // namespace tavo
