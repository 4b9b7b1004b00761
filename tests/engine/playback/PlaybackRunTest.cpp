#include "engine/PlaybackTestSupport.h"

#include <cmath>

namespace tavo::testing {
namespace {

// Every run here plays frames 12,000 to 13,000 of a ramp file: a 1,000-frame range, which no block size of 64
// divides, so pass ends fall inside blocks.
constexpr int rangeStart = 12000;
constexpr int rangeFrames = 1000;
constexpr double startSeconds = rangeStart / 48000.0;
constexpr double endSeconds = (rangeStart + rangeFrames) / 48000.0;
// A stop now fades to silence over this many frames.
const int fadeFrames = GainRamp::framesAt(48000.0);

struct Source
{
    const char* file;
    bool streamed;
};
constexpr Source sources[] = { { "ramp.wav", false }, { "ramp.wav", true }, { "ramp.flac", false },
                               { "ramp.flac", true } };

class PlaybackRun : public PlaybackFixture
{
protected:
    std::shared_ptr<AudioChannel> rampStrip(const Source& source, bool loop, const std::string& mode = "toggle")
    {
        const auto file = write(source.file, rampChannels(48000, 2));
        engine->playbackPreloadLimitBytes = source.streamed ? 0 : std::uint64_t { 1 } << 30;
        auto strip = playbackStrip(file, loop, startSeconds, endSeconds, mode);
        EXPECT_EQ(strip->playbackBuffer.get() == nullptr, source.streamed);
        EXPECT_EQ(strip->playbackFrameCount.get(), static_cast<std::uint32_t>(rangeFrames));
        return strip;
    }

    static float looped(int frame) { return ramp(rangeStart + frame % rangeFrames); }

    static float silence(int) { return 0.0f; }

    // The first frame from which the output is `run` from its start, for `frames` frames, when that lies within a
    // stop's fade and a block after it (-1 otherwise): where a run started during an earlier run's fade begins.
    static int wholeRunFrom(const std::vector<float>& out, const std::function<float(int)>& run, int frames)
    {
        for (int from = 0; from <= fadeFrames + blockSize; ++from)
            if (firstMismatch(out, [&](int i) { return run(i - from); }, from, from + frames) == -1)
                return from;
        return -1;
    }

