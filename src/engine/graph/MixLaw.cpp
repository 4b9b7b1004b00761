/*
 * Reduces a channel's fader, gain, mute and solo settings to one linear factor, where silence is
 * exactly 0 and skips the scale conversions; nothing is kept between calls.
 */
#include "engine/graph/MixLaw.h"

#include "controls/ChannelFaderScale.h"
#include "controls/ChannelGainScale.h"

namespace tavo::MixLaw {

float stripLevel(float volume, float gain, bool mute, bool solo, bool anySolo) noexcept
{
    const bool audible = anySolo ? (solo && ! mute) : ! mute;
    if (! audible)
        return 0.0f;
    return ChannelFaderScale::linearGain(volume) * ChannelGainScale::linearGain(gain);
}

float masterLevel(float volume, bool mute) noexcept
{
    return mute ? 0.0f : ChannelFaderScale::linearGain(volume);
}

} // namespace tavo::MixLaw
