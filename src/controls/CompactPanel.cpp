/*
 * Derives the header, track and badge rectangles from a panel's outer bounds and paints the frame,
 * caption, groove and thumb in fixed colours. The layout functions and drawCaption apply the
 * padding themselves, so they take the outer bounds, whereas drawGroove and drawThumb take a
 * finished track or centre. No state is kept between calls.
 */
#include "controls/CompactPanel.h"

#include "controls/TavoLookAndFeel.h"

namespace tavo::CompactPanel {

juce::Rectangle<float> headerArea(juce::Rectangle<float> bounds)
{
    return bounds.reduced(padding).withHeight(headerHeight);
}

juce::Rectangle<float> trackArea(juce::Rectangle<float> bounds)
{
    const auto inner = bounds.reduced(padding);
    // For a panel at y = 0 the track starts at 6 + 18 + 4 = 28 and ends at 42, so 48 points of
    // height leave the same padding below it.
    return inner.withY(inner.getY() + headerHeight + spacing).withHeight(trackHeight);
}

juce::Rectangle<float> badgeSlot(juce::Rectangle<float> bounds, float width, float fromRight)
{
    const auto header = headerArea(bounds);
    return { header.getRight() - fromRight - width, header.getY(), width, headerHeight };
}

juce::Font captionFont()
{
    return TavoLookAndFeel::font(8.0f, TavoLookAndFeel::Weight::semibold);
}

void drawBackground(juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setColour(TavoLookAndFeel::grey(26));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(TavoLookAndFeel::grey(60));
    // Half a point of inset keeps the 1-point stroke, which is centred on its path, inside the
    // bounds.
    g.drawRoundedRectangle(bounds.reduced(0.5f), 4.0f, 1.0f);
}

void drawCaption(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& caption)
{
    g.setFont(captionFont());
    g.setColour(TavoLookAndFeel::grey(155));
    g.drawText(caption, headerArea(bounds), juce::Justification::centredLeft, false);
}

void drawGroove(juce::Graphics& g, juce::Rectangle<float> track)
{
    g.setColour(TavoLookAndFeel::grey(18));
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(TavoLookAndFeel::grey(58));
    g.drawRoundedRectangle(track.reduced(0.5f), 3.0f, 1.0f);
}

void drawThumb(juce::Graphics& g, juce::Point<float> centre)
{
    const auto circle = juce::Rectangle<float>(thumbDiameter, thumbDiameter).withCentre(centre);
    g.setColour(TavoLookAndFeel::grey(242));
    g.fillEllipse(circle);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(circle.reduced(0.4f), 0.8f);
}

} // namespace tavo::CompactPanel
