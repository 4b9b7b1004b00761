/*
 * Draws a title and a bar whose fill depends on a value and a separate lit flag, both supplied
 * through setValue. barArea is the shared geometry: paint draws into it and setValue repaints only
 * that part, since the title never changes.
 */
#include "panels/PerformanceLine.h"

#include "controls/TavoLookAndFeel.h"
#include "panels/PanelStyle.h"
#include "panels/PerformanceIndicatorFill.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr float cornerRadius = 2.0f;

juce::Font titleFont()
{
    return TavoLookAndFeel::font(8.0f, TavoLookAndFeel::Weight::black);
}

} // namespace

PerformanceLine::PerformanceLine(juce::String titleText, juce::Colour active, juce::Colour base)
    : title(std::move(titleText)), activeColour(active), baseColour(base)
{
    // Lets clicks on the indicator pass through to whatever lies behind it.
    setInterceptsMouseClicks(false, false);
}

void PerformanceLine::setValue(double value, bool isActive)
{
    if (value != shown || isActive != active)
    {
        shown = value;
        active = isActive;
        // The extra pixel on each side covers edges lost when the float rectangle is rounded to
        // whole pixels.
        repaint(barArea().toNearestInt().expanded(1));
    }
}

int PerformanceLine::preferredHeight()
{
    return std::max(PanelStyle::lineHeight(titleFont()), barHeight);
}

juce::Rectangle<float> PerformanceLine::barArea() const
{
    const auto bounds = getLocalBounds().toFloat().withTrimmedLeft(static_cast<float>(titleWidth + spacing));
    return bounds.withSizeKeepingCentre(bounds.getWidth(), static_cast<float>(barHeight));
}

void PerformanceLine::paint(juce::Graphics& g)
{
    g.setFont(titleFont());
    g.setColour(TavoLookAndFeel::grey(155));
    g.drawText(title, getLocalBounds().removeFromLeft(titleWidth), juce::Justification::centredLeft, false);

    const auto bar = barArea();
    g.setColour(baseColour);
    g.fillRoundedRectangle(bar, cornerRadius);
    // A lit bar 200 wide with the value 0.05 is filled for 24, not 10, because the 12 % minimum
    // applies; an unlit one gives 0 and skips the fill.
    const float fill = PerformanceIndicatorFill::lineFillWidth(shown, active, bar.getWidth());
    if (fill > 0.0f)
    {
        g.setColour(activeColour.withAlpha(0.95f));
        g.fillRoundedRectangle(bar.withWidth(fill), cornerRadius);
    }
    g.setColour(TavoLookAndFeel::grey(55));
    g.drawRoundedRectangle(bar.reduced(0.5f), cornerRadius, 1.0f);
}

} // namespace tavo
