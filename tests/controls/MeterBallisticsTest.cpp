/*
 * Pins down the meter arithmetic without any component or clock. A level is scaled from decibels
 * to 0 to 1, stabilise turns it into a target that rises at once and falls gradually, and animate
 * moves the displayed value and the peak hold towards it. A Side carries this state from tick to
 * tick, so the expected numbers depend on the order of the calls. The last tests cover the segment
 * maths and the master's gain.
 */
#include "controls/MeterBallistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavo {
namespace {

using namespace MeterBallistics;

double fromDecibels(double db)
{
    return std::pow(10.0, db / 20.0);
}

// One tick of a meter side fed with a level: sample (scale, stabilise), then animate.
void tick(Side& side, double level, bool hold = true)
{
    // Stabilise has to come first, since it sets the target that animate moves towards.
    stabilise(side, scale(level, 0.0));
    animate(side, hold, 120.0);
}

TEST(MeterScale, MapsDecibelsAboveTheFloorOntoZeroToOne)
{
    struct Case
    {
        double level, calibration, scaled;
    };
    // The expected value is ((dB + 48) / 48) to the power 0.9. So −24 dB gives 0.5^0.9 ≈ 0.536,
    // and −30 dB with a calibration of 6 gives the same. Zero, negative and NaN levels come out as
    // 0.
    const Case cases[] = {
        { 1.0, 0.0, 1.0 },
        { 4.0, 0.0, 1.0 }, // above 0 dB
        { fromDecibels(-24.0), 0.0, std::pow(0.5, 0.9) },
        { fromDecibels(-48.1), 0.0, 0.0 },
        { fromDecibels(-47.9), 0.0, std::pow(0.1 / 48.0, 0.9) },
        { 1e-6, 0.0, 0.0 },
        { 0.0, 0.0, 0.0 },
        { -1.0, 0.0, 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0 },
        { fromDecibels(-30.0), 6.0, std::pow(0.5, 0.9) }, // calibration is added before mapping
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(scale(c.level, c.calibration), c.scaled, 1e-12);
    }
    EXPECT_NEAR(scale(fromDecibels(-24.0), 0.0), 0.536, 0.001);
}

TEST(MeterStabiliser, TakesARiseAtOnceFallsByAThirdAndIgnoresTheFloor)
{
    Side side;
    stabilise(side, 0.8);
    EXPECT_DOUBLE_EQ(side.stabilized, 0.8);
    EXPECT_DOUBLE_EQ(side.target, 0.8);
    stabilise(side, 0.0);
    EXPECT_NEAR(side.stabilized, 0.8 * 0.66, 1e-12);
    stabilise(side, 0.019); // below the threshold: counts as 0
    EXPECT_NEAR(side.stabilized, 0.8 * 0.66 * 0.66, 1e-12);
    // The value goes 0.8, 0.528, 0.348 and now 0.237: a fall covers 34 % of the gap, here down to
    // 0.02 and not to 0.
    stabilise(side, 0.02); // at the threshold it counts
    EXPECT_NEAR(side.stabilized, 0.8 * 0.66 * 0.66 - (0.8 * 0.66 * 0.66 - 0.02) * 0.34, 1e-12);
    stabilise(side, 0.9);
    EXPECT_DOUBLE_EQ(side.stabilized, 0.9);
}

TEST(MeterBallistics, FullScaleReachesTheTopOnTheTenthTick)
{
    Side side;
    for (int t = 1; t <= 10; ++t)
    {
        tick(side, 1.0);
        SCOPED_TRACE(t);
        // A rise closes 98 % of the gap, so the first tick shows 0.98, and 22 × 0.98 = 21.56
        // counts as 21. The top segment needs exactly 1.0, hence the exact comparison below.
        if (t < 10)
        {
            EXPECT_LT(side.displayed, 1.0);
            EXPECT_EQ(litSegmentCount(22, side.displayed), 21);
        }
    }
    EXPECT_EQ(side.displayed, 1.0);
    EXPECT_EQ(litSegmentCount(22, side.displayed), 22);
}

TEST(MeterBallistics, MinusTwentyFourDecibelsSettlesOnElevenSegments)
{
    Side side;
    for (int t = 0; t < 40; ++t)
        tick(side, fromDecibels(-24.0));
    EXPECT_NEAR(side.displayed, 0.536, 0.001);
    EXPECT_EQ(litSegmentCount(22, side.displayed), 11);
}

TEST(MeterBallistics, AfterABurstTheDisplayFallsSlowerThanTheStabiliser)
{
    Side side;
    for (int t = 0; t < 20; ++t)
        tick(side, 1.0);
    tick(side, 0.0);
    EXPECT_NEAR(side.stabilized, 0.66, 1e-12);
    // The stabiliser drops to 0.66 while the display covers just 24 % of that gap, to 0.9184. The
    // rise that follows takes it to about 0.998.
    EXPECT_NEAR(side.displayed, 1.0 - (1.0 - 0.66) * 0.24, 1e-12);
    const double before = side.displayed;
    tick(side, 1.0); // a new rise: stabiliser at once, display by 98 % of the gap
    EXPECT_DOUBLE_EQ(side.stabilized, 1.0);
    EXPECT_NEAR(side.displayed, before + (1.0 - before) * 0.98, 1e-12);
}

TEST(MeterPeakHold, StaysTwentySevenTicksThenFallsToTheDisplay)
{
    Side side;
    side.hold = 0.0;
    side.target = 0.0;
    // A peak straight onto the display, then silence.
    side.displayed = 0.9;
    side.target = 0.9;
    animate(side, true, 120.0);
    ASSERT_DOUBLE_EQ(side.hold, 0.9);
    ASSERT_DOUBLE_EQ(side.holdTime, holdSeconds);

    side.target = 0.0;
    int ticksAtPeak = 0;
    // Exact comparison works because the hold is left untouched while its time runs. The limit of
    // 100 ends the loop should the hold never fall.
    while (side.hold == 0.9 && ticksAtPeak < 100)
    {
        animate(side, true, 120.0);
        if (side.hold == 0.9)
            ++ticksAtPeak;
    }
    EXPECT_EQ(ticksAtPeak, 27);
    // The 28th silent tick is the first to lower the hold, by one step of 0.055.
    EXPECT_NEAR(side.hold, 0.9 - 0.055, 1e-12);
    for (int t = 0; t < 40; ++t)
    {
        animate(side, true, 120.0);
        EXPECT_GE(side.hold, side.displayed);
    }
    // The hold falls in steps until it meets the display, then moves along with it instead of
    // dropping below.
    EXPECT_DOUBLE_EQ(side.hold, side.displayed);
}

TEST(MeterPeakHold, DisabledHoldFollowsTheDisplay)
{
    Side side;
    for (int t = 0; t < 5; ++t)
        tick(side, 1.0, false);
    tick(side, 0.0, false);
    EXPECT_DOUBLE_EQ(side.hold, side.displayed);
    EXPECT_DOUBLE_EQ(side.holdTime, 0.0);
}

TEST(MeterSegments, ColoursHeightsAndLighting)
{
    // 22 segments: 1–15 green, 16–20 amber, 21 and 22 red (counted from 1 at the bottom).
    for (int i = 0; i < 22; ++i)
    {
        SCOPED_TRACE(i);
        const auto expected = i < 15 ? Zone::green : (i < 20 ? Zone::amber : Zone::red);
        EXPECT_EQ(zone(i, 22), expected);
    }
    EXPECT_DOUBLE_EQ(segmentHeight(100.0, 22), 79.0 / 22.0);
    // The 21 gaps alone exceed a height of 10, so the division would go negative without the
    // minimum. Zero segments give 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(segmentHeight(10.0, 22), 1.0); // never thinner than one point
    EXPECT_DOUBLE_EQ(segmentHeight(100.0, 0), 0.0);
    EXPECT_EQ(litSegmentCount(0, 1.0), 0);
    EXPECT_EQ(litSegmentCount(22, 0.0), 0);
    EXPECT_EQ(litSegmentCount(22, 0.5), 11);
    // Half of 22 lights 11 segments, which are indices 0 to 10.
    EXPECT_TRUE(isLit(10, 22, 0.5));
    EXPECT_FALSE(isLit(11, 22, 0.5));
}

TEST(MeterAggregate, TheMasterFaderWeighsTheSum)
{
    // The fader has unity gain at 0.75, not at 1, and a mute overrides it.
    EXPECT_FLOAT_EQ(aggregateGain(0.75f, false), 1.0f);
    EXPECT_NEAR(aggregateGain(0.5f, false), 0.5012f, 1e-4);
    EXPECT_FLOAT_EQ(aggregateGain(0.75f, true), 0.0f);
    EXPECT_FLOAT_EQ(aggregateGain(0.0f, false), 0.0f); // the lowest fader gives minus infinity
}

} // namespace
} // namespace tavo
