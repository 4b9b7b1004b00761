/*
 * Tests how an audio file becomes a strip's playback source, from the arithmetic of the range up
 * to the sound rendered. The first three tests call the range and peak functions directly with
 * worked numbers. The others write files, many with headers that do not match their contents, load
 * them through the engine and then read the strip's fields, the printed line and the rendered
 * samples. A load settles before the call returns, so the checks follow it directly. The preload
 * limit on the engine decides whether a range is held in a buffer, with peaks for its meter, or
 * streamed with a meter tap, and several tests go through both ways.
 */
#include "engine/PlaybackTestSupport.h"

#include "engine/playback/PlaybackFile.h"
#include "engine/playback/PlaybackRange.h"
#include "engine/playback/PlaybackWaveform.h"
#include "engine/hosting/PluginPath.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tavo::testing {
namespace {

// Times are brought inside the file first, and frames are derived from the result. The frame count
// has a floor of 1, so even a start at the very end, or an empty file, yields a range of one
// frame.
TEST(PlaybackRange, NormalisesTheWantedRangeAndRoundsFramesHalfAwayFromZero)
{
    // NaN compares false with everything, so a plain "below 0" test would let it through. The case
    // below expects it to act as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::int64_t length;
        double rate, start, end;
        double wantStart, wantEnd;
        std::int64_t wantStartFrame;
        // Unsigned 32-bit while the start frame is signed 64-bit, which is why the length has to
        // be cut to fit, as the last check of this test shows.
        std::uint32_t wantCount;
    };
    // An end that is not after the start means "to the end of the file": 1 to 0.5 and 1 to 1 both
    // give 1 to 2 s, 48000 frames from frame 48000. In the half-frame case 0.05 s at 10 Hz is
    // frame 0.5, which becomes 1; rounding half to even would give 0.
    const Case cases[] = {
        { "0 and 0: the whole file", 96000, 48000, 0, 0, 0, 2, 0, 96000 },
        { "end beyond the file", 96000, 48000, 0.5, 9, 0.5, 2, 24000, 72000 },
        { "start beyond the file: its last instant, 1 frame", 96000, 48000, 5, 9, 2, 2, 96000, 1 },
        { "negative start", 96000, 48000, -1, 1, 0, 1, 0, 48000 },
        { "NaN start", 96000, 48000, nan, 1, 0, 1, 0, 48000 },
        { "end before start: to the end", 96000, 48000, 1, 0.5, 1, 2, 48000, 48000 },
        { "1.25 s at 44.1 kHz", 441000, 44100, 1.25, 0, 1.25, 10, 55125, 385875 },
        { "half frames round away from zero", 100, 10, 0.05, 0.25, 0.05, 0.25, 1, 2 },
        { "zero-length range: 1 frame", 96000, 48000, 1, 1, 1, 2, 48000, 48000 },
        { "rate 0: duration 0, frame 0", 96000, 0, 1, 2, 0, 0, 0, 1 },
        { "empty file", 0, 48000, 0, 0, 0, 0, 0, 1 },
    };
    // The trace puts the case's description into a failure message, since all cases share the same
    // four checks.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto range = PlaybackRange::normalise(c.length, c.rate, c.start, c.end);
        EXPECT_DOUBLE_EQ(range.startTime, c.wantStart);
        EXPECT_DOUBLE_EQ(range.endTime, c.wantEnd);
        EXPECT_EQ(range.startFrame, c.wantStartFrame);
        EXPECT_EQ(range.frameCount, c.wantCount);
    }
    // A range the 32-bit count cannot hold is cut to the largest one it can.
    EXPECT_EQ(PlaybackRange::normalise(std::int64_t { 1 } << 40, 1000, 0, 0).frameCount,
              std::numeric_limits<std::uint32_t>::max());
}

