/*
 * Shows a channel's colour as a clickable bar, with a badge beside it in live mode. The bar holds
 * the only copy of the colour, and the badge is painted from it, so both always match.
 */
#include "strips/StripColourChip.h"

#include "controls/TavoLookAndFeel.h"

namespace tavo {

StripColourChip::StripColourChip()
{
    addAndMakeVisible(colourBar);
    // The callback is looked up at each click, so it can be set or replaced after construction.
    colourBar.onClick = [this] {
        if (onBarClicked)
            onBarClicked();
    };
    setSize(width, height);
}

void StripColourChip::setColour(juce::Colour colour)
{
    if (colourBar.colour != colour)
    {
        colourBar.colour = colour;
        repaint();
    }
}

void StripColourChip::setLive(bool live, const juce::String& badge)
{
    // Outside live mode the badge text counts as empty, so a changed badge alone causes no new
    // layout.
    const auto shown = live ? badge : juce::String();
    if (isLive == live && badgeText == shown)
        return;
    isLive = live;
    badgeText = shown;
    // Live mode blocks clicks on the bar.
    colourBar.setEnabled(! live);
    // The chip's own size is unchanged, so the layout has to be run by hand.
    resized();
    repaint();
}

void StripColourChip::resized()
{
    // A bar 97 wide in live mode (with or without a badge), 120 otherwise, 8 high; the whole frame is its hit area.
    const int barWidth = isLive ? 97 : width;
    // Beside a badge the bar starts at 23, after its 18 and a gap of 5.
    const int barX = showsBadge() ? 18 + 5 : (getWidth() - barWidth) / 2;
    colourBar.setBounds(barX, 0, barWidth, getHeight());
}

void StripColourChip::paint(juce::Graphics& g)
{
    if (! showsBadge())
        return;
    const auto badge = juce::Rectangle<float>(0.0f, 0.0f, 18.0f, 18.0f);
    g.setColour(colourBar.colour);
    g.fillRoundedRectangle(badge, 3.0f);
    g.setColour(juce::Colours::black);
    g.setFont(TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::black));
    g.drawText(badgeText, badge, juce::Justification::centred, false);
}

void StripColourChip::Bar::paintButton(juce::Graphics& g, bool, bool)
{
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre(static_cast<float>(getWidth()), 8.0f);
    g.setColour(colour);
    g.fillRoundedRectangle(area, 2.0f);
}

} // namespace tavo
