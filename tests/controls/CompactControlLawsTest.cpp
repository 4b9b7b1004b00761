/*
 * Checks the arithmetic behind the compact strip controls apart from any component: fader drags,
 * typed badge values, note names, transpose and split tracks, and knobs. The functions take
 * positions, sizes and current values as arguments and return results, so each table row stands
 * alone. Those that propose a write return an empty optional when there is nothing to change.
 * Input is limited to the range before it is compared with the current value, so dragging on past
 * an end writes nothing more.
 */
#include "controls/FaderDragLaw.h"
#include "controls/IntBadgeEntry.h"
#include "controls/KnobLaw.h"
#include "controls/NoteName.h"
#include "controls/TrackLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tavo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The position is 1 - y / height, held between 0 and 1, because y grows downwards: 25 of 100 gives
// 0.75. A height of zero or less gives no position at all, which avoids the division.
TEST(FaderDragLaw, ThePressedPointIsThePositionTopOneBottomZero)
{
    struct Case
    {
        double y, height;
        std::optional<float> position;
    };
    // In the last row a y that is not a number gives the bottom, so a broken coordinate turns the
    // fader down and not up.
    const Case cases[] = {
        { 0.0, 100.0, 1.0f },     // the very top
        { 100.0, 100.0, 0.0f },   // the bottom edge
        { 25.0, 100.0, 0.75f },   // three quarters: 0 dB
        { -40.0, 100.0, 1.0f },   // above the bar
        { 900.0, 100.0, 0.0f },   // far below the bar
        { 50.0, 0.0, std::nullopt }, // a bar without height does nothing
        { 50.0, -5.0, std::nullopt },
        { nan, 100.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " h " << c.height);
        EXPECT_EQ(FaderDragLaw::positionAt(c.y, c.height), c.position);
    }
}