// The bucket count is the frames divided by 512, rounded down, then held between 1 and 240, except
// that no frames give no buckets. So 1000 frames give 1, 10000 give 19 (19.53 cut), 122880 give
// exactly 240, and 500000 would give 976 but stop at 240.
TEST(PlaybackWaveform, BucketsFramesByFiveHundredTwelveUpToTwoHundredForty)
{
    struct Case
    {
        int frames;
        std::size_t buckets;
    };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 511, 1 }, Case { 1000, 1 }, Case { 10000, 19 },
                           Case { 122880, 240 }, Case { 500000, 240 } })
    {
        juce::AudioBuffer<float> buffer(2, c.frames);
        buffer.clear();
        EXPECT_EQ(PlaybackWaveform::peaks(&buffer).size(), c.buckets) << c.frames << " frames";
    }
    // No buffer at all gives the same empty list as a buffer of 0 frames, so a caller may pass
    // null.
    EXPECT_TRUE(PlaybackWaveform::peaks(nullptr).empty());
}

// Each entry is a pair: channel 0's peak first, channel 1's second. The values differ for each
// bucket and channel, so a shifted bucket or swapped channels would show.
TEST(PlaybackWaveform, TakesTheLargestMagnitudeOfChannelsZeroAndOneAndIgnoresNaN)
{
    // 10,000 frames: 19 buckets of 526; the 114 frames after the last bucket are not examined.
    juce::AudioBuffer<float> six(6, 10000);
    six.clear();
    for (int b = 0; b < 19; ++b)
    {
        // Negative on purpose: the entry must hold the magnitude, 0.05 for the first bucket and
        // 0.95 for the last, where a plain maximum would find only the zeros around it.
        six.setSample(0, b * 526 + 7, -0.05f * static_cast<float>(b + 1));
        six.setSample(1, b * 526 + 500, 0.02f * static_cast<float>(b + 1));
        // Louder than what the two channels before it hold, so reading it would change the result
        // in every bucket.
        six.setSample(2, b * 526, 0.99f); // a third channel is never read
    }
    // Lands in the first bucket ahead of its real peak at frame 7. A maximum that took the NaN in
    // could stay NaN, whereas 0.05 is expected.
    six.setSample(0, 3, std::numeric_limits<float>::quiet_NaN());
    six.setSample(0, 9996, 1.5f); // after the last bucket (19 × 526 = 9,994)
    const auto peaks = PlaybackWaveform::peaks(&six);
    ASSERT_EQ(peaks.size(), 19u);
    for (int b = 0; b < 19; ++b)
    {
        EXPECT_FLOAT_EQ(peaks[static_cast<std::size_t>(b)].first, 0.05f * static_cast<float>(b + 1));
        EXPECT_FLOAT_EQ(peaks[static_cast<std::size_t>(b)].second, 0.02f * static_cast<float>(b + 1));
    }

    juce::AudioBuffer<float> mono(1, 600);
    mono.clear();
    mono.setSample(0, 100, 2.0f); // above full scale stays as it is
    const auto monoPeaks = PlaybackWaveform::peaks(&mono);
    ASSERT_EQ(monoPeaks.size(), 1u);
    // A mono file has no second channel, so its one peak stands on both sides of the meter.
    EXPECT_EQ(monoPeaks[0], std::make_pair(2.0f, 2.0f));
}

using PlaybackLoad = PlaybackFixture;

// The header of a PCM WAV file, written byte by byte so that it can say what no writer would.
struct RawWavHeader
{
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t bytesPerSecond = 0; // 0: what the fields above give
    // Goes into the header unchecked, both as the length of the data chunk and within the RIFF
    // size. How much sound really follows is set apart from it, by the total size given to the
    // writer.
    std::uint32_t dataBytes = 0;      // as claimed
};

