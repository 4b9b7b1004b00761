/*
 * Converts a pointer height to a fader position and a position to a fill height.
 */
#include "controls/FaderDragLaw.h"

#include <algorithm>
#include <cmath>

namespace tavo::FaderDragLaw {

std::optional<float> positionAt(double y, double barHeight)
{
    // The negated test also turns away a NaN height.
    if (! (barHeight > 0.0))
        return std::nullopt;
    // At y = 25 in a bar of 100 the position is 0.75.
    const double position = 1.0 - y / barHeight;
    return static_cast<float>(std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0));
}

double fillHeight(float value, double barHeight)
{
    const double h = std::max(barHeight, 0.0);
    const double fill = h * static_cast<double>(value);
    return std::isnan(fill) ? 0.0 : std::clamp(fill, 0.0, h);
}

} // namespace tavo::FaderDragLaw
