/*
 * Gives the panels one source for texts, colours, title drawing and text measuring, so that layout
 * and painting work from the same numbers.
 */
#include "panels/PanelStyle.h"

#include "model/LocalizedText.h"

#include <cmath>
#include <string_view>

namespace tavo::PanelStyle {

juce::String text(TextKey key, Language language)
{
    const std::string_view t = localizedText(key, language);
    // The length is passed along because a string_view need not end in a null character.
    return juce::String::fromUTF8(t.data(), static_cast<int>(t.size()));
}

juce::Colour standardGrey()
{
    return TavoLookAndFeel::rgb(142, 142, 147);
}

juce::Colour standardYellow()
{
    return TavoLookAndFeel::rgb(255, 214, 10);
}

juce::Colour standardGreen()
{
    return TavoLookAndFeel::rgb(48, 209, 88);
}

juce::Colour standardRed()
{
    return TavoLookAndFeel::rgb(255, 69, 58);
}

juce::Font titleFont(float points)
{
    return TavoLookAndFeel::font(points, TavoLookAndFeel::Weight::bold);
}

void drawTitle(juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area, float points)
{
    g.setFont(titleFont(points));
    g.setColour(TavoLookAndFeel::accent());
    // The last argument shortens a title that is too long with an ellipsis.
    g.drawText(title, area, juce::Justification::centredLeft, true);
}

int lineHeight(const juce::Font& font)
{
    return static_cast<int>(std::ceil(font.getHeight()));
}

int textWidth(const juce::Font& font, const juce::String& text)
{
    // Rounding up keeps a label whole in a rectangle of this width: 30.2 becomes 31, where a plain
    // cast would give 30.
    return static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
}

void drawDivider(juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour(TavoLookAndFeel::grey(40));
    g.fillRect(area);
}

} // namespace tavo::PanelStyle