// Writes a header of 44 bytes and fills the file up to totalBytes, so claim and content can
// disagree. A header of 8000 data bytes with a total of 8192 holds 8148 bytes of sound; a total of
// 44 or less leaves the header alone.
juce::File writeRawWav(const juce::File& file, const RawWavHeader& h, std::size_t totalBytes)
{
    juce::MemoryOutputStream out;
    const auto frameBytes = static_cast<std::uint32_t>(h.channels) * h.bitsPerSample / 8;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // head of the data chunk make the 36.
    out.writeInt(static_cast<int>(36 + h.dataBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1); // PCM
    out.writeShort(static_cast<short>(h.channels));
    out.writeInt(static_cast<int>(h.sampleRate));
    out.writeInt(static_cast<int>(h.bytesPerSecond != 0 ? h.bytesPerSecond : h.sampleRate * frameBytes));
    out.writeShort(static_cast<short>(frameBytes));
    out.writeShort(static_cast<short>(h.bitsPerSample));
    out.write("data", 4);
    out.writeInt(static_cast<int>(h.dataBytes));
    // Starts at the 44 bytes already written, so totalBytes is the size of the whole file and not
    // of its sound.
    for (std::size_t i = out.getDataSize(); i < totalBytes; ++i)
        out.writeByte(static_cast<char>((i * 37) & 0x7f)); // some sound, not silence
    file.replaceWithData(out.getData(), out.getDataSize());
    return file;
}

// A refusal must come from the header, before frames are read, and must leave the strip's player
// in place. Only the status changes.
TEST_F(PlaybackLoad, FilesThePlayerCannotUseAreRefusedAtOnceWithTheFailureLine)
{
    struct Case
    {
        const char* name;
        RawWavHeader header;
        const char* why;
    };
    // Frames larger than the reader's chunk made it read nothing, for ever, on whichever thread read them.
    const Case cases[] = {
        { "4000 channels, 8000-byte frames", { 4000, 48000, 16, 0, 8000 }, "4000 audio channels" },
        { "300 channels", { 300, 48000, 16, 0, 60000 }, "300 audio channels" },
        { "1441 channels, 5764-byte frames", { 1441, 48000, 32, 0, 57640 }, "1441 audio channels" },
        { "3 MHz", { 1, 3000000, 16, 0, 8000 }, "sample rate of 3000000 Hz" },
    };
    // A working player is installed first, so that there is a node whose survival can be checked
    // after each refusal.
    const auto good = write("good.wav", rampChannels(4800));
    auto strip = playbackStrip(good);
    const auto node = strip->instrumentNode.get();
    for (const bool streamed : { false, true })
    {
        // With 0 bytes allowed no range fits a buffer and the load takes the streaming way; with 1
        // GiB these small files would be preloaded.
        engine->playbackPreloadLimitBytes = streamed ? 0 : std::uint64_t { 1 } << 30;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", preloaded"));
            const auto file = writeRawWav(folder.getChildFile("hostile.wav"), c.header, 8192);
            ::testing::internal::CaptureStdout();
            engine->loadPlaybackInstrument(*strip, file.getFullPathName().toStdString(), false, 0, 0, "toggle");
            const auto printed = ::testing::internal::GetCapturedStdout();
            // A search from the end that may only match at position 0 is a "starts with" test.
            // With the count of line breaks below, it shows that the refusal prints this one line
            // and nothing else.
            EXPECT_EQ(printed.rfind("Failed to load playback file: ", 0), 0u) << printed;
            EXPECT_NE(printed.find(c.why), std::string::npos) << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
            EXPECT_EQ(strip->status.get(), AudioChannel::statusLoadFailed);
            EXPECT_EQ(strip->instrumentNode.get(), node);
        }
    }
    // The limits themselves still load.
    const auto wide = writeRawWav(folder.getChildFile("wide.wav"), { 256, 48000, 16, 0, 512 * 8 }, 44 + 512 * 8);
    engine->loadPlaybackInstrument(*strip, wide.getFullPathName().toStdString(), false, 0, 0, "toggle");
    EXPECT_EQ(strip->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(strip->playbackFrameCount.get(), 8u);
}

