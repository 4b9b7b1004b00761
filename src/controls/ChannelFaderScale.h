#pragma once

#include <optional>
#include <string>

namespace tavo {

// The fader law: a normalised fader position (0 bottom, 1 top) to decibels, linear gain and label.
// Piecewise linear in decibels between nine fixed points; positions at or below 0.0001 are silence.
// Thread: any. decibels() and linearGain() allocate nothing and take no lock (the audio thread uses them);
// label() formats text and belongs to the main thread.
namespace ChannelFaderScale {

inline constexpr float silenceThreshold = 0.0001f;

struct Point
{
    float position;
    double decibels;
};

inline constexpr Point points[9] {
    { 0.0f, -60.0 }, { 0.03f, -48.0 }, { 0.10f, -30.0 }, { 0.22f, -18.0 }, { 0.35f, -12.0 },
    { 0.50f, -6.0 }, { 0.65f, -3.0 },  { 0.75f, 0.0 },   { 1.0f, 6.0 },
};

// None means silence (shown as minus infinity).
std::optional<double> decibels(float position) noexcept;

// 0 for silence, else 10^(dB / 20) computed in double and narrowed to float.
float linearGain(float position) noexcept;

// "-inf dB" for silence, else "%.1f dB".
std::string label(float position);

} // namespace ChannelFaderScale
} // namespace tavo
