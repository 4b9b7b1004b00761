#pragma once

#include "controls/KeyboardLayout.h"

#include <optional>

namespace tavo {

// The split lanes above the on-screen keys: one row per channel with a bar over the channel's key range,
// the handles of the selected channel, which handle a press grabs and which row a click selects. Notes are
// plain ints (a file may hold key ranges up to 255); only shown keys get bars or handles.
// Pure; any thread.
namespace SplitLaneLayout {

enum class Handle
{
    min,
    max,
};

inline constexpr double rowPitch = 8.0;
inline constexpr double barHeight = 4.0;
inline constexpr double minimumBarWidth = 4.0;
inline constexpr double handleDiameter = 8.0;
inline constexpr double grabReachX = 12.0;
inline constexpr double grabReachY = 8.0;

struct Bar
{
    double x, y, width, height;
};

// max(8 × channels + 8, 16).
double laneHeight(int channelCount);

// The bar of the channel at `index`, none when its range misses the shown keys.
std::optional<Bar> bar(const KeyboardLayout& keys, int index, int minNote, int maxNote);

// The outline of the selected channel's bar: 1 point above it and 6 high.
Bar outline(const Bar& bar);

// The vertical centre of the handles of the channel at `row`.
double handleCentreY(int row);

// A handle is drawn when its note is a shown key.
bool isHandleShown(const KeyboardLayout& keys, int note);

// The handle a pointer at (x, y) takes, for the selected channel at `row`: the low handle wins when both
// are in reach.
std::optional<Handle> grab(const KeyboardLayout& keys, int row, int minNote, int maxNote, double x, double y);

// The note a held handle is moved to: the nearest shown note, never past the other end of the range.
// None when no key is shown.
std::optional<int> handleNote(const KeyboardLayout& keys, Handle handle, int minNote, int maxNote, double x);

// The row a click at y selects: (y − 2) ÷ 8 truncated, within the channels; none without channels.
std::optional<int> rowAt(double y, int channelCount);

} // namespace SplitLaneLayout
} // namespace tavo
