/*
 * Draws a round knob and turns mouse gestures into writes through a binding, which is where the
 * value lives. A press, drag or double click ends in propose(), which writes the value and then
 * tells the owner; the binding's change notice brings the repaint, and paint() reads the value
 * afresh. Parts that depend only on size and hover come from a cached picture, with the value's
 * arcs, pointer and text drawn over it.
 */
#include "controls/CobaltKnob.h"

#include "controls/TavoLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

// Stacked from the top: caption 9, gap 3, dial 42, gap 3, value text 9, together 66 points.
constexpr float dialSide = 42.0f;
constexpr float captionHeight = 9.0f;
constexpr float spacing = 3.0f;
constexpr float valueTextWidth = 46.0f;
constexpr float valueTextHeight = 9.0f;
// With half the stroke width added, the arc reaches 18.25 points from the centre, inside the
// dial's radius of 21.
constexpr float arcRadius = 17.0f;
constexpr float arcWidth = 2.5f;

float radians(double degrees)
{
    return static_cast<float>(degrees * juce::MathConstants<double>::pi / 180.0);
}

juce::Colour cutArcColour()
{
    return TavoLookAndFeel::rgb(100, 178, 205);
}

} // namespace

CobaltKnob::CobaltKnob(Kind knobKind, Binding<float> boundValue, juce::Colour colour, std::function<void()> changed)
    : kind(knobKind), value(std::move(boundValue)), arcColour(colour), onChanged(std::move(changed))
{
    // Also brings the repaint after the knob's own writes, since propose() requests none.
    valueFollow = value.follow([this] { repaint(); });
    setSize(contentWidth, contentHeight);
}

void CobaltKnob::setArcColour(juce::Colour colour)
{
    if (arcColour != colour)
    {
        arcColour = colour;
        repaint();
    }
}

juce::Rectangle<float> CobaltKnob::dialBounds() const
{
    // The content keeps its size and stays centred whatever the component's bounds; painting and
    // hit testing both rely on this one rectangle.
    const auto content = juce::Rectangle<float>(static_cast<float>(contentWidth), static_cast<float>(contentHeight))
                             .withCentre(getLocalBounds().toFloat().getCentre());
    return { content.getCentreX() - dialSide / 2.0f, content.getY() + captionHeight + spacing, dialSide, dialSide };
}

void CobaltKnob::propose(float proposed)
{
    // An empty result means there is nothing to write, so neither the binding nor the owner hears
    // of it.
    if (const auto written = KnobLaw::write(proposed, value.get()))
    {
        value.set(*written);
        // Called after the write, so the owner already reads the new value; changes made elsewhere
        // do not come through here.
        if (onChanged)
            onChanged();
    }
}

void CobaltKnob::resized()
{
    repaint();
}

void CobaltKnob::paint(juce::Graphics& g)
{
    const auto dial = dialBounds();
    const float current = value.get();

    // Hover is the whole cache key besides size and scale. Anything drawn there that depended on
    // the value or the arc colour would go stale, so those belong in drawDial().
    staticParts.draw(g, getLocalBounds(), hovered, [this](juce::Graphics& pg, juce::Rectangle<int>) { drawStaticParts(pg, dialBounds()); });

    drawDial(g, dial, current);

    const juce::Rectangle<float> textArea { dial.getCentreX() - valueTextWidth / 2.0f, dial.getBottom() + spacing,
                                            valueTextWidth, valueTextHeight };
    g.setColour(TavoLookAndFeel::grey(190));
    TavoLookAndFeel::drawFittedLine(g, kind.label(current), TavoLookAndFeel::font(7.0f, TavoLookAndFeel::Weight::bold),
                                    textArea, juce::Justification::centred, 0.6f);
}

