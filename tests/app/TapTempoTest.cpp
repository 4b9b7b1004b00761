/*
 * Feeds tap times in seconds to TapTempo and checks the tempo each tap gives, the taps it keeps
 * and the limits of clampTempo. A tempo is 60 divided by the mean interval of the kept taps,
 * rounded and held between 20 and 300. Times are passed in, so no test has to wait.
 */
#include "app/TapTempo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavo {
namespace {

// taps and tempos run in parallel and need the same length; nullopt stands for a tap that sets no
// tempo.
struct TapSeries
{
    std::string name;
    std::vector<double> taps;                          // seconds
    std::vector<std::optional<std::uint32_t>> tempos; // what each tap sets
};

TEST(TapTempo, SeriesOfTapsGiveTheRoundedLimitedTempo)
{
    // For 0.0, 0.5, 1.5 the mean interval is 0.75 s, which gives 80. A gap of 0.19 s would give
    // 315.8 and is held at 300.
    const std::vector<TapSeries> cases {
        { "half a second apart", { 0.0, 0.5, 1.0 }, { std::nullopt, 120, 120 } },
        { "pause over two seconds starts a new series",
          { 0.0, 0.5, 2.6, 3.1 },
          { std::nullopt, 120, std::nullopt, 120 } },
        { "exactly two seconds is too old", { 0.0, 2.0 }, { std::nullopt, std::nullopt } },
        { "too fast is limited to 300", { 0.0, 0.19 }, { std::nullopt, 300 } },
        { "171.43 rounds down", { 0.0, 0.35 }, { std::nullopt, 171 } },
        { "170.02 rounds down", { 0.0, 0.3529 }, { std::nullopt, 170 } },
        { "exactly 150", { 0.0, 0.4 }, { std::nullopt, 150 } },
        { "189.99 rounds up, not cut off", { 0.0, 0.3158 }, { std::nullopt, 190 } },
        { "mean of uneven intervals", { 0.0, 0.5, 1.5 }, { std::nullopt, 120, 80 } },
        { "too slow cannot happen inside the window", { 0.0, 1.99 }, { std::nullopt, 30 } },
        { "two taps at the same time set nothing", { 5.0, 5.0 }, { std::nullopt, std::nullopt } },
    };
    for (const auto& series : cases)
    {
        TapTempo tempo;
        for (std::size_t i = 0; i < series.taps.size(); ++i)
            EXPECT_EQ(tempo.tap(series.taps[i]), series.tempos[i]) << series.name << ", tap " << i;
    }
}

TEST(TapTempo, KeepsOnlyTheTapsOfTheLastTwoSeconds)
{
    TapTempo tempo;
    for (const double t : { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5 })
        tempo.tap(t);
    // A tap exactly two seconds old is dropped: 2.0 removes 0.0, and 2.5 removes 0.5.
    EXPECT_EQ(tempo.times(), (std::vector<double> { 1.0, 1.5, 2.0, 2.5 }));
}

TEST(TapTempo, ClampsTempoToTheSongRange)
{
    EXPECT_EQ(clampTempo(0), 20u);
    EXPECT_EQ(clampTempo(10), 20u);
    EXPECT_EQ(clampTempo(20), 20u);
    EXPECT_EQ(clampTempo(300), 300u);
    EXPECT_EQ(clampTempo(500), 300u);
}

} // namespace
} // namespace tavo
