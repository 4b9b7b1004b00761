/*
 * Checks the level meter from the peaks on an AudioChannel to the pixels it draws. Some tests put
 * the meter in a real window, where the shared clock ticks it as the virtual scheduler advances;
 * these need a display and are skipped without one. The others call tick directly, which needs
 * neither window nor clock. Raw peaks are taken by a tick and published as peakL and peakR, from
 * which the displayed level is worked out.
 */
#include "ControlTestSupport.h"

#include "controls/SummitLevelMeter.h"
#include "engine/AudioChannel.h"
#include "model/VirtualScheduler.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace tavo {
namespace {

// Advancing the scheduler by this much fires one tick of the meter clock.
constexpr double tickSeconds = 1.0 / 120.0;

class LevelMeter : public testing::LookFixture
{
protected:
    void TearDown() override
    {
        // The window goes first, while the default look is still alive. It does not own the
        // meters: those are locals or held by the test body, and are already gone by now.
        window.reset();
        LookFixture::TearDown();
    }

    // A window on the display holding the meter, so that it is showing and samples on the clock.
    void show(juce::Component& meter)
    {
        window = std::make_unique<juce::Component>();
        window->setBounds(0, 0, 40, 120);
        window->addAndMakeVisible(meter);
        window->addToDesktop(0);
        window->setVisible(true);
    }

    // The colour in the middle of segment i (0 at the bottom) of the left column.
    static juce::Colour segmentPixel(const juce::Image& image, int segment)
    {
        // Assumes a meter 100 high: 22 segments with 21 gaps of 1 leave 79 / 22 ≈ 3.59 each.
        // Segment 0 has its centre 1.8 from the bottom, so pixel row 98 is read; segment 21 gives
        // row 1.
        const double height = (100.0 - 21.0) / 22.0;
        const double centreFromBottom = segment * (height + 1.0) + height / 2.0;
        return image.getPixelAt(2, static_cast<int>(100.0 - centreFromBottom));
    }

    static int litSegments(const juce::Image& image)
    {
        int lit = 0;
        for (int i = 0; i < 22; ++i)
            lit += segmentPixel(image, i).getBrightness() > 0.5f ? 1 : 0;
        return lit;
    }

    VirtualScheduler scheduler;
    // Declared after the scheduler it refers to, so it is also destroyed before it.
    SummitMeterClock clock { scheduler };
    std::unique_ptr<juce::Component> window;
};

TEST_F(LevelMeter, FullScaleLightsEverySegmentOnTheTenthTick)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    auto channel = AudioChannel::create("Strip", {});
    SummitLevelMeter meter(clock, channel);
    EXPECT_EQ(meter.getWidth(), 11); // 10.5 points
    show(meter);
    ASSERT_TRUE(clock.contains(&meter));

    for (int t = 1; t <= 10; ++t)
    {
        // Raised again for each tick, because the meter clears the raw peaks when it takes them.
        channel->raiseRawMeterPeaks(1.0f, 0.25f); // as the audio thread's tap does between ticks
        scheduler.advance(tickSeconds);
        EXPECT_EQ(channel->rawMeterPeakL(), 0.0f) << "the meter takes and clears the raw peaks";
        if (t == 9)
        {
            EXPECT_EQ(litSegments(snapshot(meter)), 21);
        }
    }
    EXPECT_EQ(channel->peakL.get(), 1.0f);
    EXPECT_EQ(channel->peakR.get(), 0.25f);
    EXPECT_EQ(meter.left().displayed, 1.0);

    const auto image = snapshot(meter);
    EXPECT_EQ(litSegments(image), 22);
    // One sample from each colour zone: counted from 0, green ends at segment 14, amber at 19, and
    // red takes 20 and 21.
    EXPECT_TRUE(near(segmentPixel(image, 0), TavoLookAndFeel::rgb(105, 220, 120), 16));
    EXPECT_TRUE(near(segmentPixel(image, 16), TavoLookAndFeel::rgb(250, 198, 70), 16));
    EXPECT_TRUE(near(segmentPixel(image, 21), TavoLookAndFeel::rgb(240, 70, 60), 16));
}

