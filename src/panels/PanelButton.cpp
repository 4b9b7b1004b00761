/*
 * Sizes a text button from its style and paints it. The constructor and setFixedSize set the
 * bounds; setText only changes the label, so a longer text keeps the old bounds until the button
 * is laid out again from preferredSize.
 */
#include "panels/PanelButton.h"

#include "panels/PanelStyle.h"

namespace tavo {

PanelButton::PanelButton(const juce::String& text, Style buttonStyle) : juce::Button(text), style(buttonStyle)
{
    setButtonText(text);
    const auto size = preferredSize();
    setSize(size.getWidth(), size.getHeight());
}

juce::Font PanelButton::font() const
{
    return TavoLookAndFeel::font(style.points, style.weight);
}

juce::Rectangle<int> PanelButton::preferredSize() const
{
    // Both sides must be above zero for the fixed size to count; otherwise the text is measured.
    // The default padding then adds 20 to the width and 8 to the height.
    if (fixedWidth > 0 && fixedHeight > 0)
        return { fixedWidth, fixedHeight };
    return { PanelStyle::textWidth(font(), getButtonText()) + 2 * style.horizontalPadding,
             PanelStyle::lineHeight(font()) + 2 * style.verticalPadding };
}

void PanelButton::setFixedSize(int width, int height)
{
    fixedWidth = width;
    fixedHeight = height;
    setSize(width, height);
}

void PanelButton::setText(const juce::String& text)
{
    if (text != getButtonText())
    {
        setButtonText(text);
        repaint();
    }
}

void PanelButton::setBackground(juce::Colour colour)
{
    style.background = colour;
    repaint();
}

void PanelButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    auto background = style.background;
    // Pressed is tested first, so it wins over highlighted. Only the background brightens, while
    // the disabled alpha dims background and text alike.
    if (down)
        background = background.brighter(0.25f);
    else if (highlighted)
        background = background.brighter(0.1f);
    g.setColour(background.withMultipliedAlpha(alpha));
    g.fillRoundedRectangle(bounds, style.cornerRadius);
    g.setFont(font());
    g.setColour(style.textColour.withMultipliedAlpha(alpha));
    g.drawText(getButtonText(), bounds, juce::Justification::centred, false);
}

} // namespace tavo