// Unlike a bad layout, too large a claim is no reason to refuse: the length is cut, the strip
// runs, and the duration follows the cut length.
TEST_F(PlaybackLoad, AHeaderClaimingMoreThanTheFileHoldsIsCutToTheFileWithOneLine)
{
    // 1 KB that claims 500 MB of mono 16-bit sound: 87 minutes.
    const auto file = writeRawWav(folder.getChildFile("liar.wav"), { 1, 48000, 16, 0, 500000000 }, 1024);
    // 980 bytes remain after the header, which is 490 frames of 2 bytes. The claim of 500000000
    // bytes is the 250000000 frames that the printed line must name.
    const std::uint32_t held = (1024 - 44) / 2;
    for (const bool streamed : { false, true })
    {
        SCOPED_TRACE(streamed ? "streamed" : "preloaded");
        engine->playbackPreloadLimitBytes = streamed ? 0 : std::uint64_t { 1 } << 30;
        ::testing::internal::CaptureStdout();
        auto strip = playbackStrip(file);
        const auto printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("Playback file holds less audio than its header claims: ", 0), 0u) << printed;
        EXPECT_NE(printed.find("250000000 frames claimed"), std::string::npos) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
        EXPECT_EQ(strip->status.get(), AudioChannel::statusRunning);
        EXPECT_EQ(strip->playbackFrameCount.get(), held);
        EXPECT_DOUBLE_EQ(strip->playbackFileDuration.get(), held / 48000.0);
        if (! streamed)
        {
            ASSERT_NE(strip->playbackBuffer.get(), nullptr);
            // The buffer is sized by what is held. Sized by the claim it would need room for 250
            // million frames.
            EXPECT_EQ(strip->playbackBuffer.get()->getNumSamples(), static_cast<int>(held));
        }
        engine->removeChannel(strip->id);
    }
}

// The range 0.25 to 1.5 s at 48 kHz runs from frame 12000 to 72000, so 60000 frames. All later
// figures in this test follow from that.
TEST_F(PlaybackLoad, InstallsAPlayerWithTheRangeTheNameThePeaksAndThePlaybackMeter)
{
    const auto file = write("ramp.wav", rampChannels(96000, 2));
    auto strip = unityChannel("Player");
    int calls = 0;
    bool outcome = false;
    engine->loadPlaybackInstrument(*strip, file.getFullPathName().toStdString(), true, 0.25, 1.5, "rangeEnd",
                                   [&](bool ok) {
                                       ++calls;
                                       outcome = ok;
                                   });
    // Checked right after the call, with nothing run in between: the outcome is reported once,
    // before the load returns.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome);
    EXPECT_EQ(strip->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(strip->pluginPath.get(), "internal:playback");
    EXPECT_EQ(strip->pluginName.get(), "Tavo Player - ramp.wav");
    EXPECT_EQ(strip->playbackFilePath.get(), file.getFullPathName().toStdString());
    EXPECT_DOUBLE_EQ(strip->playbackFileDuration.get(), 2.0);
    EXPECT_DOUBLE_EQ(strip->playbackStartTime.get(), 0.25);
    EXPECT_DOUBLE_EQ(strip->playbackEndTime.get(), 1.5);
    EXPECT_EQ(strip->playbackStartFrame.get(), 12000);
    EXPECT_EQ(strip->playbackFrameCount.get(), 60000u);
    EXPECT_TRUE(strip->playbackLoop.get());
    EXPECT_EQ(strip->playbackStopMode.get(), "rangeEnd");
    ASSERT_NE(playerOf(*strip), nullptr);
    EXPECT_TRUE(engine->engine().isConnected(*strip->instrumentNode.get(), *strip->reverbNode.get()));

    // Preloaded: the buffer holds the range, and its peaks replace the meter tap.
    const auto buffer = strip->playbackBuffer.get();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getNumSamples(), 60000);
    EXPECT_FLOAT_EQ(buffer->getSample(0, 0), ramp(12000));
    // Buffer positions count from the start of the range: the last one, 59999, is file frame 12000
    // + 59999 = 71999. The second channel carries the ramp negated, which tells the channels
    // apart.
    EXPECT_FLOAT_EQ(buffer->getSample(1, 59999), -ramp(71999));
    EXPECT_EQ(strip->playbackMeterPeaks.get(), AudioEngine::waveformPeaks(buffer.get()));
    // 60000 / 512 is 117.2, rounded down to 117 entries, so the peaks cover the range and not the
    // whole file.
    EXPECT_EQ(strip->playbackMeterPeaks.get().size(), 117u);
    EXPECT_FALSE(strip->meterTapInstalled.get());

    // The meter reads the peak entry of the elapsed part of the range while a run plays.
    engine->triggerPlayback(strip, strip->instrumentNode.get());
    EXPECT_TRUE(strip->playbackIsPlaying.get());
    // Takes out whatever the meter held before, so the value read below comes from the update that
    // follows. The run has just begun, hence entry 0.
    strip->takeRawMeterPeaks();
    engine->updatePlaybackMeter(*strip);
    EXPECT_FLOAT_EQ(strip->rawMeterPeakL(), strip->playbackMeterPeaks.get()[0].first);
}

