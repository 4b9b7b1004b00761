#pragma once

#include <optional>

namespace tavo {

// The vertical fader's drag and fill: the position is absolute, top edge 1, bottom edge 0. Pure; any thread.
namespace FaderDragLaw {

// 1 − y ÷ h clamped to 0…1 (computed in double, narrowed to float); none when the bar has no height.
std::optional<float> positionAt(double y, double barHeight);

// The height of the fill for a position: h × value, limited to 0…h (a NaN value fills nothing).
double fillHeight(float value, double barHeight);

} // namespace FaderDragLaw
} // namespace tavo