void CobaltKnob::drawStaticParts(juce::Graphics& g, juce::Rectangle<float> dial) const
{
    g.setColour(TavoLookAndFeel::grey(175));
    g.setFont(TavoLookAndFeel::font(7.5f, TavoLookAndFeel::Weight::bold));
    g.drawText(kind.caption, juce::Rectangle<float>(dial.getX() - 10.0f, dial.getY() - spacing - captionHeight, dialSide + 20.0f, captionHeight),
               juce::Justification::centred, false);

    juce::Path body;
    body.addEllipse(dial);
    juce::DropShadow(juce::Colours::black.withAlpha(0.55f), 2, { 0, 1 }).drawForPath(g, body);

    g.setGradientFill(juce::ColourGradient(TavoLookAndFeel::grey(52), dial.getTopLeft(), TavoLookAndFeel::grey(18),
                                           dial.getBottomRight(), false));
    g.fillEllipse(dial);
    g.setColour(TavoLookAndFeel::grey(92));
    const float outline = hovered ? 1.3f : 0.9f;
    // A stroke is centred on its path, so insetting by half its width keeps its outer edge on the
    // dial's edge at both widths.
    g.drawEllipse(dial.reduced(outline / 2.0f), outline);

    drawArc(g, dial.getCentre(), KnobLaw::track);
}

void CobaltKnob::drawDial(juce::Graphics& g, juce::Rectangle<float> dial, float current) const
{
    const auto centre = dial.getCentre();
    KnobLaw::Arc first {}, second {};
    kind.arcs(current, first, second);
    drawArc(g, centre, first);
    drawArc(g, centre, second);

    juce::Path pointer;
    // Built pointing straight up, from 16 to 4 points above the centre, then turned about the
    // centre to the value's angle.
    pointer.addRoundedRectangle(centre.x - 1.0f, centre.y - 10.0f - 6.0f, 2.0f, 12.0f, 1.0f);
    pointer.applyTransform(juce::AffineTransform::rotation(radians(KnobLaw::pointerAngleDegrees(current)), centre.x, centre.y));
    g.setColour(juce::Colours::white.withAlpha(0.92f));
    g.fillPath(pointer);
}

void CobaltKnob::drawArc(juce::Graphics& g, juce::Point<float> centre, const KnobLaw::Arc& arc) const
{
    // The negated comparison also skips an arc with a NaN end.
    if (arc.opacity <= 0.0 || ! (arc.to > arc.from))
        return;
    juce::Path path;
    path.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, radians(KnobLaw::fractionToAngleDegrees(arc.from)),
                       radians(KnobLaw::fractionToAngleDegrees(arc.to)), true);
    // The track is recognised by its address, so a copy of it would be drawn in a value arc's
    // colour.
    const bool isTrack = &arc == &KnobLaw::track;
    const auto colour = isTrack ? TavoLookAndFeel::grey(44) : (arc.isAccent ? arcColour : cutArcColour());
    g.setColour(colour.withMultipliedAlpha(static_cast<float>(arc.opacity)));
    g.strokePath(path, juce::PathStrokeType(arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool CobaltKnob::hitTest(int x, int y)
{
    // The caption and value text take no mouse events; the dial's whole square does, corners
    // included.
    return dialBounds().contains(static_cast<float>(x), static_cast<float>(y));
}

void CobaltKnob::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void CobaltKnob::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void CobaltKnob::mouseDown(const juce::MouseEvent&)
{
    // A step of no distance, which records the value the drag starts from.
    dragStep({});
}

void CobaltKnob::mouseDrag(const juce::MouseEvent& event)
{
    // The exact translation: movements under one point count (JUCE's drag offset rounds to whole points).
    dragStep(event.position - event.mouseDownPosition);
}

void CobaltKnob::mouseUp(const juce::MouseEvent&)
{
    dragStart.reset();
}

void CobaltKnob::mouseDoubleClick(const juce::MouseEvent&)
{
    propose(kind.resetValue);
}

void CobaltKnob::dragStep(juce::Point<float> translation)
{
    // Each step is worked out from the starting value and the whole translation, so limits or
    // rounding applied to earlier steps do not add up.
    if (! dragStart)
        dragStart = value.get();
    propose(KnobLaw::dragProposal(*dragStart, translation.x, translation.y));
}

} // namespace tavo