TEST_F(LevelMeter, MinusTwentyFourDecibelsLightsElevenSegmentsAndSteadyLevelsStopRepainting)
{
    auto channel = AudioChannel::create("Strip", {});
    SummitLevelMeter meter(clock, channel);
    const float level = static_cast<float>(std::pow(10.0, -24.0 / 20.0));
    for (int t = 0; t < 120; ++t)
    {
        channel->peakL = level; // held steady against the engine's decay
        channel->peakR = level;
        meter.tick();
    }
    // By now the display has settled. The next 60 ticks bring no new level, so the repaint count
    // must stand still.
    const int repaints = meter.repaintCount();
    for (int t = 0; t < 60; ++t)
        meter.tick();
    EXPECT_EQ(meter.repaintCount(), repaints);

    const auto image = snapshot(meter);
    EXPECT_EQ(litSegments(image), 11);
    // Scaled, −24 dB is 0.536, and 22 × 0.536 = 11.8 rounds down to 11 lit segments. Index 10 is
    // therefore the top lit one and 11 the first dark one.
    EXPECT_GT(segmentPixel(image, 10).getBrightness(), 0.5f);
    EXPECT_LT(segmentPixel(image, 11).getBrightness(), 0.3f);
}

TEST_F(LevelMeter, TheMasterFoldsInItsChannelsWeightedByItsFader)
{
    auto master = AudioChannel::create("MASTER", {});
    auto a = AudioChannel::create("A", {});
    auto b = AudioChannel::create("B", {});
    master->volume = 0.5f; // −6 dB
    SummitLevelMeter meter(clock, master, { a, b }, SummitLevelMeter::Settings {});

    a->peakL = 0.4f;
    b->peakL = 0.4f;
    master->peakL = 0.1f;
    meter.tick();
    // The channel peaks add up to 0.8 and are then weighted by the fader's gain. The master's own
    // 0.1 is the smaller level and is not added on top.
    const double weighted = MeterBallistics::scale(0.8 * 0.5011872, 0.0);
    EXPECT_NEAR(meter.left().stabilized, weighted, 1e-5);
    EXPECT_EQ(a->peakL.get(), 0.4f) << "aggregate peaks are read, never changed";

    master->mute = true; // the master's own peaks still show
    meter.tick();
    const double own = MeterBallistics::scale(0.1, 0.0);
    // Muting drops the aggregate, so the target falls to the master's own level, and one tick
    // covers 34 % of the way down.
    EXPECT_NEAR(meter.left().stabilized, weighted + (own - weighted) * 0.34, 1e-5);

    master->mute = false;
    master->volume = 0.0f; // minus infinity removes the aggregate
    // Each tick leaves 66 % of the gap, so after 40 ticks it is far below the tolerance. The mute
    // is off again, which leaves the fader alone to silence the aggregate.
    for (int t = 0; t < 40; ++t)
        meter.tick();
    EXPECT_NEAR(meter.left().stabilized, own, 1e-5);
}

TEST_F(LevelMeter, OneSharedTimerTicksEveryShowingMeter)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    auto first = AudioChannel::create("A", {});
    auto second = AudioChannel::create("B", {});
    // Held by pointer so that it can be destroyed in mid-test, while the other meter goes on
    // sampling.
    auto meterA = std::make_unique<SummitLevelMeter>(clock, first);
    SummitLevelMeter meterB(clock, second);
    EXPECT_EQ(clock.size(), 0u) << "a meter not yet shown does not sample";

    window = std::make_unique<juce::Component>();
    window->setBounds(0, 0, 40, 120);
    window->addAndMakeVisible(*meterA);
    window->addAndMakeVisible(meterB);
    window->addToDesktop(0);
    window->setVisible(true);
    EXPECT_EQ(clock.size(), 2u);
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one timer for all meters";

    first->raiseRawMeterPeaks(0.5f, 0.5f);
    second->raiseRawMeterPeaks(0.5f, 0.5f);
    scheduler.advance(tickSeconds);
    EXPECT_EQ(first->peakL.get(), 0.5f);
    EXPECT_EQ(second->peakL.get(), 0.5f);

    meterA.reset();
    EXPECT_EQ(clock.size(), 1u);
    window->setVisible(false); // hidden: no more sampling, and no timer left
    EXPECT_EQ(clock.size(), 0u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    second->raiseRawMeterPeaks(0.9f, 0.9f);
    scheduler.advance(tickSeconds * 5);
    // The raw peak is still there because no tick has taken it.
    EXPECT_EQ(second->rawMeterPeakL(), 0.9f);
}

TEST_F(LevelMeter, WithoutAChannelTheConstantPeaksShow)
{
    SummitLevelMeter::Settings settings;
    settings.leftPeak = 1.0f;
    settings.rightPeak = 0.0f;
    settings.peakHoldEnabled = false;
    SummitLevelMeter meter(clock, nullptr, {}, settings);
    for (int t = 0; t < 10; ++t)
        meter.tick();
    EXPECT_EQ(meter.left().displayed, 1.0);
    EXPECT_EQ(meter.right().displayed, 0.0);
    EXPECT_EQ(meter.left().hold, meter.left().displayed);
}

} // namespace
} // namespace tavo
