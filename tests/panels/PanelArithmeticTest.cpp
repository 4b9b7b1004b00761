/*
 * Checks, with tables of inputs and expected results, how typed tempo text becomes a number and
 * how controller values become positions and widths of drawn bars. The functions are called
 * without an object and with plain values, so no window or state is needed. The loops go on after
 * a failed EXPECT, so each check prints the input of its row.
 */
#include "panels/BpmFieldEntry.h"
#include "panels/PerformanceIndicatorFill.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tavo {
namespace {

TEST(BpmFieldEntry, ParsesWholeNumbersStrictlyAndLimitsThemTo20Through300)
{
    struct Case
    {
        std::string entry;
        std::optional<std::uint32_t> bpm;
    };
    // Text that is a whole number always gives a tempo: out-of-range values are limited, even when
    // they have too many digits for 32 bits, where the sign picks 20 or 300. An empty optional is
    // kept for text that is not a whole number.
    for (const auto& c : {
             Case { "128", 128 }, Case { " 96\n", 96 }, Case { "+140", 140 }, Case { "500", 300 }, Case { "5", 20 },
             Case { "0", 20 }, Case { "-12", 20 }, Case { "99999999999999999999999999", 300 },
             Case { "-99999999999999999999999999", 20 }, Case { "", std::nullopt }, Case { "  ", std::nullopt },
             Case { "12a", std::nullopt }, Case { "120.5", std::nullopt }, Case { "1,000", std::nullopt },
             Case { "1 20", std::nullopt }, Case { "-", std::nullopt }, Case { "0x7F", std::nullopt },
             Case { "\xD9\xA1\xD9\xA2\xD9\xA0", std::nullopt } /* Arabic-Indic digits */ })
        EXPECT_EQ(BpmFieldEntry::parse(c.entry), c.bpm) << c.entry;
}

TEST(PerformanceIndicatorFill, TracksFillFromTheMiddleOrTheLeadingEdge)
{
    constexpr float w = 100.0f;
    struct Case
    {
        double value;
        bool centred;
        float fillX, fillWidth, markerX;
    };
    // The marker is 2 wide, so its left edge stops at 100 - 2 = 98. NaN compares false with both
    // limits, so it has a row of its own, which expects it to draw as 0.
    for (const auto& c : {
             Case { 0.0, true, 0.0f, 50.0f, 0.0f },      // pitch bend full down: the left half
             Case { 0.5, true, 50.0f, 2.0f, 50.0f },     // at rest: a sliver at the middle
             Case { 1.0, true, 50.0f, 50.0f, 98.0f },    // full up: the right half
             Case { 0.0, false, 0.0f, 2.0f, 0.0f },      // modulation 0: 2 wide, marker at the leading edge
             Case { 1.0, false, 0.0f, 100.0f, 98.0f },   // modulation 1: full, marker flush with the end
             Case { 1.7, false, 0.0f, 100.0f, 98.0f },   // above 1 draws as 1
             Case { -0.3, false, 0.0f, 2.0f, 0.0f },     // below 0 draws as 0
             Case { std::numeric_limits<double>::quiet_NaN(), false, 0.0f, 2.0f, 0.0f },
         })
    {
        const auto g = PerformanceIndicatorFill::slider(c.value, c.centred, w);
        EXPECT_FLOAT_EQ(g.fillX, c.fillX) << c.value << " centred " << c.centred;
        EXPECT_FLOAT_EQ(g.fillWidth, c.fillWidth) << c.value << " centred " << c.centred;
        EXPECT_FLOAT_EQ(g.markerX, c.markerX) << c.value << " centred " << c.centred;
    }
    // A bend from -1 to 1 is shown as (bend + 1) / 2, so rest lands on 0.5, the middle of a
    // centred slider.
    EXPECT_FLOAT_EQ(PerformanceIndicatorFill::pitchBendShown(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(PerformanceIndicatorFill::pitchBendShown(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(PerformanceIndicatorFill::pitchBendShown(1.0f), 1.0f);
}

TEST(PerformanceIndicatorFill, BarsLightAtTheirThresholdsAndShowAtLeastATenthAndABit)
{
    constexpr float w = 200.0f;
    struct Case
    {
        const char* name;
        float value;
        bool lit;
        float fill;
    };
    // Sustain lights at 0.5 itself, expression only above 0.01. A lit bar has a minimum fill:
    // 0.011 of 200 would be 2.2 but 24 is expected, while 0.3 gives its true 60.
    for (const auto& c : {
             Case { "sustain", 0.49f, false, 0.0f }, Case { "sustain", 0.5f, true, 100.0f },
             Case { "sustain", 1.0f, true, 200.0f }, Case { "expression", 0.01f, false, 0.0f },
             Case { "expression", 0.011f, true, 24.0f }, Case { "expression", 0.3f, true, 60.0f },
         })
    {
        const bool sustain = std::string(c.name) == "sustain";
        const bool lit = sustain ? PerformanceIndicatorFill::sustainLit(c.value)
                                 : PerformanceIndicatorFill::expressionLit(c.value);
        EXPECT_EQ(lit, c.lit) << c.name << " " << c.value;
        EXPECT_NEAR(PerformanceIndicatorFill::lineFillWidth(c.value, lit, w), c.fill, 1e-3f) << c.name << " " << c.value;
    }
    // The caller decides whether the bar is lit; with true, 0.9 would fill 180.
    EXPECT_FLOAT_EQ(PerformanceIndicatorFill::lineFillWidth(0.9, false, w), 0.0f) << "unlit shows no fill";
    EXPECT_FLOAT_EQ(PerformanceIndicatorFill::lineFillWidth(3.0, true, w), w) << "above 1 draws as 1";
}

} // namespace
} // namespace tavo
