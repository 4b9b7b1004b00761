#pragma once

#include <cstdint>
#include <cstring>

namespace tavo {

// Replaces every NaN or infinite sample with 0, so a faulty plug-in cannot poison a mixer, the reverb's
// feedback lines or the meters. Tests the exponent bits, so it holds under any floating-point flags.
// Thread: audio; no allocation.
inline void cleanSamples(float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

} // namespace tavo
