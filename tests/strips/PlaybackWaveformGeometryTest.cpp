#include "strips/PlaybackWaveformGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavo {
namespace {

using Geometry = PlaybackWaveformGeometry;

TEST(PlaybackWaveformGeometry, BeatGridStartsAtTheEntryWithEveryFourthLineThick)
{
    struct Case
    {
        double start, duration;
        std::uint32_t tempo;
        std::size_t lines;
        double first, last;
    };
    const std::vector<Case> cases = {
        { 1.0, 3.2, 120, 5, 1.0, 3.0 },                 // 1.0, 1.5, … 3.0
        { 0.0, 3600.0, 20, 513, 0.0, 512 * 3.0 },       // cut at 512 beats after the entry
        { 0.0, 150.0, 0, 3, 0.0, 120.0 },               // tempo 0 counts as 1 BPM: a line a minute
        { 0.0, 1.0, 240, 5, 0.0, 1.0 },                 // whole beats only, the last on the end
        { 0.5, 0.7, 120, 1, 0.5, 0.5 },                 // less than a beat: the entry alone
        { 3.2, 3.2, 120, 0, 0, 0 },                     // an entry at the end: no grid
        { 4.0, 3.2, 120, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto times = Geometry::beatGridTimes(c.start, c.duration, c.tempo);
        ASSERT_EQ(times.size(), c.lines) << c.start << " " << c.duration << " " << c.tempo;
        if (times.empty())
            continue;
        EXPECT_DOUBLE_EQ(times.front(), c.first);
        EXPECT_NEAR(times.back(), c.last, 1e-9);
    }

    const auto grid = Geometry::beatGridTimes(1.0, 3.2, 120);
    std::vector<bool> thick;
    for (std::size_t i = 0; i < grid.size(); ++i)
        thick.push_back(Geometry::isThickGridLine(i));
    EXPECT_EQ(thick, (std::vector<bool> { true, false, false, false, true })); // at 1.0 s and 3.0 s
}

TEST(PlaybackWaveformGeometry, DraggedExitSnapsToWholeBeatsAfterTheEntry)
{
    struct Case
    {
        double time, start, duration;
        std::uint32_t tempo;
        double expected;
    };
    const std::vector<Case> cases = {
        { 1.0 + 0.3 * 0.5, 1.0, 3.2, 120, 1.5 },  // 0.3 beats: one beat
        { 1.0 + 2.5 * 0.5, 1.0, 3.2, 120, 2.5 },  // 2.5 beats: halves away from zero, three beats
        { 1.0 + 2.4 * 0.5, 1.0, 3.2, 120, 2.0 },
        { 0.5, 1.0, 3.2, 120, 1.5 },              // before the entry: one beat after it
        { 1.0, 1.0, 3.2, 120, 1.5 },              // on the entry
        { 3.2, 0.9, 3.2, 120, 3.2 },              // five beats would pass the end: the end
        { 3.2, 1.0, 3.2, 120, 3.0 },              // four beats fit
        { 1.0, 1.2, 1.3, 120, 1.3 },              // a file shorter than a beat after the entry
        { 100.0, 0.0, 600.0, 0, 120.0 },          // tempo 0: beats of 60 s
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Geometry::snapExitToBeat(c.time, c.start, c.duration, c.tempo), c.expected, 1e-9)
            << c.time << " from " << c.start;
}

TEST(PlaybackWaveformGeometry, DragTakesTheNearerMarkerAndATieTakesTheEntry)
{
    EXPECT_TRUE(Geometry::dragTakesEntry(150.0, 100.0, 200.0)); // midway
    EXPECT_TRUE(Geometry::dragTakesEntry(10.0, 100.0, 200.0));
    EXPECT_FALSE(Geometry::dragTakesEntry(151.0, 100.0, 200.0));
    EXPECT_TRUE(Geometry::dragTakesEntry(120.0, 120.0, 120.0)); // markers on one another
}

TEST(PlaybackWaveformGeometry, TimesAndPositionsStayOnTheStrip)
{
    EXPECT_DOUBLE_EQ(Geometry::timeForX(-40.0, 400.0, 10.0), 0.0);
    EXPECT_DOUBLE_EQ(Geometry::timeForX(1000.0, 400.0, 10.0), 10.0);
    EXPECT_DOUBLE_EQ(Geometry::timeForX(100.0, 400.0, 10.0), 2.5);
    EXPECT_DOUBLE_EQ(Geometry::timeForX(0.5, 1.0, 10.0), 5.0); // a strip 1 wide: x itself is the fraction
    EXPECT_DOUBLE_EQ(Geometry::xForTime(2.5, 400.0, 10.0), 100.0);
    EXPECT_DOUBLE_EQ(Geometry::xForTime(20.0, 400.0, 10.0), 400.0);
    EXPECT_DOUBLE_EQ(Geometry::xForTime(-1.0, 400.0, 10.0), 0.0);
    EXPECT_DOUBLE_EQ(Geometry::xForTime(0.0005, 0.0, 0.0), 0.5); // a strip of width 0 counts as 1, axis 0.001 s
    EXPECT_DOUBLE_EQ(Geometry::axisDuration(0.0), 0.001);
    EXPECT_DOUBLE_EQ(Geometry::xForTime(std::nan(""), 400.0, 10.0), 0.0);
}

} // namespace
} // namespace tavo
