#include "app/KeyboardRangeArithmetic.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavo {
namespace {

using namespace KeyboardRangeArithmetic;

TEST(KeyboardRangeArithmetic, ShowsTheStartNoteAsPitchClassAndOctave)
{
    struct Case
    {
        int start, pitch, octave;
    };
    for (const auto& c : { Case { 21, 9, 0 }, Case { 60, 0, 4 }, Case { 5, 5, -1 }, Case { 0, 0, -1 },
                           Case { 12, 0, 0 }, Case { 127, 7, 9 }, Case { 255, 3, 20 } })
    {
        EXPECT_EQ(pitchClass(c.start), c.pitch) << c.start;
        EXPECT_EQ(shownOctave(c.start), c.octave) << c.start;
    }
}

TEST(KeyboardRangeArithmetic, PickerAndNudgesKeepTheOctaveAndNeverWrap)
{
    struct Case
    {
        int start;
        int pitch;       // picker choice
        int fromPicker;  // start after choosing the pitch class
        int down, up;    // start after one octave nudge
    };
    for (const auto& c : {
             Case { 21, 0, 12, 21, 33 },      // A0: "C" gives 12; down stays at octave 0, up gives A1
             Case { 12, 0, 12, 12, 24 },      // C0: down rewrites the same note
             Case { 60, 0, 60, 48, 72 },      // C4
             Case { 108, 11, 119, 96, 108 },  // C8: up stays at octave 8
             Case { 5, 11, 11, 17, 17 },      // F-1 from a file: both nudges land in octave 0
             Case { 119, 0, 108, 107, 119 },  // B8
             Case { 127, 9, 129, 115, 115 },  // G9 from a file: both nudges come back to octave 8
             Case { 252, 11, 255, 108, 108 }, // C20 from a file: the picker's note is limited to a byte
             Case { 255, 0, 252, 111, 111 },
         })
    {
        EXPECT_EQ(startForPitchClass(c.start, c.pitch), c.fromPicker) << c.start;
        EXPECT_EQ(startAfterOctaveDown(c.start), c.down) << c.start;
        EXPECT_EQ(startAfterOctaveUp(c.start), c.up) << c.start;
        for (const int nudged : { int(startAfterOctaveDown(c.start)), int(startAfterOctaveUp(c.start)) })
        {
            EXPECT_GE(shownOctave(nudged), lowestNudgedOctave) << c.start;
            EXPECT_LE(shownOctave(nudged), highestNudgedOctave) << c.start;
        }
    }
    EXPECT_EQ(startForPitchClass(60, 40), 71) << "a pitch class past B is B";
    EXPECT_EQ(startForPitchClass(60, -3), 60) << "a pitch class below C is C";
}

TEST(KeyboardRangeArithmetic, SliderValuesBecomeKeyCountsWithoutOverflow)
{
    struct Case
    {
        double value;
        std::optional<std::uint8_t> count;
    };
    for (const auto& c : { Case { 61.0, 61 }, Case { 61.9, 61 }, Case { 12.0, 12 }, Case { 300.0, 255 },
                           Case { -4.0, 0 }, Case { std::numeric_limits<double>::infinity(), 255 },
                           Case { std::numeric_limits<double>::quiet_NaN(), std::nullopt } })
        EXPECT_EQ(keyCountForSliderValue(c.value), c.count) << c.value;
}

} // namespace
} // namespace tavo