// The fill is position * height, with the position first held to 0 to 1: 1.7 fills the 100 points
// and -0.2 none. A position that is not a number draws an empty bar.
TEST(FaderDragLaw, TheFillStandsOnTheBottomAndNeverLeavesTheBar)
{
    EXPECT_DOUBLE_EQ(FaderDragLaw::fillHeight(0.0f, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(FaderDragLaw::fillHeight(0.75f, 100.0), 75.0);
    EXPECT_DOUBLE_EQ(FaderDragLaw::fillHeight(1.0f, 100.0), 100.0);
    EXPECT_DOUBLE_EQ(FaderDragLaw::fillHeight(1.7f, 100.0), 100.0);
    EXPECT_DOUBLE_EQ(FaderDragLaw::fillHeight(-0.2f, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(FaderDragLaw::fillHeight(std::numeric_limits<float>::quiet_NaN(), 100.0), 0.0);
}

TEST(IntBadgeEntry, ParsesOnlyASignedDecimalInteger)
{
    struct Case
    {
        const char* entry;
        std::optional<std::int64_t> value;
    };
    // White space is dropped at the ends but not inside, one sign may lead, and the rest must be
    // ASCII digits. Both 64-bit limits parse and one step beyond either fails, so a number that is
    // too long is refused and not wrapped or cut.
    const Case cases[] = {
        { "7", 7 },
        { "+7", 7 },
        { "-12", -12 },
        { "-0", 0 },
        { "  42 \n", 42 },
        { "\t-3\r\n", -3 },
        { "007", 7 },
        { "9223372036854775807", std::numeric_limits<std::int64_t>::max() },
        { "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
        { "9223372036854775808", std::nullopt },  // beyond 64 bits
        { "-9223372036854775809", std::nullopt },
        { "99999999999999999999999", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "+", std::nullopt },
        { "-", std::nullopt },
        { "+-3", std::nullopt },
        { "--3", std::nullopt },
        { "1 2", std::nullopt },
        { "1.5", std::nullopt },
        { "abc", std::nullopt },
        { "C4", std::nullopt },
        { "12a", std::nullopt },
        { "\xef\xbc\x91", std::nullopt }, // a full-width digit is not an ASCII digit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(IntBadgeEntry::parse(c.entry), c.value);
    }
}

// A commit parses the entry, clamps it and then compares it with the current value. That order
// matters: "500" over 0 writes 48, but over 48 it writes nothing.
TEST(IntBadgeEntry, ACommitClampsToTheRangeAndWritesOnlyAChange)
{
    const IntBadgeEntry::Range range { -48, 48 };
    struct Case
    {
        const char* entry;
        std::int64_t current;
        std::optional<std::int64_t> written;
    };
    // Entries that do not parse leave the value alone. The lowest 64-bit number is valid input and
    // must clamp to -48 without overflowing on the way.
    const Case cases[] = {
        { "500", 0, 48 },
        { "-500", 0, -48 },
        { "60", 0, 48 },
        { "12", 12, std::nullopt },  // the current value: no write
        { "500", 48, std::nullopt }, // clamps onto the current value
        { "+7", 0, 7 },
        { "x", 0, std::nullopt },
        { "", 3, std::nullopt },
        { "-9223372036854775808", 0, -48 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(IntBadgeEntry::commit(c.entry, c.current, range), c.written);
    }
    // The draft has no plus sign, unlike TrackLaw::signedText, and is in a form that parse
    // accepts, so committing it untouched gives the same value.
    EXPECT_EQ(IntBadgeEntry::draftFor(60), "60");
    EXPECT_EQ(IntBadgeEntry::draftFor(-5), "-5");
    EXPECT_EQ(IntBadgeEntry::draftFor(0), "0");
}

// The octave is note / 12 - 1 and the remainder picks the name: 60 is 5 * 12, so C4. Numbers above
// 127 are not clamped: 255 is 21 * 12 + 3, so D#20.
TEST(NoteName, NamesPitchClassAndOctave)
{
    EXPECT_EQ(noteName(60), "C4");
    EXPECT_EQ(noteName(0), "C-1");
    EXPECT_EQ(noteName(127), "G9");
    EXPECT_EQ(noteName(21), "A0");
    EXPECT_EQ(noteName(22), "A#0");
    EXPECT_EQ(noteName(108), "C8");
    EXPECT_EQ(noteName(255), "D#20");
    EXPECT_EQ(noteName(11), "B-1");
}

TEST(TransposeTrack, ADragTakesTheNearestValueWithHalvesAwayFromZero)
{
    struct Case
    {
        double x, width;
        std::int64_t value;
    };
    // The range -48 to 48 on 96 points gives one step per point, so the value is x - 48 before
    // rounding: 48.5 gives 0.5 and becomes 1, 47.5 gives -0.5 and becomes -1. In the row with x
    // 0.5 and width 0.2, dividing by the real width would land at the top end; with the width
    // taken as 1 it is the middle.
    const Case cases[] = {
        { 0.0, 96.0, -48 },  { 96.0, 96.0, 48 },   { 48.0, 96.0, 0 },   { 50.0, 96.0, 2 },
        { 47.0, 96.0, -1 },  { 48.5, 96.0, 1 },    // exactly half a step above zero
        { 47.5, 96.0, -1 },  // exactly half a step below zero: away from zero
        { -30.0, 96.0, -48 }, { 300.0, 96.0, 48 }, { 1.0, 0.2, 48 }, { 0.5, 0.2, 0 }, // narrower than 1 point counts as 1
        { nan, 96.0, -48 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width);
        EXPECT_EQ(TrackLaw::valueAt(c.x, c.width, -48, 48), c.value);
    }
}

// The last argument is the current value, and the comparison comes after rounding. 50.4 means 2.4,
// which rounds to the 2 already held, so small movements within a step cause no writes.
TEST(TransposeTrack, ADragStepReportsOnlyAChange)
{
    EXPECT_EQ(TrackLaw::transposeDrag(50.0, 96.0, -48, 48, 0), 2);
    EXPECT_EQ(TrackLaw::transposeDrag(50.0, 96.0, -48, 48, 2), std::nullopt);
    EXPECT_EQ(TrackLaw::transposeDrag(50.4, 96.0, -48, 48, 2), std::nullopt);
}

TEST(TransposeTrack, TheBarRunsFromTheMiddleToTheKnob)
{
    struct Case
    {
        std::int64_t value;
        double knob, barStart, barWidth;
    };
    // The knob stands at (value + 48) / 96 of the width. The bar starts at whichever lies further
    // left, knob or middle, so its width is never negative: 12 runs from 48 to 60, and -48 from 0
    // to 48.
    const Case cases[] = {
        { 0, 48.0, 48.0, 0.0 },
        { -48, 0.0, 0.0, 48.0 },
        { 48, 96.0, 48.0, 48.0 },
        { 12, 60.0, 48.0, 12.0 },
        { 100, 96.0, 48.0, 48.0 }, // a value outside the range is drawn at its end
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(TrackLaw::position(c.value, -48, 48, 96.0), c.knob);
        const auto bar = TrackLaw::transposeBar(c.value, -48, 48, 96.0);
        EXPECT_DOUBLE_EQ(bar.start, c.barStart);
        EXPECT_DOUBLE_EQ(bar.width, c.barWidth);
    }
    // Zero carries a plus as well.
    EXPECT_EQ(TrackLaw::signedText(0), "+0");
    EXPECT_EQ(TrackLaw::signedText(7), "+7");
    EXPECT_EQ(TrackLaw::signedText(-48), "-48");
}

// Each thumb is limited by the other: the low one moves between the minimum and the high note, the
// high one between the low note and the maximum. The limit is applied before comparing with the
// current note, so pushing on against it writes nothing.
TEST(SplitRangeTrack, ThumbsKeepTheEndsInOrder)
{
    // 0…127 on a track 127 points wide: one note per point.
    struct Case
    {
        // Chooses which of the two drag functions the row tests.
        bool lowThumb;
        double x;
        std::int64_t low, high;
        std::optional<std::int64_t> written;
    };
    // The last two rows fix the rounding: 90.4 gives 90, and exactly half a note, 90.5, goes up to
    // 91.
    const Case cases[] = {
        { true, 60.0, 0, 127, 60 },
        { true, 100.0, 40, 80, 80 },   // dragged past the high thumb: stops at the high note
        { true, 40.0, 40, 80, std::nullopt },
        { false, 20.0, 40, 80, 40 },   // dragged below the low thumb: stops at the low note
        { false, 500.0, 40, 127, std::nullopt },
        { false, 127.0, 127, 127, std::nullopt }, // both at the top: no drag separates them
        { true, 126.0, 127, 127, 126 },
        { false, 90.4, 40, 80, 90 },
        { false, 90.5, 40, 80, 91 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.lowThumb ? "low" : "high") << " at " << c.x);
        const auto written = c.lowThumb ? TrackLaw::splitLowDrag(c.x, 127.0, 0, 127, c.low, c.high)
                                        : TrackLaw::splitHighDrag(c.x, 127.0, 0, 127, c.low, c.high);
        EXPECT_EQ(written, c.written);
    }
}

TEST(SplitRangeTrack, BarAndThumbGrabbing)
{
    // 127 steps on 254 points make two points per note, so the full range must fill the track
    // exactly.
    const auto full = TrackLaw::splitBar(0, 127, 0, 127, 254.0);
    EXPECT_DOUBLE_EQ(full.start, 0.0);
    EXPECT_DOUBLE_EQ(full.width, 254.0);
    const auto reversed = TrackLaw::splitBar(90, 30, 0, 127, 127.0); // never a negative width
    EXPECT_DOUBLE_EQ(reversed.width, 0.0);

    using Thumb = TrackLaw::SplitThumb;
    struct Case
    {
        double x, y, xLow, xHigh;
        std::optional<Thumb> thumb;
    };
    // Both directions count. At x 40 a press at y 7 takes the low thumb, while one at y 0.5 misses
    // it; at x 65 the press is 25 points from either thumb and takes neither.
    const Case cases[] = {
        { 60.0, 7.0, 60.0, 60.0, Thumb::high }, // on one note: the high thumb lies on top
        { 40.0, 7.0, 40.0, 90.0, Thumb::low },
        { 95.0, 7.0, 40.0, 90.0, Thumb::high },
        { 65.0, 7.0, 40.0, 90.0, std::nullopt }, // the track beside the thumbs takes no drag
        { 40.0, 0.5, 40.0, 90.0, std::nullopt },
        { 45.0, 12.0, 40.0, 90.0, Thumb::low },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(TrackLaw::splitThumbAt(c.x, c.y, 14.0, c.xLow, c.xHigh), c.thumb);
    }
}

// The proposal is clamped to 0 to 1 first and then compared with the current value, so 1.7 over
// 0.5 writes 1.0 but 1.3 over 1.0 writes nothing. A difference of 0.00005 is too small to be
// written.
TEST(KnobLaw, TheWriterClampsAndSkipsTinyChanges)
{
    struct Case
    {
        float proposed, current;
        std::optional<float> written;
    };
    // The last two rows treat a value that is not a number differently by side: as a proposal it
    // is dropped, as the current value it must give way to a good one. A plain check on the size
    // of the difference would fail there, because comparisons with such a number are false.
    const Case cases[] = {
        { 0.6f, 0.5f, 0.6f },
        { 1.7f, 0.5f, 1.0f },
        { -3.0f, 0.5f, 0.0f },
        { 1.3f, 1.0f, std::nullopt },  // past the end: nothing left to change
        { 0.50005f, 0.5f, std::nullopt },
        { 0.5f, 0.5f, std::nullopt },
        { std::numeric_limits<float>::quiet_NaN(), 0.5f, std::nullopt },
        { 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.proposed << " over " << c.current);
        const auto written = KnobLaw::write(c.proposed, c.current);
        ASSERT_EQ(written.has_value(), c.written.has_value());
        if (written)
        {
            EXPECT_FLOAT_EQ(*written, *c.written);
        }
    }
}

// The proposal is start + (dx - dy) / 160, with dy negative upwards. 40 right and 40 up add up to
// 80 points, half the range, so 0.5 becomes 1.0.
TEST(KnobLaw, DragTravelsTheRangeIn160Points)
{
    EXPECT_FLOAT_EQ(KnobLaw::dragProposal(0.0f, 160.0f, 0.0f), 1.0f);  // right
    EXPECT_FLOAT_EQ(KnobLaw::dragProposal(0.5f, 0.0f, -80.0f), 1.0f); // up
    EXPECT_FLOAT_EQ(KnobLaw::dragProposal(0.3f, 50.0f, 50.0f), 0.3f); // right and down cancel
    EXPECT_FLOAT_EQ(KnobLaw::dragProposal(0.5f, 40.0f, -40.0f), 1.0f); // diagonal up-right counts both
}

TEST(KnobLaw, DialAnglesAndArcs)
{
    // The pointer turns 270 degrees over the range, -135 + 270 * value, with the centre pointing
    // straight up at 0.
    EXPECT_DOUBLE_EQ(KnobLaw::pointerAngleDegrees(0.0f), -135.0);
    EXPECT_DOUBLE_EQ(KnobLaw::pointerAngleDegrees(0.5f), 0.0);
    EXPECT_DOUBLE_EQ(KnobLaw::pointerAngleDegrees(1.0f), 135.0);
    // Arc ends are given as fractions of a full circle instead, with 0.5 at the top, and the
    // track's two ends must meet the pointer's end angles.
    EXPECT_DOUBLE_EQ(KnobLaw::fractionToAngleDegrees(KnobLaw::track.from), -135.0);
    EXPECT_DOUBLE_EQ(KnobLaw::fractionToAngleDegrees(0.5), 0.0);
    EXPECT_DOUBLE_EQ(KnobLaw::fractionToAngleDegrees(KnobLaw::track.to), 135.0);

    struct Case
    {
        float value;
        double boostTo, boostOpacity, cutFrom, cutOpacity, reverbTo;
    };
    // A value maps to the fraction 0.125 + 0.75 * value, so 0.75 gives 0.6875. The boost arc ends
    // there above the centre and the cut arc starts there below it; the arc not in use shrinks to
    // 0.5 and has opacity 0. Values outside 0 to 1 are drawn as the nearest end.
    const Case cases[] = {
        { 0.5f, 0.5, 1.0, 0.5, 0.0, 0.5 },       // gain at centre: both arcs of zero length
        { 0.0f, 0.5, 0.0, 0.125, 1.0, 0.125 },   // cut arc over the whole left half
        { 1.0f, 0.875, 1.0, 0.5, 0.0, 0.875 },   // reverb arc over the whole track
        { 0.75f, 0.6875, 1.0, 0.5, 0.0, 0.6875 },
        { 0.25f, 0.5, 0.0, 0.3125, 1.0, 0.3125 },
        { 2.0f, 0.875, 1.0, 0.5, 0.0, 0.875 },
        { -1.0f, 0.5, 0.0, 0.125, 1.0, 0.125 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const auto boost = KnobLaw::gainBoostArc(c.value);
        const auto cut = KnobLaw::gainCutArc(c.value);
        // Both gain arcs are tied to the centre, boost by its start and cut by its end, so they
        // grow away from the top in opposite directions, while the reverb arc grows from the left
        // end of the track.
        EXPECT_DOUBLE_EQ(boost.from, 0.5);
        EXPECT_DOUBLE_EQ(boost.to, c.boostTo);
        EXPECT_DOUBLE_EQ(boost.opacity, c.boostOpacity);
        EXPECT_DOUBLE_EQ(cut.from, c.cutFrom);
        EXPECT_DOUBLE_EQ(cut.to, 0.5);
        EXPECT_DOUBLE_EQ(cut.opacity, c.cutOpacity);
        EXPECT_DOUBLE_EQ(KnobLaw::reverbArc(c.value).from, 0.125);
        EXPECT_DOUBLE_EQ(KnobLaw::reverbArc(c.value).to, c.reverbTo);
    }
}

} // namespace
} // namespace tavo
