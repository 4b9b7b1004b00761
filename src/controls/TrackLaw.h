#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavo {

// The horizontal value track of the transpose and split-range controls: positions of values along it and
// the value under the pointer. A track narrower than 1 point counts as 1 point wide. Pure; any thread.
namespace TrackLaw {

struct Span
{
    double start;
    double width;
};

double effectiveWidth(double width);

// W × (c − lower) ÷ (upper − lower), c the value clamped to the range; measured from the leading edge.
double position(std::int64_t value, std::int64_t lower, std::int64_t upper, double width);

// The nearest value to clamp(x, 0, W) ÷ W × (upper − lower) + lower, halves away from zero.
std::int64_t valueAt(double x, double width, std::int64_t lower, std::int64_t upper);

// Transpose: the accent bar from the middle of the track to the value's position.
Span transposeBar(std::int64_t value, std::int64_t lower, std::int64_t upper, double width);

// Transpose: "+n" for zero and positive values, "-n" for negative ones.
std::string signedText(std::int64_t value);

// A drag step of the transpose track: the new value, or none when it equals the current one.
std::optional<std::int64_t> transposeDrag(double x, double width, std::int64_t lower, std::int64_t upper,
                                          std::int64_t current);

// Split range: the range bar between the two thumbs (never of negative width).
Span splitBar(std::int64_t low, std::int64_t high, std::int64_t lower, std::int64_t upper, double width);

// Split range thumb drags: the new low end (never above the high end) or high end (never below the low
// end), or none when it equals the current one.
std::optional<std::int64_t> splitLowDrag(double x, double width, std::int64_t lower, std::int64_t upper,
                                         std::int64_t low, std::int64_t high);
std::optional<std::int64_t> splitHighDrag(double x, double width, std::int64_t lower, std::int64_t upper,
                                          std::int64_t low, std::int64_t high);

// Split range: the thumb under a press in the track, each thumb a 10-point square around its centre,
// vertically centred; the high thumb lies on top, so it wins where both are.
enum class SplitThumb
{
    low,
    high,
};
std::optional<SplitThumb> splitThumbAt(double x, double y, double trackHeight, double xLow, double xHigh);

} // namespace TrackLaw
} // namespace tavo
