/*
 * Shows a bound position as a vertical bar and turns the pointer's height into new positions.
 * paint() reads the binding each time and takes the text from ChannelFaderScale and the fill from
 * FaderDragLaw; dragTo() goes the other way and writes the binding. Painting, hit testing and
 * dragging all use barBounds(), so the area that reacts is the area that is drawn.
 */
#include "controls/CobaltSlider.h"

#include "controls/ChannelFaderScale.h"
#include "controls/FaderDragLaw.h"
#include "controls/TavoLookAndFeel.h"

namespace tavo {

namespace {

// Bar, gap and label add up to the header's contentHeight, 100 + 4 + 10 = 114; change them
// together.
constexpr float barWidth = 22.0f;
constexpr float barHeight = 100.0f;
constexpr float spacing = 4.0f;
constexpr float labelHeight = 10.0f;

} // namespace

CobaltSlider::CobaltSlider(Binding<float> boundValue, juce::Colour colour)
    : value(std::move(boundValue)), fillColour(colour)
{
    valueFollow = value.follow([this] { repaint(); });
    setSize(contentWidth, contentHeight);
}

void CobaltSlider::setFillColour(juce::Colour colour)
{
    if (fillColour != colour)
    {
        fillColour = colour;
        repaint();
    }
}

juce::Rectangle<float> CobaltSlider::contentBounds() const
{
    return juce::Rectangle<float>(static_cast<float>(contentWidth), static_cast<float>(contentHeight))
        .withCentre(getLocalBounds().toFloat().getCentre());
}

juce::Rectangle<float> CobaltSlider::barBounds() const
{
    const auto content = contentBounds();
    return { content.getCentreX() - barWidth / 2.0f, content.getY(), barWidth, barHeight };
}

void CobaltSlider::paint(juce::Graphics& g)
{
    const auto bar = barBounds();
    const float position = value.get();
    const auto text = juce::String(ChannelFaderScale::label(position));

    g.setColour(TavoLookAndFeel::grey(28));
    g.fillRect(bar);

    const auto fill = static_cast<float>(FaderDragLaw::fillHeight(position, bar.getHeight()));
    g.setColour(fillColour);
    // withTop() moves the upper edge and keeps the lower one, so the bar fills from the bottom: a
    // fill of 25 in a bar from 0 to 100 covers 75 to 100.
    g.fillRect(bar.withTop(bar.getBottom() - fill));

    g.setColour(TavoLookAndFeel::grey(hovered ? 70 : 40));
    g.drawRect(bar, 1.0f);

    if (hovered)
    {
        const auto font = TavoLookAndFeel::font(7.0f, TavoLookAndFeel::Weight::bold);
        // The dark copy, one point lower, goes first and acts as a shadow, so the white text stays
        // readable over a bright fill.
        g.setColour(juce::Colours::black.withAlpha(0.8f));
        TavoLookAndFeel::drawFittedLine(g, text, font, bar.translated(0.0f, 1.0f), juce::Justification::centred, 0.65f);
        g.setColour(juce::Colours::white);
        TavoLookAndFeel::drawFittedLine(g, text, font, bar, juce::Justification::centred, 0.65f);
    }

    const auto content = contentBounds();
    const juce::Rectangle<float> label { content.getX(), bar.getBottom() + spacing, static_cast<float>(contentWidth), labelHeight };
    g.setColour(TavoLookAndFeel::grey(190));
    TavoLookAndFeel::drawFittedLine(g, text, TavoLookAndFeel::font(7.5f, TavoLookAndFeel::Weight::bold), label,
                                    juce::Justification::centred, 0.6f);
}

bool CobaltSlider::hitTest(int x, int y)
{
    // Only the bar takes the mouse, so hovering over or pressing the label below it does nothing.
    return barBounds().contains(static_cast<float>(x), static_cast<float>(y));
}

void CobaltSlider::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void CobaltSlider::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void CobaltSlider::mouseDown(const juce::MouseEvent& event)
{
    dragTo(event);
}

void CobaltSlider::mouseDrag(const juce::MouseEvent& event)
{
    dragTo(event);
}

void CobaltSlider::dragTo(const juce::MouseEvent& event)
{
    const auto bar = barBounds();
    // JUCE keeps sending drags after the pointer has left the bar, so the height passed here can
    // be below 0 or above 100. An empty result leaves the binding untouched. The redraw comes from
    // the subscription made in the constructor.
    if (const auto position = FaderDragLaw::positionAt(event.position.y - bar.getY(), bar.getHeight()))
        value.set(*position);
}

} // namespace tavo
