/*
 * Checks the level meters of strips and of the master from three sides: the raw peaks a tap on a
 * mixer measures while audio renders, the displayed peaks that fall on a timer, and the peaks a
 * playback strip looks up in a table by clock time. Raw peaks pile up until takeRawMeterPeaks
 * returns and clears them. The tests therefore often take once before a render and discard the
 * result, so that the next take covers that render alone. Time moves only when the scheduler is
 * advanced, which makes the decay steps exact.
 */
#include "engine/EngineTestSupport.h"

namespace tavo::testing {
namespace {

using Metering = EngineFixture;

TEST_F(Metering, TapsReportThePeakScaledByTheStripLevel)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.25f);
    ASSERT_TRUE(strip->meterTapInstalled.get());

    strip->volume = 0.5f;
    strip->takeRawMeterPeaks();
    render();
    const auto [left, right] = strip->takeRawMeterPeaks();
    EXPECT_FLOAT_EQ(left, 0.25f * 0.5011872f);
    EXPECT_FLOAT_EQ(right, left);
    // Taken peaks read 0 until the next buffer.
    EXPECT_EQ(strip->rawMeterPeakL(), 0.0f);
    EXPECT_EQ(strip->rawMeterPeakR(), 0.0f);

    // The master tap on the main mixer measures the sum, scaled by the master level.
    engine->masterChannel()->volume = 1.0f;
    // The first render left a peak in the master too, so it is cleared before the louder one. The
    // expected value is 0.25 × 0.5011872 × 1.9952623, about 0.25: the strip's -6 dB and the
    // master's +6 dB cancel out.
    engine->masterChannel()->takeRawMeterPeaks();
    render();
    EXPECT_FLOAT_EQ(engine->masterChannel()->takeRawMeterPeaks().first, 0.25f * 0.5011872f * 1.9952623f);
}

TEST_F(Metering, SilencedStripsMeterZeroWhileTheirTapsStillMeasure)
{
    auto a = unityChannel("A");
    auto b = unityChannel("B");
    installSource(*a, 0.5f);
    installSource(*b, 0.5f);

    a->solo = true; // silences B
    b->takeRawMeterPeaks();
    a->takeRawMeterPeaks();
    render();
    EXPECT_EQ(b->takeRawMeterPeaks(), std::make_pair(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(a->takeRawMeterPeaks().first, 0.5f);

    // With the solo cleared, A would sound again, so the zero below comes from its mute alone. A's
    // earlier 0.5 was already taken above and cannot leak into this reading.
    a->solo = false;
    a->mute = true;
    render();
    EXPECT_EQ(a->takeRawMeterPeaks(), std::make_pair(0.0f, 0.0f));
}

// The tap gives up on a busy lock but keeps the peak it could not deliver, and merges it with the
// next buffer's by taking the larger.
TEST_F(Metering, APeakMetWhileTheMeterLockIsBusyArrivesWithTheNextBuffer)
{
    auto strip = unityChannel();
    auto source = installSource(*strip, 0.5f);
    strip->takeRawMeterPeaks();

    strip->meterPeaks().lock(); // the level meter view holds the lock: the tap must not wait for it
    render(1);
    strip->meterPeaks().unlock();
    EXPECT_EQ(strip->rawMeterPeakL(), 0.0f);

    // The tone drops to 0.1 so that a reading of 0.5 can only come from the block rendered under
    // the lock. The block after that reads 0.1, which shows that the held-over peak is delivered
    // once and then dropped.
    source->processorAs<TestToneProcessor>()->setLevel(0.1f);
    render(1);
    EXPECT_FLOAT_EQ(strip->takeRawMeterPeaks().first, 0.5f); // the held-over peak, not lost
    render(1);
    EXPECT_FLOAT_EQ(strip->takeRawMeterPeaks().first, 0.1f);
}

TEST_F(Metering, AGraphChangesPrimingBlockLeavesMetersAndSourcesAsIfItNeverRan)
{
    setMasterUnity();
    auto strip = unityChannel();
    auto tone = EngineNode::make<TestToneProcessor>(0.5f, TestToneProcessor::Shape::sine, 2, 375.0);
    // The source is wired by hand: attached to the engine, set as the strip's instrument, then
    // joined to the strip's chain by the rebuild. The levels are applied last, to the finished
    // chain.
    engine->engine().attach(tone);
    strip->instrumentNode = tone;
    strip->pluginPath = "test:sine";
    engine->rebuildChannelEffectChain(*strip);
    engine->applyMixLevels();

    std::vector<float> heard;
    const auto listen = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = render(1);
            heard.insert(heard.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        }
    };
    listen(3);
    // Clears what the three heard blocks left in both meters; otherwise the zeros expected after
    // the rebuilds would be hidden by real peaks.
    strip->takeRawMeterPeaks();
    engine->masterChannel()->takeRawMeterPeaks();

    for (int change = 0; change < 3; ++change) // each renders a priming block
        engine->rebuildChannelEffectChain(*strip);
    EXPECT_EQ(strip->takeRawMeterPeaks(), std::make_pair(0.0f, 0.0f)) << "nothing was heard since";
    EXPECT_EQ(engine->masterChannel()->takeRawMeterPeaks(), std::make_pair(0.0f, 0.0f));

    // The source did not move on either: the tone carries on where the listener left it.
    listen(3);
    // The index runs on across both listening spells, so the expected sine has no restart or gap
    // where the rebuilds happened. At 375 Hz and 48000 frames a second one period is 128 frames.
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], 0.5f * std::sin(juce::MathConstants<double>::twoPi * 375.0 * i / 48000.0), 1e-4)
            << "frame " << i;
}

