/*
 * Computes where bars, outlines and handles lie and which handle or row a pointer means. All of it
 * is measured from the lane area's upper left corner, x from the KeyboardLayout and y from the
 * row, so drawing and hit testing share one geometry.
 */
#include "controls/SplitLaneLayout.h"

#include <algorithm>
#include <cmath>

namespace tavo::SplitLaneLayout {

double laneHeight(int channelCount)
{
    // Three channels give 32; one, none or a negative count give 16.
    return std::max(rowPitch * std::max(channelCount, 0) + 8.0, 16.0);
}

std::optional<Bar> bar(const KeyboardLayout& keys, int index, int minNote, int maxNote)
{
    if (keys.isEmpty() || minNote > keys.lastNote() || maxNote < keys.firstNote())
        return std::nullopt;
    const int lo = std::max(keys.firstNote(), minNote);
    const int hi = std::min(maxNote, keys.lastNote());
    const double x = keys.keyX(lo);
    // A range of one note starts and ends at the same x, so the minimum width keeps its bar
    // visible.
    return Bar { x, 6.0 + rowPitch * index, std::max(keys.keyX(hi) - x, minimumBarWidth), barHeight };
}

Bar outline(const Bar& bar)
{
    return { bar.x, bar.y - 1.0, bar.width, 6.0 };
}

double handleCentreY(int row)
{
    return rowPitch * row + 8.0;
}

bool isHandleShown(const KeyboardLayout& keys, int note)
{
    return keys.isShown(note);
}

std::optional<Handle> grab(const KeyboardLayout& keys, int row, int minNote, int maxNote, double x, double y)
{
    if (std::abs(y - handleCentreY(row)) > grabReachY)
        return std::nullopt;
    if (isHandleShown(keys, minNote) && std::abs(x - keys.keyX(minNote)) <= grabReachX)
        return Handle::min;
    if (isHandleShown(keys, maxNote) && std::abs(x - keys.keyX(maxNote)) <= grabReachX)
        return Handle::max;
    return std::nullopt;
}

std::optional<int> handleNote(const KeyboardLayout& keys, Handle handle, int minNote, int maxNote, double x)
{
    const int nearest = keys.nearestNote(x);
    if (nearest < 0)
        return std::nullopt;
    // With a range of 48 to 60, the low handle dragged to 70 stops at 60.
    return handle == Handle::min ? std::min(nearest, maxNote) : std::max(nearest, minNote);
}

std::optional<int> rowAt(double y, int channelCount)
{
    if (channelCount <= 0)
        return std::nullopt;
    const double clampedY = std::isnan(y) ? 0.0 : std::clamp(y, 0.0, laneHeight(channelCount));
    const auto row = static_cast<int>((clampedY - 2.0) / rowPitch); // truncated towards zero
    // With three channels y 31 gives 29 / 8, so 3, which is limited to the last row, 2.
    return std::clamp(row, 0, channelCount - 1);
}

} // namespace tavo::SplitLaneLayout
