#pragma once

#include "controls/Binding.h"
#include "controls/CachedPicture.h"
#include "controls/EditableIntBadge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace tavo {

// A channel's transposition in semitones: the caption "Transpose", the signed value in an editable badge,
// and a track on which the knob marks the value and an accent bar runs from the middle to it. A press or
// drag on the track sets the value absolutely (nearest step, halves away from zero); the badge takes typed
// values. Each write of a new value is followed by one call of onChanged; an unchanged value writes nothing.
// Its height is fixed (48 points); the width is the owner's.
// Thread: message thread only.
class CobaltTransposeControl final : public juce::Component
{
public:
    static constexpr int height = 48;

    // range: lower < upper, both within −128…127 (the strip passes −48…48).
    CobaltTransposeControl(Binding<std::int8_t> value, IntBadgeEntry::Range range, juce::Colour accent,
                           std::function<void()> onChanged);

    void setAccent(juce::Colour colour);

    EditableIntBadge& badge() { return valueBadge; }
    juce::Rectangle<float> trackBounds() const;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    void dragTo(float x);
    static Binding<std::int64_t> widened(Binding<std::int8_t> value, IntBadgeEntry::Range range);

    Binding<std::int8_t> value;
    const IntBadgeEntry::Range range;
    juce::Colour accent;
    std::function<void()> onChanged;
    EditableIntBadge valueBadge;
    bool dragging = false;
    Subscription valueFollow;
    // The panel, caption and groove: the same for every value, so drawn once per size and pixel scale.
    CachedPicture<> frame;
};

} // namespace tavo
