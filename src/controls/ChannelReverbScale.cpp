/*
 * Turns a send value into a rounded percentage, holding values outside 0…1 at the nearer end.
 */
#include "controls/ChannelReverbScale.h"

#include <algorithm>
#include <cmath>

namespace tavo::ChannelReverbScale {

std::string label(float value)
{
    long percent = 100;
    if (value < 1.0f) // false for NaN
        percent = std::lround(std::max(value, 0.0f) * 100.0f);
    return std::to_string(percent) + "%";
}

} // namespace tavo::ChannelReverbScale
