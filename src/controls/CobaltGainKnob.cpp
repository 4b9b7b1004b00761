/*
 * Sets up the shared knob as a gain control by supplying its caption, reset value, label and two
 * arcs, while the base class does the drawing and dragging.
 */
#include "controls/CobaltGainKnob.h"

#include "controls/ChannelGainScale.h"

namespace tavo {

CobaltGainKnob::CobaltGainKnob(Binding<float> value, juce::Colour colour, std::function<void()> onChanged)
    : CobaltKnob({ "Gain", KnobLaw::gainResetValue, &ChannelGainScale::label,
                   [](float v, KnobLaw::Arc& first, KnobLaw::Arc& second) {
                       first = KnobLaw::gainBoostArc(v);
                       second = KnobLaw::gainCutArc(v);
                   } },
                 std::move(value), colour, std::move(onChanged))
{
}

} // namespace tavo
