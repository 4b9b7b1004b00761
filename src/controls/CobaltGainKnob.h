#pragma once

#include "controls/CobaltKnob.h"

namespace tavo {

// The channel strip's input gain knob: bipolar, centre 0 dB; the cut arc is drawn left of the top and the
// boost arc right of it; a double click returns it to 0.5 (0 dB). Labels by the gain law.
// Thread: message thread only.
class CobaltGainKnob final : public CobaltKnob
{
public:
    CobaltGainKnob(Binding<float> value, juce::Colour colour, std::function<void()> onChanged);
};

} // namespace tavo
