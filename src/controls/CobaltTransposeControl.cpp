/*
 * Edits a signed 8-bit transposition through a badge and a track that share one binding. Typed
 * values pass through widened(), which limits them before narrowing; presses and drags pass
 * through dragTo(), where TrackLaw returns a new value or nothing. A change of the binding
 * triggers a repaint through the subscription, and paint() places the bar and thumb from the
 * current value over a frame kept as a picture.
 */
#include "controls/CobaltTransposeControl.h"

#include "controls/CompactPanel.h"
#include "controls/TavoLookAndFeel.h"
#include "controls/TrackLaw.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr int badgeWidth = 40;

} // namespace

Binding<std::int64_t> CobaltTransposeControl::widened(Binding<std::int8_t> value, IntBadgeEntry::Range range)
{
    // The lambdas hold copies of the binding and the range, not a pointer to the control, so the
    // function can be static and run while members are still being initialised.
    return { [value] { return static_cast<std::int64_t>(value.get()); },
             [value, range](const std::int64_t& typed) {
                 // The range applies first: with −48…48, a typed 200 becomes 48. The second clamp
                 // guards the cast, so with a wider range 200 would become 127 instead of wrapping
                 // to −56.
                 const auto clamped = std::clamp(range.clamp(typed), std::int64_t { -128 }, std::int64_t { 127 });
                 value.set(static_cast<std::int8_t>(clamped));
             },
             value.observe };
}

// The badge is built from the members value and range, so both must stay declared before
// valueBadge in the header.
CobaltTransposeControl::CobaltTransposeControl(Binding<std::int8_t> boundValue, IntBadgeEntry::Range valueRange,
                                               juce::Colour accentColour, std::function<void()> changed)
    : value(std::move(boundValue)), range(valueRange), accent(accentColour), onChanged(std::move(changed)),
      valueBadge(widened(value, range), range,
                 [](std::int64_t v) { return TrackLaw::signedText(v); }, badgeWidth, [this] {
                     // Tests the member, because the constructor's own argument has been moved
                     // from. An empty callback is allowed.
                     if (onChanged)
                         onChanged();
                 })
{
    addAndMakeVisible(valueBadge);
    valueFollow = value.follow([this] { repaint(); });
    setSize(180, height);
}

void CobaltTransposeControl::setAccent(juce::Colour colour)
{
    if (accent != colour)
    {
        accent = colour;
        repaint();
    }
}

juce::Rectangle<float> CobaltTransposeControl::trackBounds() const
{
    return CompactPanel::trackArea(getLocalBounds().toFloat());
}

void CobaltTransposeControl::resized()
{
    valueBadge.setBounds(CompactPanel::badgeSlot(getLocalBounds().toFloat(), badgeWidth).toNearestInt());
}

void CobaltTransposeControl::paint(juce::Graphics& g)
{
    frame.draw(g, getLocalBounds(), {}, [this](juce::Graphics& pg, juce::Rectangle<int>) {
        const auto bounds = getLocalBounds().toFloat();
        CompactPanel::drawBackground(pg, bounds);
        CompactPanel::drawCaption(pg, bounds, "Transpose");
        CompactPanel::drawGroove(pg, trackBounds());
    });

    const auto track = trackBounds();
    // Thumb, bar and centre mark all use this one width, so they share a scale.
    const double width = TrackLaw::effectiveWidth(track.getWidth());
    const auto current = static_cast<std::int64_t>(value.get());
    const auto xv = static_cast<float>(TrackLaw::position(current, range.lower, range.upper, width));
    const auto bar = TrackLaw::transposeBar(current, range.lower, range.upper, width);
    // Always half the width, whatever the range: 80 on a width of 160.
    const auto xc = static_cast<float>(width * 0.5);

    g.setColour(accent.withAlpha(0.55f));
    g.fillRect(juce::Rectangle<float>(track.getX() + static_cast<float>(bar.start), track.getCentreY() - 3.0f,
                                      static_cast<float>(bar.width), 6.0f));
    g.setColour(TavoLookAndFeel::grey(120));
    g.fillRect(juce::Rectangle<float>(track.getX() + xc, track.getCentreY() - 6.0f, 1.0f, 12.0f));
    // Drawn last, so the thumb lies over the bar and the centre mark.
    CompactPanel::drawThumb(g, { track.getX() + xv, track.getCentreY() });
}

void CobaltTransposeControl::mouseDown(const juce::MouseEvent& event)
{
    // Only a press inside the track starts a drag. Once started, it goes on when the pointer
    // leaves the track, until the button is released.
    dragging = trackBounds().contains(event.position);
    if (dragging)
        dragTo(event.position.x);
}

void CobaltTransposeControl::mouseDrag(const juce::MouseEvent& event)
{
    if (dragging)
        dragTo(event.position.x);
}

void CobaltTransposeControl::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void CobaltTransposeControl::dragTo(float x)
{
    const auto track = trackBounds();
    // An empty result returns before both the write and the callback, so the owner is not
    // notified.
    const auto next = TrackLaw::transposeDrag(x - track.getX(), track.getWidth(), range.lower, range.upper, value.get());
    if (! next)
        return;
    // For a range within −128…127 the clamp changes nothing in a result inside that range; it
    // keeps the narrowing cast from wrapping.
    value.set(static_cast<std::int8_t>(std::clamp(*next, std::int64_t { -128 }, std::int64_t { 127 })));
    if (onChanged)
        onChanged();
}

} // namespace tavo
