#pragma once

#include "controls/CobaltKnob.h"

namespace tavo {

// The channel strip's reverb send knob: unipolar, its arc grows from the lower left end; a double click
// returns it to 0. Labels as a percentage.
// Thread: message thread only.
class CobaltReverbKnob final : public CobaltKnob
{
public:
    CobaltReverbKnob(Binding<float> value, juce::Colour colour, std::function<void()> onChanged);
};

} // namespace tavo
