#pragma once

#include <optional>

namespace tavo {

// The arithmetic of the gain and reverb knobs: the value writer, the drag, the pointer angle and the arcs
// of the dial. Arcs are given as fractions of a circle that starts at 6 o'clock and runs clockwise, so 0.125
// is the lower left end of the track (−135° from 12 o'clock), 0.5 the top and 0.875 the lower right end.
// Pure; any thread.
namespace KnobLaw {

inline constexpr float writeThreshold = 0.0001f;
inline constexpr float dragPointsForFullRange = 160.0f;
inline constexpr float gainResetValue = 0.5f;
inline constexpr float reverbResetValue = 0.0f;

// The value to write for a proposal: clamped to 0…1, written only when it differs from the bound value by
// more than 0.0001 (none otherwise).
std::optional<float> write(float proposed, float current);

// The proposal of a drag step: start + (right − down) ÷ 160, translations in points from the press.
float dragProposal(float start, float translationRight, float translationDown);

// The pointer's angle in degrees clockwise from 12 o'clock: v × 270 − 135.
double pointerAngleDegrees(float value);

// A fraction of the circle to an angle in degrees clockwise from 12 o'clock.
double fractionToAngleDegrees(double fraction);

struct Arc
{
    double from;  // fractions, from ≤ to
    double to;
    double opacity;
    bool isAccent; // false: the gain knob's cut colour
};

inline constexpr Arc track { 0.125, 0.875, 1.0, false };

// The gain knob's two arcs from the top: the boost arc in the accent colour (shown from 0.5 up) and the
// cut arc (shown below 0.5); each is drawn only at opacity 1.
Arc gainBoostArc(float value);
Arc gainCutArc(float value);

// The reverb knob's arc from the lower left end.
Arc reverbArc(float value);

} // namespace KnobLaw
} // namespace tavo
