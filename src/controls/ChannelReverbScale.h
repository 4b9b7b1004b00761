#pragma once

#include <string>

namespace tavo {

// The reverb knob's label: the send 0…1 as a whole percentage.
// Thread: any (label formats text, so the main thread in practice).
namespace ChannelReverbScale {

// Whole percentage (halves away from zero) followed by "%"; 1 or more, or NaN, reads "100%".
std::string label(float value);

} // namespace ChannelReverbScale
} // namespace tavo
