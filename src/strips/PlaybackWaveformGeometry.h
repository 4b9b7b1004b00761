#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tavo {

// The arithmetic of the playback editor's waveform strip: where a time lies across the strip, the beat grid
// counted from the entry, which marker a drag takes, and how a dragged exit snaps to whole beats.
// Pure. Thread: any.
struct PlaybackWaveformGeometry
{
    static constexpr int maxGridBeats = 512; // so at most 513 lines

    // The length of the time axis: the duration, at least 0.001 s.
    static double axisDuration(double duration);

    // x of a time across a strip `width` wide (at least 1) whose axis is `duration` long; clamped to the strip.
    static double xForTime(double time, double width, double duration);

    // The time under x of a drag: x ÷ width (x itself for a width of 1 or less), limited to 0…1, × duration.
    static double timeForX(double x, double width, double duration);

    // Seconds per beat; a tempo of 0 counts as 1 BPM.
    static double beatSeconds(std::uint32_t tempoBpm);

    // The grid: entry + i × beat for i = 0…n, n the whole beats from the entry to the end, at most 512; none when
    // the entry is not before the end. Every fourth line (from the entry) is drawn thick.
    static std::vector<double> beatGridTimes(double startTime, double duration, std::uint32_t tempoBpm);
    static bool isThickGridLine(std::size_t index) { return index % 4 == 0; }

    // The exit for a dragged time: a whole number of beats after the entry (rounded, halves away from zero, at
    // least one), never before the entry and never past the end.
    static double snapExitToBeat(double time, double startTime, double duration, std::uint32_t tempoBpm);

    // Whether a drag that starts at x takes the entry marker: it is at least as near to the entry as to the exit.
    static bool dragTakesEntry(double dragStartX, double entryX, double exitX);

    // The left edge of a marker's label chip: centred on the marker, but kept inside a strip `width` wide so the
    // label shows whole at either end (from 0 when the chip is wider than the strip).
    static double labelChipLeft(double markerX, double chipWidth, double width);

    // The left edges of the entry's and the exit's chips: each as labelChipLeft places it, unless the two would
    // overlap (markers close together), when they sit side by side, the entry's first, centred between the markers
    // and kept inside the strip.
    static std::pair<double, double> labelChipLefts(double entryX, double entryWidth, double exitX, double exitWidth,
                                                    double width);

    // The gap between two chips set side by side.
    static constexpr double chipGap = 2.0;
};

} // namespace tavo