// The first load uses looping, a range and "rangeEnd", the failing ones no loop, no range and
// "toggle". A field written before the file was known to open would therefore show.
TEST_F(PlaybackLoad, FilesThatCannotBeOpenedLeaveTheStripAsItWasWithLoadFailed)
{
    const auto good = write("good.wav", rampChannels(4800));
    auto strip = playbackStrip(good, true, 0.01, 0.05, "rangeEnd");
    const auto node = strip->instrumentNode.get();

    folder.getChildFile("empty.wav").create();
    folder.getChildFile("text.wav").replaceWithText("not audio at all");
    folder.getChildFile("folder.wav").createDirectory();
    write("header only.wav", rampChannels(0));
    {
        // A real header, a fmt chunk and a LIST chunk, then noise: no data chunk, so no audio at all.
        juce::MemoryBlock bytes;
        writeRawWav(folder.getChildFile("no data.wav"), { 2, 44100, 16, 0, 8000 }, 8044).loadFileAsData(bytes);
        // Byte 36 is where the name of the data chunk stands. Its length of 8000 stays, so the
        // renamed chunk reaches exactly to the end of the 8044 bytes and no other chunk follows
        // it.
        std::memcpy(static_cast<char*>(bytes.getData()) + 36, "LIST", 4);
        folder.getChildFile("no data.wav").replaceWithData(bytes.getData(), bytes.getSize());
    }
    for (const auto* name : { "missing.wav", "empty.wav", "text.wav", "folder.wav", "header only.wav", "no data.wav" })
    {
        SCOPED_TRACE(name);
        // Starts as true so that a callback which is not called fails the check just as a wrong
        // result does.
        bool outcome = true;
        ::testing::internal::CaptureStdout();
        engine->loadPlaybackInstrument(*strip, folder.getChildFile(name).getFullPathName().toStdString(), false, 0, 0,
                                       "toggle", [&](bool ok) { outcome = ok; });
        const auto printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(outcome);
        EXPECT_EQ(printed.rfind("Failed to load playback file: ", 0), 0u) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
        EXPECT_EQ(strip->status.get(), AudioChannel::statusLoadFailed);
        EXPECT_EQ(strip->instrumentNode.get(), node);
        EXPECT_EQ(strip->pluginName.get(), "Tavo Player - good.wav");
        EXPECT_EQ(strip->playbackFilePath.get(), good.getFullPathName().toStdString());
        EXPECT_TRUE(strip->playbackLoop.get());
        EXPECT_EQ(strip->playbackStopMode.get(), "rangeEnd");
    }
}

// Only the samples are compared here, across the point where the file ends: frames 0 to 4799 must
// be the ramp and frames 4800 to 9599 silence, with the player still running.
TEST_F(PlaybackLoad, ATruncatedFileLoadsAndPlaysWhatItHoldsThenSilence)
{
    const auto file = write("cut.wav", rampChannels(9600));
    const auto size = file.getSize();
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        data.setSize(static_cast<std::size_t>(size) - 9600); // the last 4,800 frames are gone, the header says 9,600
        ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
    }
    auto strip = playbackStrip(file);
    ASSERT_EQ(strip->status.get(), AudioChannel::statusRunning);
    note(strip);
    const auto out = renderFrames(9600);
    const int presentFrames = 4800;
    EXPECT_EQ(firstMismatch(out.first, [](int i) { return ramp(i); }, 0, presentFrames), -1);
    EXPECT_EQ(firstMismatch(out.first, [](int) { return 0.0f; }, presentFrames), -1);
}

