/*
 * Edits the two ends of a note range by two routes, typing in a badge or dragging a thumb, that
 * write the same pair of bindings. lowBinding() and highBinding() adapt the 8-bit notes to the
 * 64-bit badges and stop each end at the other. A drag starts in mouseDown(), which picks the
 * thumb, and runs through dragTo(), where TrackLaw returns a new note or nothing. The unchanging
 * frame is kept as a picture, while the bar and thumbs are drawn from the bindings on every paint.
 */
#include "controls/CobaltSplitRangeControl.h"

#include "controls/CompactPanel.h"
#include "controls/NoteName.h"
#include "controls/TavoLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

constexpr float fullBadgeWidth = 42.0f;
constexpr float dashGap = 4.0f;
constexpr float captionGap = 4.0f; // the least space between the caption and the low badge
const juce::String caption = "Split";

std::uint8_t toNote(std::int64_t value)
{
    // Clamping comes before the narrowing cast, so 300 becomes 255 instead of wrapping to 44.
    return static_cast<std::uint8_t>(std::clamp(value, std::int64_t { 0 }, std::int64_t { 255 }));
}

float dashWidth()
{
    return CompactPanel::captionFont().getStringWidthFloat("-") + 2 * dashGap;
}

// The badges are 42 wide where the header has room; in a narrower frame (a strip's is 120) they give up their
// slack, down to what the widest note name needs, so the caption stays whole.
float badgeWidthFor(float headerWidth)
{
    const float captionWidth = std::ceil(CompactPanel::captionFont().getStringWidthFloat(caption));
    // Half of what the caption, its gap and the dash leave over. With a header of 104, a caption
    // of 24 and a dash of 12, each badge gets (104 - 24 - 4 - 12) / 2 = 32.
    const float room = (headerWidth - captionWidth - captionGap - dashWidth()) / 2;
    const float widestName = EditableIntBadge::widthToShow("C#-1");
    // Rounding down keeps the pair within the room unless the minimum takes over. std::clamp
    // requires widestName to be no larger than fullBadgeWidth, so check this when changing the
    // badge font or the full width.
    return std::clamp(std::floor(room), widestName, fullBadgeWidth);
}

} // namespace

Binding<std::int64_t> CobaltSplitRangeControl::lowBinding()
{
    // The other end is read at the moment of writing, not when the binding is made: with the high
    // note at 60, a typed 72 is written as 60. Passing on minNote.observe lets the badge observe
    // the same source as this control.
    return { [this] { return static_cast<std::int64_t>(minNote.get()); },
             [this](const std::int64_t& typed) { minNote.set(toNote(std::min<std::int64_t>(typed, maxNote.get()))); },
             minNote.observe };
}

Binding<std::int64_t> CobaltSplitRangeControl::highBinding()
{
    // The mirror of lowBinding(): with the low note at 48, a typed 40 is written as 48.
    return { [this] { return static_cast<std::int64_t>(maxNote.get()); },
             [this](const std::int64_t& typed) { maxNote.set(toNote(std::max<std::int64_t>(typed, minNote.get()))); },
             maxNote.observe };
}

// Members are initialised in the order the header declares them. The badges are built from
// minNote, maxNote and noteRange, so those must stay declared before low and high.
CobaltSplitRangeControl::CobaltSplitRangeControl(Binding<std::uint8_t> minBinding, Binding<std::uint8_t> maxBinding,
                                                 juce::Colour accentColour, std::function<void()> changed,
                                                 IntBadgeEntry::Range range)
    : minNote(std::move(minBinding)), maxNote(std::move(maxBinding)), accent(accentColour),
      onChanged(std::move(changed)), noteRange(range),
      low(lowBinding(), noteRange, [](std::int64_t n) { return noteName(static_cast<int>(n)); }, fullBadgeWidth,
          [this] { notifyChanged(); }),
      high(highBinding(), noteRange, [](std::int64_t n) { return noteName(static_cast<int>(n)); }, fullBadgeWidth,
           [this] { notifyChanged(); })
{
    addAndMakeVisible(low);
    addAndMakeVisible(high);
    minFollow = minNote.follow([this] { repaint(); });
    maxFollow = maxNote.follow([this] { repaint(); });
    setSize(200, height);
}

void CobaltSplitRangeControl::notifyChanged()
{
    if (onChanged)
        onChanged();
}

void CobaltSplitRangeControl::setAccent(juce::Colour colour)
{
    if (accent != colour)
    {
        accent = colour;
        repaint();
    }
}

