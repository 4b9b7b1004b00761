#pragma once

#include <cstdint>
#include <cstring>

namespace tavo {

// Four samples side by side in one vector register (SSE on x86, NEON on ARM), through the vector extensions GCC
// and clang share, for the few loops of the render path the compiler would not vectorise by itself.
// Thread: any; no state.
using SampleLanes = float __attribute__((vector_size(16)));
using SampleLaneBits = std::int32_t __attribute__((vector_size(16)));

inline constexpr int sampleLaneCount = 4;

inline SampleLanes loadLanes(const float* samples) noexcept
{
    SampleLanes lanes;
    std::memcpy(&lanes, samples, sizeof lanes);
    return lanes;
}

inline void storeLanes(float* samples, SampleLanes lanes) noexcept
{
    std::memcpy(samples, &lanes, sizeof lanes);
}

inline SampleLanes absoluteLanes(SampleLanes lanes) noexcept
{
    return reinterpret_cast<SampleLanes>(reinterpret_cast<SampleLaneBits>(lanes) & 0x7fffffff);
}

inline SampleLanes maxLanes(SampleLanes a, SampleLanes b) noexcept
{
    return a > b ? a : b;
}

inline float largestLane(SampleLanes lanes) noexcept
{
    const float a = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    const float b = lanes[2] > lanes[3] ? lanes[2] : lanes[3];
    return a > b ? a : b;
}

} // namespace tavo
