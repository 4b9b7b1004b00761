#pragma once

#include "engine/graph/SampleLanes.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavo {

// Replaces every NaN, infinite or absurdly large sample with 0, so a faulty plug-in cannot poison a mixer, the
// reverb's feedback lines or the meters. Absurd is a magnitude of 65536 (2^16, 96 dB over full scale) or more:
// no signal comes near it (full scale is 1, and the strip's whole +24 dB of gain makes 16 of it), while a finite
// sample far beyond it (3e38, say) overflows to infinity in the first sum or feedback line it reaches, and from
// there a reverb turns silent for good. Below the bound a sample passes unchanged. Compares the bits, so it holds
// under any floating-point flags; four samples at a time.
// Done once, where samples enter the graph from outside the engine's own arithmetic: a hosted plug-in's output
// and a player's output (and once more on the graph's way out to the device).
// Thread: audio; no allocation.
inline constexpr float absurdSampleMagnitude = 65536.0f;

inline void cleanSamples(float* samples, int count) noexcept
{
    constexpr std::int32_t magnitude = 0x7fffffff;
    constexpr std::int32_t absurd = std::bit_cast<std::int32_t>(absurdSampleMagnitude); // NaN and infinity lie above
    int i = 0;
    for (; i + sampleLaneCount <= count; i += sampleLaneCount)
    {
        SampleLaneBits bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= ~((bits & magnitude) >= absurd); // all ones where the sample is out of bounds
        std::memcpy(samples + i, &bits, sizeof bits);
    }
    for (; i < count; ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        if ((bits & magnitude) >= absurd)
            samples[i] = 0.0f;
    }
}

} // namespace tavo