juce::Rectangle<float> CobaltSplitRangeControl::trackBounds() const
{
    return CompactPanel::trackArea(getLocalBounds().toFloat());
}

float CobaltSplitRangeControl::thumbX(bool highThumb) const
{
    const auto track = trackBounds();
    const auto note = highThumb ? maxNote.get() : minNote.get();
    // TrackLaw counts from the track's left end; adding the track's x gives component coordinates,
    // which mouseDown() compares with the pointer.
    return track.getX() + static_cast<float>(TrackLaw::position(note, noteRange.lower, noteRange.upper, track.getWidth()));
}

void CobaltSplitRangeControl::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    // The badge width depends on the header's width, so it is worked out again on every resize.
    const float badgeWidth = badgeWidthFor(CompactPanel::headerArea(bounds).getWidth());
    high.setBounds(CompactPanel::badgeSlot(bounds, badgeWidth).toNearestInt());
    // The last argument steps past what is already placed, here the high badge and the dash.
    low.setBounds(CompactPanel::badgeSlot(bounds, badgeWidth, badgeWidth + dashWidth()).toNearestInt());
}

void CobaltSplitRangeControl::paint(juce::Graphics& g)
{
    frame.draw(g, getLocalBounds(), {}, [this](juce::Graphics& pg, juce::Rectangle<int>) { drawFrame(pg); });

    const auto track = trackBounds();
    const auto bar = TrackLaw::splitBar(minNote.get(), maxNote.get(), noteRange.lower, noteRange.upper, track.getWidth());
    g.setColour(accent.withAlpha(0.55f));
    g.fillRoundedRectangle(juce::Rectangle<float>(track.getX() + static_cast<float>(bar.start), track.getCentreY() - 4.0f,
                                                  static_cast<float>(bar.width), 8.0f),
                           3.0f);
    // The thumbs go over the bar, and the high one is drawn last, so it covers the low one when
    // both ends hold the same note.
    CompactPanel::drawThumb(g, { thumbX(false), track.getCentreY() });
    CompactPanel::drawThumb(g, { thumbX(true), track.getCentreY() });
}

void CobaltSplitRangeControl::drawFrame(juce::Graphics& g) const
{
    const auto bounds = getLocalBounds().toFloat();
    CompactPanel::drawBackground(g, bounds);
    CompactPanel::drawCaption(g, bounds, caption);

    // Uses the high badge's width as resized() set it. That width follows from the component's
    // size, so one picture per size is enough.
    const auto dash = CompactPanel::badgeSlot(bounds, dashWidth(), static_cast<float>(high.getWidth()));
    g.setFont(CompactPanel::captionFont());
    g.setColour(TavoLookAndFeel::grey(142));
    g.drawText("-", dash, juce::Justification::centred, false);
    CompactPanel::drawGroove(g, trackBounds());
}

void CobaltSplitRangeControl::mouseDown(const juce::MouseEvent& event)
{
    const auto track = trackBounds();
    // The x values are in component coordinates, while y is measured from the track's top. The
    // thumb is chosen once per press and stays held until release, even when the two meet. No
    // thumb means the whole gesture is ignored.
    heldThumb = TrackLaw::splitThumbAt(event.position.x, event.position.y - track.getY(), track.getHeight(),
                                       thumbX(false), thumbX(true));
    if (heldThumb)
        dragTo(event.position.x);
}

void CobaltSplitRangeControl::mouseDrag(const juce::MouseEvent& event)
{
    if (heldThumb)
        dragTo(event.position.x);
}

void CobaltSplitRangeControl::mouseUp(const juce::MouseEvent&)
{
    heldThumb.reset();
}

// Needs heldThumb to be set, since it is dereferenced without a test; both callers check it first.
void CobaltSplitRangeControl::dragTo(float x)
{
    const auto track = trackBounds();
    const double along = x - track.getX();
    if (*heldThumb == TrackLaw::SplitThumb::low)
    {
        // Both current notes go in, and an empty result means neither a write nor a notification.
        if (const auto next = TrackLaw::splitLowDrag(along, track.getWidth(), noteRange.lower, noteRange.upper,
                                                     minNote.get(), maxNote.get()))
        {
            minNote.set(toNote(*next));
            notifyChanged();
        }
    }
    else if (const auto next = TrackLaw::splitHighDrag(along, track.getWidth(), noteRange.lower, noteRange.upper,
                                                       minNote.get(), maxNote.get()))
    {
        // The note is written first, so the owner's callback reads the new range.
        maxNote.set(toNote(*next));
        notifyChanged();
    }
}

} // namespace tavo
