/*
 * Checks how a strip's control positions become decibels, linear gain and label text. Each test
 * runs a table of positions through static functions that keep no state, so the rows do not depend
 * on their order. The tables cover both ends, positions outside 0 to 1 and a position that is not
 * a number, which each of the three scales treats as the top.
 */
#include "controls/ChannelFaderScale.h"
#include "controls/ChannelGainScale.h"
#include "controls/ChannelReverbScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tavo {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One row: a position and the three results expected from it. The gain follows from the decibels
// as 10^(dB/20), so -20 dB gives 0.1.
struct FaderCase
{
    float position;
    std::optional<double> decibels; // none: silence
    float linear;
    const char* label;
};

TEST(ChannelFaderScale, FollowsTheBreakpointTable)
{
    // Silence includes 0.0001 itself; just above it the scale starts near -60 dB. Between points
    // it runs straight: 0.8 lies a fifth of the way from 0.75 (0 dB) to 1.0 (6 dB), which gives
    // 1.2 dB.
    const FaderCase cases[] = {
        { 0.0f, std::nullopt, 0.0f, "-inf dB" },
        { -0.5f, std::nullopt, 0.0f, "-inf dB" },
        { 0.0001f, std::nullopt, 0.0f, "-inf dB" },
        { 0.00011f, -59.956, 0.0010050f, "-60.0 dB" },
        { 0.03f, -48.0, 0.0039811f, "-48.0 dB" },
        { 0.2f, -20.0, 0.1f, "-20.0 dB" },
        { 0.5f, -6.0, 0.5011872f, "-6.0 dB" },
        { 0.7f, -1.5, 0.8413951f, "-1.5 dB" },
        { 0.75f, 0.0, 1.0f, "0.0 dB" },
        { 0.8f, 1.2, 1.1481536f, "1.2 dB" },
        { 0.85f, 2.4, 1.3182567f, "2.4 dB" },
        { 1.0f, 6.0, 1.9952623f, "6.0 dB" },
        { 3.0f, 6.0, 1.9952623f, "6.0 dB" },
        { nan, 6.0, 1.9952623f, "6.0 dB" }, // a position that is not a number counts as the top
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        const auto db = ChannelFaderScale::decibels(c.position);
        // Must stop the test on a mismatch, since both optionals are read below once db holds a
        // value.
        ASSERT_EQ(db.has_value(), c.decibels.has_value());
        if (db)
        {
            EXPECT_NEAR(*db, *c.decibels, 0.001);
        }
        // The tolerance scales with the gain; the small constant leaves some room at silence,
        // where the scaled part is zero.
        EXPECT_NEAR(ChannelFaderScale::linearGain(c.position), c.linear, c.linear * 1e-4f + 1e-9f);
        EXPECT_EQ(ChannelFaderScale::label(c.position), c.label);
    }
}

TEST(ChannelFaderScale, AStepOnABreakpointGivesThatPointExactly)
{
    // Compares without tolerance, so a breakpoint must return its table value and not an
    // interpolated one that is off by rounding. Index 0 is not checked.
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(ChannelFaderScale::decibels(ChannelFaderScale::points[i].position),
                  ChannelFaderScale::points[i].decibels);
}

TEST(ChannelFaderScale, ATinyNegativeValueKeepsItsSignInTheLabel)
{
    // Just below 0.75 the decibels are a hair below zero: the label keeps the minus sign.
    EXPECT_EQ(ChannelFaderScale::label(0.7499999f), "-0.0 dB");
}

TEST(ChannelGainScale, IsLinearInDecibelsBetweenPlusAndMinus24)
{
    struct Case
    {
        float value;
        double decibels;
        float linear;
        const char* label;
    };
    // The decibels are -24 + 48 * value, so 0.75 gives 12. Unlike the fader's label, this one puts
    // a plus before positive values, but not when they round to zero: 0.501 is 0.048 dB and reads
    // "0.0 dB".
    const Case cases[] = {
        { 0.0f, -24.0, 0.0630957f, "-24.0 dB" },  { -1.0f, -24.0, 0.0630957f, "-24.0 dB" },
        { 0.25f, -12.0, 0.2511886f, "-12.0 dB" }, { 0.5f, 0.0, 1.0f, "0.0 dB" },
        { 0.501f, 0.048, 1.0055417f, "0.0 dB" },  { 0.75f, 12.0, 3.9810717f, "+12.0 dB" },
        { 1.0f, 24.0, 15.848932f, "+24.0 dB" },   { 7.0f, 24.0, 15.848932f, "+24.0 dB" },
        { nan, 24.0, 15.848932f, "+24.0 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(ChannelGainScale::decibels(c.value), c.decibels, 0.001);
        EXPECT_NEAR(ChannelGainScale::linearGain(c.value), c.linear, c.linear * 1e-5f);
        EXPECT_EQ(ChannelGainScale::label(c.value), c.label);
    }
    EXPECT_EQ(ChannelGainScale::minimumDecibels, -24.0);
    EXPECT_EQ(ChannelGainScale::maximumDecibels, 24.0);
}

TEST(ChannelReverbScale, ShowsAWholePercentage)
{
    // Rounds to the nearest whole percent, with 12.5 going up to 13 and 99.4 down to 99. Values
    // outside the range are held at 0% or 100%.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "0%" }, { -0.3f, "0%" }, { 0.125f, "13%" }, { 0.5f, "50%" }, { 0.994f, "99%" },
        { 1.0f, "100%" }, { 2.0f, "100%" }, { nan, "100%" },
    };
    for (const auto& [value, label] : cases)
        EXPECT_EQ(ChannelReverbScale::label(value), label) << value;
}

} // namespace
} // namespace tavo
