/*
 * Converts between integer values and points along a track, and builds the bars, drags and thumb
 * hits on that. position and valueAt are opposite directions of one linear mapping and share
 * effectiveWidth, which keeps the divisor at 1 or more. Nothing is stored: the caller passes the
 * current values in and applies what a drag returns.
 */
#include "controls/TrackLaw.h"

#include <algorithm>
#include <cmath>

namespace tavo::TrackLaw {

double effectiveWidth(double width)
{
    // NaN needs its own test, because std::max would hand it straight back.
    return std::isnan(width) ? 1.0 : std::max(width, 1.0);
}

double position(std::int64_t value, std::int64_t lower, std::int64_t upper, double width)
{
    // An empty or reversed range puts every value at the leading edge; it would otherwise divide
    // by zero or break std::clamp's precondition.
    if (upper <= lower)
        return 0.0;
    const auto clamped = std::clamp(value, lower, upper);
    return effectiveWidth(width) * static_cast<double>(clamped - lower) / static_cast<double>(upper - lower);
}

std::int64_t valueAt(double x, double width, std::int64_t lower, std::int64_t upper)
{
    const double w = effectiveWidth(width);
    const double along = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, w);
    // With x 150 on a track 200 wide and a range of 0 to 127: 0.75 × 127 = 95.25, which rounds to
    // 95.
    const double value = along / w * static_cast<double>(upper - lower) + static_cast<double>(lower);
    return static_cast<std::int64_t>(std::round(value)); // std::round takes halves away from zero
}

Span transposeBar(std::int64_t value, std::int64_t lower, std::int64_t upper, double width)
{
    const double xv = position(value, lower, upper, width);
    const double xc = effectiveWidth(width) * 0.5;
    // Taking the smaller end lets the bar grow either way. For −12 in −24…24 on 200 points, xv is
    // 50 and xc 100, so it starts at 50 and is 50 wide.
    return { std::min(xv, xc), std::abs(xv - xc) };
}

std::string signedText(std::int64_t value)
{
    // Only the plus is added here; std::to_string writes the minus itself.
    std::string text = value >= 0 ? "+" : "";
    return text.append(std::to_string(value));
}

std::optional<std::int64_t> transposeDrag(double x, double width, std::int64_t lower, std::int64_t upper,
                                          std::int64_t current)
{
    const auto value = valueAt(x, width, lower, upper);
    if (value == current)
        return std::nullopt;
    return value;
}

Span splitBar(std::int64_t low, std::int64_t high, std::int64_t lower, std::int64_t upper, double width)
{
    const double xl = position(low, lower, upper, width);
    const double xh = position(high, lower, upper, width);
    return { xl, std::max(xh - xl, 0.0) };
}

std::optional<std::int64_t> splitLowDrag(double x, double width, std::int64_t lower, std::int64_t upper,
                                         std::int64_t low, std::int64_t high)
{
    // The thumb stops at the other end rather than pushing it: with high at 60, a pointer over 70
    // gives 60.
    const auto value = std::min(valueAt(x, width, lower, upper), high);
    if (value == low)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> splitHighDrag(double x, double width, std::int64_t lower, std::int64_t upper,
                                          std::int64_t low, std::int64_t high)
{
    const auto value = std::max(valueAt(x, width, lower, upper), low);
    if (value == high)
        return std::nullopt;
    return value;
}

std::optional<SplitThumb> splitThumbAt(double x, double y, double trackHeight, double xLow, double xHigh)
{
    constexpr double half = 5.0;
    const double centreY = trackHeight / 2.0;
    // The edges count as hits, so a distance of exactly 5 still grabs the thumb.
    if (std::abs(y - centreY) > half)
        return std::nullopt;
    if (std::abs(x - xHigh) <= half)
        return SplitThumb::high;
    if (std::abs(x - xLow) <= half)
        return SplitThumb::low;
    return std::nullopt;
}

} // namespace tavo::TrackLaw
