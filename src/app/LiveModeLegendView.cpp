/*
 * Lays out one line of localized text whose widths are measured when the language changes, not on
 * each paint. setLanguage fills the texts and widths as pairs, and paint walks both by index.
 * Index 0 is the title in both methods and takes the heavier font.
 */
#include "app/LiveModeLegendView.h"

#include "controls/TavoLookAndFeel.h"
#include "visuals/LocalizedString.h"

#include <cmath>

namespace tavo {

namespace {
juce::Font titleFont() { return TavoLookAndFeel::font(12.0f, TavoLookAndFeel::Weight::black); }
juce::Font hintFont() { return TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::bold); }
constexpr float spacing = 14.0f;
constexpr float horizontalMargin = 12.0f;
constexpr int verticalMargin = 6;
} // namespace

LiveModeLegendView::LiveModeLegendView()
{
    setInterceptsMouseClicks(false, false);
    setLanguage(Language::english);
}

void LiveModeLegendView::setLanguage(Language language)
{
    constexpr std::array<TextKey, 6> keys { TextKey::liveModeTitle,         TextKey::livePanicCommand,
                                            TextKey::liveMuteChannelsCommand, TextKey::liveSoloChannelCommand,
                                            TextKey::liveMuteMasterCommand, TextKey::liveSongNavigationCommand };
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        shown[i] = localizedString(keys[i], language);
        // Measured with the font paint uses for the same index, and rounded up so that the text
        // fits its rectangle.
        widths[i] = std::ceil((i == 0 ? titleFont() : hintFont()).getStringWidthFloat(shown[i]));
    }
    repaint();
}

int LiveModeLegendView::preferredHeight() const
{
    // The taller font decides: a height of 14.2 would give 15 + 2 * 6 = 27.
    return static_cast<int>(std::ceil(std::max(titleFont().getHeight(), hintFont().getHeight()))) + 2 * verticalMargin;
}

void LiveModeLegendView::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::rgb(130, 20, 20));
    float x = horizontalMargin;
    const auto height = static_cast<float>(getHeight());
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        g.setFont(i == 0 ? titleFont() : hintFont());
        g.setColour(i == 0 ? juce::Colours::white : TavoLookAndFeel::rgb(255, 210, 190));
        g.drawText(shown[i], juce::Rectangle<float>(x, 0.0f, widths[i], height), juce::Justification::centredLeft,
                   false);
        // With a title 70 wide, the first hint starts at 12 + 70 + 14 = 96.
        x += widths[i] + spacing;
    }
}

} // namespace tavo