TEST_F(Metering, AMonoSourceShowsOnBothSides)
{
    auto strip = unityChannel();
    // The last argument makes the source one channel wide; its level must reach the right meter as
    // well as the left.
    installSource(*strip, 0.3f, 1);
    strip->takeRawMeterPeaks();
    render();
    const auto [left, right] = strip->takeRawMeterPeaks();
    EXPECT_FLOAT_EQ(left, 0.3f);
    EXPECT_FLOAT_EQ(right, 0.3f);
}

TEST_F(Metering, TapsInstallOnceAndRemoveOnlyWhenInstalled)
{
    auto strip = unityChannel();
    engine->removeMeterTap(*strip); // no tap: nothing
    EXPECT_FALSE(strip->meterTapInstalled.get());
    installSource(*strip, 0.5f);
    // Installing the source has already put a tap in place, so this is a second install. The
    // strip's flag and the mixer's own state must still agree.
    engine->installMeterTap(*strip);
    EXPECT_TRUE(strip->meterTapInstalled.get());
    EXPECT_TRUE(strip->meterNode.get()->processorAs<MixerNode>()->hasTap());

    engine->removeMeterTap(*strip);
    EXPECT_FALSE(strip->meterTapInstalled.get());
    // The source keeps playing at 0.5 after the tap is gone, so a zero after this render means
    // that nothing measures it any more.
    strip->takeRawMeterPeaks();
    render();
    EXPECT_EQ(strip->takeRawMeterPeaks(), std::make_pair(0.0f, 0.0f));
}

TEST_F(Metering, DisplayedPeaksDecaySixtyTimesASecond)
{
    auto strip = engine->addChannel("Strip");
    strip->peakL = 0.05f;
    strip->peakR = 1.0f;
    engine->masterChannel()->peakL = 0.05f;

    // The values fit a tick of peak × 0.9 - 0.01, held at zero: 0.05 gives 0.045 - 0.01 = 0.035,
    // and 0.00935 would give about -0.0016, so it ends at 0. The subtraction is what lets a peak
    // reach zero instead of shrinking forever.
    const float expected[] = { 0.035f, 0.0215f, 0.00935f, 0.0f };
    for (const float value : expected)
    {
        scheduler.advance(AudioEngine::meterDecayInterval);
        EXPECT_NEAR(strip->peakL.get(), value, 1e-6f);
        EXPECT_NEAR(engine->masterChannel()->peakL.get(), value, 1e-6f);
    }
    // A full-scale peak is gone after 23 ticks.
    scheduler.advance(AudioEngine::meterDecayInterval * 18.5);
    // Four ticks in the loop and 18 since make 22, and the extra half interval keeps the check
    // clear of a tick's edge. By then the peak is about 0.008, which the next tick takes to zero.
    EXPECT_GT(strip->peakR.get(), 0.0f);
    scheduler.advance(AudioEngine::meterDecayInterval);
    EXPECT_EQ(strip->peakR.get(), 0.0f);
}

TEST_F(Metering, ASilentMeterPublishesNothingOnDecay)
{
    auto strip = engine->addChannel("Strip");
    int changes = 0;
    auto subscription = strip->changed.subscribe([&] { ++changes; });
    // One second spans about sixty decay ticks, none of which may notify the subscriber while the
    // peaks are already zero.
    scheduler.advance(1.0);
    EXPECT_EQ(changes, 0);
}

TEST_F(Metering, PlaybackPeaksFollowTheMediaClock)
{
    auto strip = unityChannel();
    strip->pluginPath = "internal:playback";
    std::vector<std::pair<float, float>> peaks;
    for (int i = 0; i < 10; ++i)
        peaks.emplace_back(0.01f * static_cast<float>(i + 1), 0.02f * static_cast<float>(i + 1));
    strip->playbackMeterPeaks = peaks;
    strip->playbackStartTime = 1.0;
    strip->playbackEndTime = 3.0;
    strip->playbackIsPlaying = true;

    struct Case
    {
        bool loop;
        double startedSecondsAgo;
        std::size_t index;
    };
    // The range from 1.0 to 3.0 lasts 2 s and has 10 entries, so each covers 0.2 s. Looping, 5 s
    // wraps to 1 s and gives entry 5; without a loop, 0.5 s is 2.5 entries in and rounds down to
    // 2.
    const Case cases[] = {
        { true, 5.0, 5 },  // 5 s into a 2 s loop: half way
        { false, 9.0, 9 }, // past the end without a loop: the last entry
        { false, 0.5, 2 },
    };
    scheduler.advance(10.0);
    for (const auto& c : cases)
    {
        strip->playbackLoop = c.loop;
        strip->playbackMeterStartedAt = engine->mediaTime() - c.startedSecondsAgo;
        strip->takeRawMeterPeaks();
        engine->updatePlaybackMeter(*strip);
        const auto [left, right] = strip->takeRawMeterPeaks();
        EXPECT_FLOAT_EQ(left, peaks[c.index].first) << c.startedSecondsAgo;
        EXPECT_FLOAT_EQ(right, peaks[c.index].second);
    }

    // A range that does not end after its start counts as 1 ms long; not playing: nothing.
    strip->playbackEndTime = 0.5;
    // The start is still 0.5 s ago from the last case, far beyond a 1 ms range, so without a loop
    // the position stops at the last entry.
    strip->playbackLoop = false;
    engine->updatePlaybackMeter(*strip);
    EXPECT_FLOAT_EQ(strip->takeRawMeterPeaks().first, peaks[9].first);
    strip->playbackIsPlaying = false;
    engine->updatePlaybackMeter(*strip);
    EXPECT_EQ(strip->takeRawMeterPeaks().first, 0.0f);
}

} // namespace
} // namespace tavo::testing
