#pragma once

#include <string>

namespace tavo {

// The gain knob law: a value 0…1 to decibels linear between -24 and +24 (0.5 is unity), linear gain and label.
// Thread: any. decibels() and linearGain() allocate nothing and take no lock; label() is for the main thread.
namespace ChannelGainScale {

inline constexpr double minimumDecibels = -24.0;
inline constexpr double maximumDecibels = 24.0;

// The value clamped to 0…1 in float (NaN counts as 1), then clamped × 48 − 24 in double.
double decibels(float value) noexcept;

// 10^(dB / 20) in double, narrowed to float.
float linearGain(float value) noexcept;

// "0.0 dB" when |dB| < 0.05, else "%+.1f dB".
std::string label(float value);

} // namespace ChannelGainScale
} // namespace tavo
