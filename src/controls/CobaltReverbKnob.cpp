/*
 * Sets up the shared knob as a reverb send by supplying its caption, reset value, label function
 * and arc rule, and leaves drawing and dragging to the base class.
 */
#include "controls/CobaltReverbKnob.h"

#include "controls/ChannelReverbScale.h"

namespace tavo {

CobaltReverbKnob::CobaltReverbKnob(Binding<float> value, juce::Colour colour, std::function<void()> onChanged)
    : CobaltKnob({ "Reverb", KnobLaw::reverbResetValue, &ChannelReverbScale::label,
                   [](float v, KnobLaw::Arc& first, KnobLaw::Arc& second) {
                       // The lambda captures nothing, which lets it convert to the plain function
                       // pointer that Kind holds. Only the first arc depends on the value.
                       first = KnobLaw::reverbArc(v);
                       second = KnobLaw::Arc { 0.0, 0.0, 0.0, true };
                   } },
                 std::move(value), colour, std::move(onChanged))
{
}

} // namespace tavo