// A file cut short whose header still claims its whole length: the part is measured against that length, so it
// stays as the setlist keeps it, and a run plays only the frames of it the file holds.
TEST_F(PlaybackLoad, AFileCutShortKeepsItsPartAndPlaysOnlyTheAudioItHolds)
{
    const auto file = write("cut.wav", rampChannels(96000)); // 2 s
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        // A frame is 2 bytes, so taking 72000 × 2 bytes off the end leaves 24000 of the 96000
        // frames.
        data.setSize(data.getSize() - 72000 * 2); // 0.5 s held, 2 s claimed
        ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
    }
    // What the file can hold by its size (its header is longer than the smallest): a few frames past the audio,
    // which read as silence.
    std::string error;
    // Read from the opened file because the exact figure depends on the length of the header that
    // the writer made. The second case needs it to state its frame count.
    const auto held = static_cast<std::uint32_t>(PlaybackFile::open(file, error)->lengthInSamples);
    ASSERT_GE(held, 24000u);
    struct Case
    {
        const char* what;
        double start, end;
        std::int64_t startFrame;
        std::uint32_t frames;
    };
    // The times are kept as asked in each case and only the frame count shrinks. From 0.25 to 1.5
    // s would be 60000 frames, but the count ends where the file does, at held - 12000.
    const Case cases[] = {
        { "within the audio", 0.1, 0.3, 4800, 9600 },
        { "beyond where the audio ends", 0.25, 1.5, 12000, held - 12000 },
        { "wholly beyond the audio: one silent frame", 1.0, 1.5, 48000, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        // Looping is on, so the 30000 frames rendered below go through the part more than once:
        // 9600 frames give a little over three passes.
        auto strip = playbackStrip(file, true, c.start, c.end, "toggle");
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(strip->status.get(), AudioChannel::statusRunning);
        EXPECT_DOUBLE_EQ(strip->playbackStartTime.get(), c.start);
        EXPECT_DOUBLE_EQ(strip->playbackEndTime.get(), c.end);
        EXPECT_EQ(strip->playbackStartFrame.get(), c.startFrame);
        EXPECT_EQ(strip->playbackFrameCount.get(), c.frames);

        // Looping, each pass is the part of it the file holds.
        note(strip);
        const auto out = renderFrames(30000);
        const auto expected = [&](int i) {
            // The position wraps at the count of frames held, not at the length of the part asked
            // for. In the first case output frame 9600 is file frame 4800 again.
            const auto frame = c.startFrame + i % static_cast<int>(c.frames);
            return frame < 24000 ? ramp(frame) : 0.0f;
        };
        EXPECT_EQ(firstMismatch(out.first, expected), -1);

        // The meter follows the passes played.
        if (c.frames > 1)
        {
            const double pass = c.frames / 48000.0;
            // Moves the start of the run back by one and a half passes. Wrapped by the shortened
            // pass, that is halfway through the second one, so the middle peak is expected.
            strip->playbackMeterStartedAt = engine->mediaTime() - 1.5 * pass;
            strip->takeRawMeterPeaks();
            engine->updatePlaybackMeter(*strip);
            const auto& peaks = strip->playbackMeterPeaks.get();
            EXPECT_FLOAT_EQ(strip->takeRawMeterPeaks().first, peaks[peaks.size() / 2].first);
        }
        engine->removeChannel(strip->id);
    }
}

// Falling back to streaming is a normal outcome and not a failure: nothing is printed and the
// strip runs. With no buffer there are no peaks to read, so the meter is fed by the tap instead.
TEST_F(PlaybackLoad, ARangeThatCannotBePreloadedStreamsWithTheMeterTap)
{
    const auto file = write("long.wav", rampChannels(48000));
    engine->playbackPreloadLimitBytes = 1000;
    ::testing::internal::CaptureStdout();
    auto strip = playbackStrip(file);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), ""); // no buffer could be made: no line
    EXPECT_EQ(strip->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(strip->playbackBuffer.get(), nullptr);
    EXPECT_NE(strip->playbackFile.get(), nullptr);
    EXPECT_TRUE(strip->playbackMeterPeaks.get().empty());
    EXPECT_TRUE(strip->meterTapInstalled.get());
}