    static void expectAtRest(const AudioChannel& strip)
    {
        EXPECT_FALSE(strip.playbackIsPlaying.get());
        EXPECT_FALSE(strip.playbackStopRequested.get());
        EXPECT_EQ(strip.playbackRunToken.get(), std::nullopt);
        EXPECT_EQ(strip.playbackMeterStartedAt.get(), std::nullopt);
    }
};

TEST_F(PlaybackRun, ARunPlaysTheRangeFromItsStartStopsAtItsEndAndStartsAgainFromTheStart)
{
    std::vector<float> first;
    for (const auto& source : sources)
    {
        SCOPED_TRACE(std::string(source.file) + (source.streamed ? " streamed" : " preloaded"));
        auto strip = rampStrip(source, false);
        for (int run = 0; run < 2; ++run)
        {
            note(strip);
            EXPECT_TRUE(strip->playbackIsPlaying.get());
            const auto out = renderFrames(1600);
            EXPECT_EQ(firstMismatch(out.first, [](int i) { return ramp(rangeStart + i); }, 0, rangeFrames), -1);
            EXPECT_EQ(firstMismatch(out.second, [](int i) { return -ramp(rangeStart + i); }, 0, rangeFrames), -1);
            EXPECT_EQ(firstMismatch(out.first, [](int) { return 0.0f; }, rangeFrames), -1);
            expectAtRest(*strip); // the run ended by itself
            if (first.empty())
                first = out.first;
            EXPECT_EQ(out.first, first) << "every source and every run gives the same samples";
        }
        engine->removeChannel(strip->id);
    }
}

TEST_F(PlaybackRun, LoopsRepeatTheRangeWithoutAGapOrADoubledSampleAndStopAsTheirModeSays)
{
    for (const auto& source : sources)
        for (const std::string mode : { "toggle", "rangeEnd" })
        {
            SCOPED_TRACE(std::string(source.file) + (source.streamed ? " streamed " : " preloaded ") + mode);
            auto strip = rampStrip(source, true, mode);
            note(strip);
            const auto passes = renderFrames(3520); // three passes and a half
            EXPECT_EQ(firstMismatch(passes.first, looped), -1);

            note(strip);
            if (mode == "toggle")
            {
                expectAtRest(*strip);
                const auto after = renderFrames(640);
                EXPECT_EQ(firstMismatch(after.first, silence, fadeFrames), -1) << "silent once the stop has faded";
            }
            else
            {
                EXPECT_TRUE(strip->playbackIsPlaying.get());
                EXPECT_TRUE(strip->playbackStopRequested.get());
                const auto rest = renderFrames(256);
                note(strip); // a further note while armed changes nothing
                EXPECT_TRUE(strip->playbackStopRequested.get());
                auto after = renderFrames(768);
                after.first.insert(after.first.begin(), rest.first.begin(), rest.first.end());
                // The pass that was playing ends at the range end (frame 4,000 of the run), then silence.
                EXPECT_EQ(firstMismatch(after.first, [](int i) { return looped(3520 + i); }, 0, 480), -1);
                EXPECT_EQ(firstMismatch(after.first, [](int) { return 0.0f; }, 480), -1);
                expectAtRest(*strip);
            }
            note(strip); // starts again from the range start
            EXPECT_EQ(firstMismatch(renderFrames(1280).first, looped), -1);
            engine->removeChannel(strip->id);
        }
}

TEST_F(PlaybackRun, AnyStopModeTextOtherThanRangeEndStopsALoopAtOnceAndIsKeptAsWritten)
{
    for (const auto& source : { sources[0], sources[1] })
        for (const std::string mode : { "RangeEnd", "range_end", "", "toggle " })
        {
            SCOPED_TRACE(mode + (source.streamed ? " streamed" : " preloaded"));
            auto strip = rampStrip(source, true, mode);
            EXPECT_EQ(strip->playbackStopMode.get(), mode);
            EXPECT_FALSE(AudioEngine::playbackStopsAtRangeEnd(true, mode));
            note(strip);
            EXPECT_EQ(firstMismatch(renderFrames(2560).first, looped), -1);
            note(strip);
            expectAtRest(*strip);
            EXPECT_EQ(firstMismatch(renderFrames(640).first, silence, fadeFrames), -1);
            engine->removeChannel(strip->id);
        }
    EXPECT_TRUE(AudioEngine::playbackStopsAtRangeEnd(true, "rangeEnd"));
    EXPECT_FALSE(AudioEngine::playbackStopsAtRangeEnd(false, "rangeEnd"));
}

TEST_F(PlaybackRun, APlayerStoppedFromElsewhereEndsItsRun)
{
    struct Case
    {
        Source source;
        bool loop;
        const char* mode;
    };
    for (const auto& c : { Case { sources[0], false, "toggle" }, Case { sources[0], true, "toggle" },
                           Case { sources[0], true, "rangeEnd" }, Case { sources[1], true, "toggle" } })
    {
        SCOPED_TRACE(std::string(c.mode) + (c.loop ? " loop" : "") + (c.source.streamed ? " streamed" : ""));
        auto strip = rampStrip(c.source, c.loop, c.mode);
        note(strip);
        renderFrames(640);
        playerOf(*strip)->stop(); // as a panic does
        renderFrames(fadeFrames + blockSize);
        expectAtRest(*strip);
        note(strip);
        EXPECT_EQ(firstMismatch(renderFrames(640).first, looped), -1) << "the next note starts again";
        engine->removeChannel(strip->id);
    }
}

// The largest difference between two neighbouring samples.
float largestStep(const std::vector<float>& samples)
{
    float largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

TEST_F(PlaybackRun, AStopNowFadesToSilenceWithinAFewMillisecondsWithNoStepLargerThanThePartsOwn)
{
    // A loud tone: 441 Hz at 95 % of full scale, a whole number of periods in the second a pass lasts.
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.95f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 441.0 *
                                                      static_cast<double>(i) / 48000.0));
    const auto file = write("tone.wav", { tone, tone });
    struct Case
    {
        bool loop;
        bool streamed;
        bool panic;
        bool noteDuringFade;
    };
    for (const auto& c : { Case { false, false, false, false }, Case { true, false, false, false },
                           Case { true, true, false, false }, Case { false, false, true, false },
                           Case { true, false, true, false }, Case { true, true, true, false },
                           Case { false, false, false, true }, Case { true, true, false, true } })
    {
        SCOPED_TRACE(std::string(c.panic ? "panic" : "key") + (c.loop ? " loop" : "") +
                     (c.streamed ? " streamed" : "") + (c.noteDuringFade ? ", a note during the fade" : ""));
        engine->playbackPreloadLimitBytes = c.streamed ? 0 : std::uint64_t { 1 } << 30;
        auto strip = playbackStrip(file, c.loop);
        note(strip);
        // 1,280 frames in, the tone stands near its trough.
        const auto before = renderFrames(1280);
        ASSERT_GT(std::abs(before.first.back()), 0.9f);
        // Stopped at once as far as the player can tell: the strip at rest (the key), the player stopped (panic).
        if (c.panic)
        {
            engine->panic();
            EXPECT_FALSE(playerOf(*strip)->isPlaying());
        }
        else
        {
            engine->triggerPlayback(strip, strip->instrumentNode.get());
            expectAtRest(*strip);
        }
        if (c.noteDuringFade)
            engine->triggerPlayback(strip, strip->instrumentNode.get());
        settle();
        const auto after = renderFrames(1280);

        for (const auto* side : { &before.first, &before.second })
        {
            const auto& played = *side;
            const auto& next = side == &before.first ? after.first : after.second;
            std::vector<float> stop(played.end() - 2, played.end());
            stop.insert(stop.end(), next.begin(), next.begin() + fadeFrames);
            EXPECT_LE(largestStep(stop), largestStep(played)) << "the stop steps no further than the part does";
        }
        if (c.noteDuringFade)
        {
            // The new run sounds whole from its first frame once the old one's tail has faded.
            const auto run = [&](int i) { return before.first[static_cast<std::size_t>(i)]; };
            EXPECT_GE(wholeRunFrom(after.first, run, 960), fadeFrames);
            EXPECT_TRUE(strip->playbackIsPlaying.get());
        }
        else
        {
            EXPECT_EQ(firstMismatch(after.first, silence, fadeFrames), -1) << "silent 5 ms after the stop";
            EXPECT_EQ(firstMismatch(after.second, silence, fadeFrames), -1);
            expectAtRest(*strip);
        }
        engine->removeChannel(strip->id);
    }
}

TEST_F(PlaybackRun, ASecondNoteBeforeTheRunSoundedLeavesItSilent)
{
    auto strip = rampStrip(sources[0], false);
    engine->triggerPlayback(strip, strip->instrumentNode.get());
    engine->triggerPlayback(strip, strip->instrumentNode.get());
    expectAtRest(*strip);
    settle();
    expectAtRest(*strip);
    EXPECT_EQ(firstMismatch(renderFrames(640).first, [](int) { return 0.0f; }), -1);

    // Scheduled and started, but not a frame of it played yet: there is nothing to fade.
    note(strip);
    note(strip);
    expectAtRest(*strip);
    EXPECT_EQ(firstMismatch(renderFrames(640).first, silence), -1);
}

TEST_F(PlaybackRun, LateCompletionsOfAnEarlierRunChangeNothing)
{
    auto strip = rampStrip(sources[0], false);
    note(strip);
    renderFrames(256);
    const auto firstToken = strip->playbackRunToken.get();
    ASSERT_TRUE(firstToken);

    // Stop and start again before the queue ran: the stop drops the first run's pass, whose completion arrives
    // after the second run has begun.
    engine->triggerPlayback(strip, strip->instrumentNode.get());
    engine->triggerPlayback(strip, strip->instrumentNode.get());
    const auto secondToken = strip->playbackRunToken.get();
    ASSERT_TRUE(secondToken);
    EXPECT_NE(secondToken, firstToken);
    settle();
    engine->finishPlaybackRun(*strip, *firstToken);
    EXPECT_TRUE(strip->playbackIsPlaying.get());
    EXPECT_EQ(strip->playbackRunToken.get(), secondToken);
    // The second run waits for the first one's tail to fade, then plays whole from its start.
    const auto out = renderFrames(1280 + fadeFrames);
    const int from = wholeRunFrom(out.first, [](int i) { return ramp(rangeStart + i); }, rangeFrames);
    EXPECT_GE(from, fadeFrames);
    EXPECT_EQ(firstMismatch(out.first, silence, from + rangeFrames), -1);
    expectAtRest(*strip);

    // A strip that is no longer in the engine's strips takes no completion.
    auto removed = AudioChannel::create("Gone", engine);
    const Uuid token;
    removed->playbackRunToken = token;
    removed->playbackIsPlaying = true;
    engine->finishPlaybackRun(*removed, token);
    EXPECT_TRUE(removed->playbackIsPlaying.get());
}

TEST_F(PlaybackRun, GraphChangesDuringARunNeitherSkipNorRepeatFrames)
{
    auto strip = rampStrip(sources[1], false);
    note(strip);
    auto out = renderFrames(320);
    engine->addChannel("Another"); // attaching renders a priming block
    auto more = renderFrames(320);
    out.first.insert(out.first.end(), more.first.begin(), more.first.end());
    EXPECT_EQ(firstMismatch(out.first, [](int i) { return ramp(rangeStart + i); }), -1);
}

TEST_F(PlaybackRun, AFileAtAnyOtherRateThanTheGraphPlaysAtItsTruePitchAndLength)
{
    struct Case
    {
        double fileRate;
        double graphRate;
        double frequency;
        double seconds;
    };
    // From far below the graph's rate to far above it (beyond eight times it, 384 kHz on 44.1 kHz and 768 kHz on
    // 48 kHz), each at its true speed and pitch.
    const Case cases[] = { { 44100.0, 48000.0, 441.0, 1.0 },   { 384000.0, 44100.0, 1000.0, 0.25 },
                           { 768000.0, 48000.0, 1000.0, 0.25 }, { 1536000.0, 48000.0, 2000.0, 0.1 },
                           { 8000.0, 48000.0, 200.0, 0.5 },     { 500.0, 48000.0, 20.0, 1.0 } };
    for (const auto& c : cases)
    {
        engine->engine().useOfflineRendering(c.graphRate, blockSize);
        const auto fileFrames = static_cast<std::size_t>(c.fileRate * c.seconds);
        std::vector<float> tone(fileFrames);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * c.frequency *
                                                          static_cast<double>(i) / c.fileRate));
        const auto file = write("tone.wav", { tone }, c.fileRate);
        for (const bool streamed : { false, true })
        {
            SCOPED_TRACE(std::to_string(c.fileRate) + " Hz file on a " + std::to_string(c.graphRate) + " Hz graph, " +
                         (streamed ? "streamed" : "preloaded"));
            engine->playbackPreloadLimitBytes = streamed ? 0 : std::uint64_t { 1 } << 30;
            auto strip = playbackStrip(file);
            note(strip);
            const double playedFrames = c.seconds * c.graphRate;
            const auto out = renderFrames(static_cast<int>(playedFrames * 1.1) + 4 * blockSize);
            // The pitch is counted over the first nine tenths, away from the interpolator's ringing at the end.
            const auto counted = static_cast<std::size_t>(0.9 * playedFrames);
            int last = -1;
            int crossings = 0;
            int sign = 0; // of the last sample clearly off zero
            for (std::size_t i = 0; i < out.first.size(); ++i)
            {
                const float sample = out.first[i];
                if (std::abs(sample) < 1e-3f)
                    continue;
                last = static_cast<int>(i);
                const int now = sample < 0 ? -1 : 1;
                if (sign != 0 && now != sign && i < counted)
                    ++crossings;
                sign = now;
            }
            const double frameSlack = std::max(8.0, 4.0 * c.graphRate / c.fileRate);
            EXPECT_NEAR(last, playedFrames, frameSlack) << "its length";
            EXPECT_NEAR(crossings, 2 * c.frequency * c.seconds * 0.9, 2) << "its pitch";
            engine->removeChannel(strip->id);
        }
    }
}

} // namespace
} // namespace tavo::testing
