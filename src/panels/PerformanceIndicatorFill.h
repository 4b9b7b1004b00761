#pragma once

namespace tavo {

// The drawing rules of the four performance indicators: how much of a track or bar is filled for a value and
// when a bar is lit. Values are clamped to 0…1 before use (a NaN counts as 0).
// Pure; any thread.
namespace PerformanceIndicatorFill {

// The pitch-bend indicator shows (bend + 1) × 0.5, worked in 32-bit floats.
float pitchBendShown(float bend);
// The sustain bar is lit from 0.5 on, the expression bar above 0.01.
bool sustainLit(float sustain);
bool expressionLit(float expression);

float clampedValue(double value);

// A track of width w: the fill's left edge and width, and the 2-wide marker's left edge. A centred fill spans
// from the middle to the value (at least 2 wide); otherwise it grows from the leading edge (at least 2 wide).
struct SliderGeometry
{
    float fillX;
    float fillWidth;
    float markerX;
};
SliderGeometry slider(double value, bool centred, float width);

// A bar of width w: a lit bar shows at least 12 % of its width, an unlit one no fill at all.
float lineFillWidth(double value, bool isActive, float width);

} // namespace PerformanceIndicatorFill
} // namespace tavo
