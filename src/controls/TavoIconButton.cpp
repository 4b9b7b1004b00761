/*
 * Paints a button as one icon over an optional rounded background and repaints when either is
 * replaced.
 */
#include "controls/TavoIconButton.h"

namespace tavo {

TavoIconButton::TavoIconButton(const juce::String& name, TavoIcons::Icon icon, Style style)
    : juce::Button(name), icon(icon), style(style)
{
}

void TavoIconButton::setIcon(TavoIcons::Icon newIcon)
{
    if (icon != newIcon)
    {
        icon = newIcon;
        repaint();
    }
}

void TavoIconButton::setStyle(Style newStyle)
{
    // Style has no equality operator, so this repaints on every call, unlike setIcon().
    style = newStyle;
    repaint();
}

void TavoIconButton::paintButton(juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    if (! style.background.isTransparent())
    {
        g.setColour(style.background);
        g.fillRoundedRectangle(bounds, style.cornerRadius);
    }
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    // The factor multiplies the colour's own alpha: 0.8 becomes 0.4 when disabled.
    TavoIcons::draw(g, icon, bounds, style.points, style.iconColour.withMultipliedAlpha(alpha), style.weight);
}

} // namespace tavo
