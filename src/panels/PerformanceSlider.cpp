/*
 * Draws a title above a track with a fill and a marker for one value. The positions come from
 * PerformanceIndicatorFill, measured from the track's left edge, and trackArea gives both the area
 * to paint and the part to refresh when the value changes.
 */
#include "panels/PerformanceSlider.h"

#include "controls/TavoLookAndFeel.h"
#include "panels/PanelStyle.h"
#include "panels/PerformanceIndicatorFill.h"

namespace tavo {

namespace {

constexpr float cornerRadius = 2.0f;

juce::Font titleFont()
{
    return TavoLookAndFeel::font(8.0f, TavoLookAndFeel::Weight::black);
}

} // namespace

PerformanceSlider::PerformanceSlider(juce::String titleText, bool isCentred)
    : title(std::move(titleText)), centred(isCentred)
{
    // Makes it a pure display: clicks pass through to what lies behind.
    setInterceptsMouseClicks(false, false);
}

void PerformanceSlider::setValue(double value)
{
    if (value != shown)
    {
        shown = value;
        repaint(trackArea().toNearestInt().expanded(1));
    }
}

int PerformanceSlider::preferredHeight()
{
    // Must cover everything paint draws: the title line at the top, the track at the bottom and
    // the gap between them.
    return PanelStyle::lineHeight(titleFont()) + titleSpacing + trackHeight;
}

juce::Rectangle<float> PerformanceSlider::trackArea() const
{
    return getLocalBounds().toFloat().removeFromBottom(static_cast<float>(trackHeight));
}

void PerformanceSlider::paint(juce::Graphics& g)
{
    g.setFont(titleFont());
    g.setColour(TavoLookAndFeel::grey(155));
    g.drawText(title, getLocalBounds().removeFromTop(PanelStyle::lineHeight(titleFont())), juce::Justification::centredLeft,
               false);

    const auto track = trackArea();
    g.setColour(TavoLookAndFeel::grey(18));
    g.fillRoundedRectangle(track, cornerRadius);

    const auto geometry = PerformanceIndicatorFill::slider(shown, centred, track.getWidth());
    const auto fillColour = centred ? TavoLookAndFeel::accent() : TavoLookAndFeel::secondary();
    g.setColour(fillColour.withAlpha(0.85f));
    g.fillRoundedRectangle(track.withX(track.getX() + geometry.fillX).withWidth(geometry.fillWidth), cornerRadius);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    // The width of 2 has to match the 2 that the geometry keeps free at the right end, or the
    // marker would leave the track at full value.
    g.fillRect(track.withX(track.getX() + geometry.markerX).withWidth(2.0f));
}

} // namespace tavo
