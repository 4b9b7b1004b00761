#pragma once

#include "controls/Binding.h"
#include "controls/CachedPicture.h"
#include "controls/EditableIntBadge.h"
#include "controls/TrackLaw.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavo {

// A channel's key range: the caption "Split", the low and high notes as note names in two editable badges
// (typed as note numbers), and a track on which an accent bar spans the range between two round thumbs.
// Each thumb drags its end; the low end never rises above the high end nor the high end below the low end.
// Each write of an end is followed by one call of onChanged. Height fixed (48 points); the width is the
// owner's.
// Thread: message thread only.
class CobaltSplitRangeControl final : public juce::Component
{
public:
    static constexpr int height = 48;

    // noteRange: lower < upper within 0…255 (the strip passes 0…127).
    CobaltSplitRangeControl(Binding<std::uint8_t> minNote, Binding<std::uint8_t> maxNote, juce::Colour accent,
                            std::function<void()> onChanged, IntBadgeEntry::Range noteRange);

    void setAccent(juce::Colour colour);

    EditableIntBadge& lowBadge() { return low; }
    EditableIntBadge& highBadge() { return high; }
    juce::Rectangle<float> trackBounds() const;
    float thumbX(bool highThumb) const; // in the component's coordinates

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    void dragTo(float x);
    void notifyChanged();
    void drawFrame(juce::Graphics& g) const;
    Binding<std::int64_t> lowBinding();
    Binding<std::int64_t> highBinding();

    Binding<std::uint8_t> minNote;
    Binding<std::uint8_t> maxNote;
    juce::Colour accent;
    std::function<void()> onChanged;
    const IntBadgeEntry::Range noteRange;
    EditableIntBadge low;
    EditableIntBadge high;
    std::optional<TrackLaw::SplitThumb> heldThumb;
    Subscription minFollow;
    Subscription maxFollow;
    // The panel, caption, dash and groove: the same for every range, so drawn once per size and pixel scale.
    CachedPicture<> frame;
};

} // namespace tavo
