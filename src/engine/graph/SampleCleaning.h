#pragma once

#include "engine/graph/SampleLanes.h"

#include <cstdint>
#include <cstring>

namespace tavo {

// Replaces every NaN or infinite sample with 0, so a faulty plug-in cannot poison a mixer, the reverb's
// feedback lines or the meters. Tests the exponent bits, so it holds under any floating-point flags; four
// samples at a time.
// Done once, where samples enter the graph from outside the engine's own arithmetic: a hosted plug-in's output
// and a player's output (and once more on the graph's way out to the device).
// Thread: audio; no allocation.
inline void cleanSamples(float* samples, int count) noexcept
{
    constexpr std::int32_t exponent = 0x7f800000;
    int i = 0;
    for (; i + sampleLaneCount <= count; i += sampleLaneCount)
    {
        SampleLaneBits bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= ~((bits & exponent) == exponent); // all ones where the exponent is all ones
        std::memcpy(samples + i, &bits, sizeof bits);
    }
    for (; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

} // namespace tavo