// A plugin's node goes to the pool under its path for later use, while a player is detached and
// not pooled. The second load happens during a run, which must leave neither the playing flag nor
// the token behind.
TEST_F(PlaybackLoad, ReplacingASourceRecyclesAPluginNodeButNotAnOldPlayerAndEndsItsRun)
{
    const auto file = write("a.wav", rampChannels(4800));
    auto strip = unityChannel("Strip");
    const std::string path = "aucd:1635085685:1:2";
    auto instrument = installSource(*strip, 0.5f, 2, path);
    engine->loadPlaybackInstrument(*strip, file.getFullPathName().toStdString(), false, 0, 0, "toggle");
    EXPECT_FALSE(instrument->isAttached());
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);

    note(strip);
    ASSERT_TRUE(strip->playbackIsPlaying.get());
    const auto oldPlayer = strip->instrumentNode.get();
    engine->loadPlaybackInstrument(*strip, file.getFullPathName().toStdString(), false, 0, 0, "toggle");
    EXPECT_FALSE(oldPlayer->isAttached());
    EXPECT_NE(strip->instrumentNode.get(), oldPlayer);
    EXPECT_EQ(engine->pooledNodeCount("internal:playback"), 0u);
    EXPECT_FALSE(strip->playbackIsPlaying.get());
    EXPECT_EQ(strip->playbackRunToken.get(), std::nullopt);
    // A run carried over to the new player would be heard here, since no note has been sent since
    // the load.
    const auto out = renderFrames(640);
    EXPECT_EQ(firstMismatch(out.first, [](int) { return 0.0f; }), -1) << "the strip is back at rest";
}

TEST_F(PlaybackLoad, AiffAndOggVorbisFilesLoadToo)
{
    auto aiff = playbackStrip(write("ramp.aiff", rampChannels(4800, 2)));
    ASSERT_EQ(aiff->status.get(), AudioChannel::statusRunning);
    ASSERT_NE(aiff->playbackBuffer.get(), nullptr);
    // Reading one sample in the middle is enough to show a wrong byte order or offset, because the
    // ramp's value tells its position. AIFF keeps samples exactly, so no tolerance is given.
    EXPECT_FLOAT_EQ(aiff->playbackBuffer.get()->getSample(0, 1234), ramp(1234));

    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
    auto ogg = playbackStrip(write("tone.ogg", { tone, tone }));
    ASSERT_EQ(ogg->status.get(), AudioChannel::statusRunning);
    EXPECT_NEAR(ogg->playbackFileDuration.get(), 1.0, 0.01);
    ASSERT_FALSE(ogg->playbackMeterPeaks.get().empty());
    // Vorbis is lossy, hence the tolerance. One period of the tone is about 126 samples, far less
    // than a bucket of 512 or more, so each full bucket holds a crest near 0.5.
    EXPECT_NEAR(ogg->playbackMeterPeaks.get()[10].first, 0.5f, 0.05f);
}

TEST_F(PlaybackLoad, AnMp3FileLoadsWithItsPeaksAndPlays)
{
    std::vector<float> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 441.0 *
                                                      static_cast<double>(i) / 44100.0));
    // An empty File is the helper's answer when no encoder could be used, and the test is then
    // skipped instead of failed.
    const auto mp3 = writeMp3("tone.mp3", { tone, tone });
    if (mp3 == juce::File())
        GTEST_SKIP() << "ffmpeg with an MP3 encoder is not available";

    auto strip = playbackStrip(mp3);
    ASSERT_EQ(strip->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(strip->pluginName.get(), "Tavo Player - tone.mp3");
    // MP3 encoding adds padding around the sound, so the duration is only near one second. The
    // peak is taken from the middle of the list, away from that padding.
    EXPECT_NEAR(strip->playbackFileDuration.get(), 1.0, 0.1);
    ASSERT_NE(strip->playbackBuffer.get(), nullptr);
    const auto& peaks = strip->playbackMeterPeaks.get();
    ASSERT_FALSE(peaks.empty());
    EXPECT_NEAR(peaks[peaks.size() / 2].first, 0.5f, 0.05f);

    note(strip);
    // Half a second at 48 kHz, long enough to get past a quiet start. The loudest sample is
    // compared because a lossy file has no exact samples to match.
    const auto out = renderFrames(48000 / 2);
    float loudest = 0;
    for (const auto sample : out.first)
        loudest = std::max(loudest, std::abs(sample));
    EXPECT_NEAR(loudest, 0.5f, 0.05f);
}

} // namespace
} // namespace tavo::testing
