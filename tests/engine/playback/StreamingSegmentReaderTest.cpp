/*
 * Checks that an audio segment streamed through a ring buffer comes out with each frame in its
 * place. The fixture writes a 16-bit WAV file whose sample values encode the frame number, so a
 * lost, repeated or shifted frame shows up as a wrong value. One test lets the reads wait for the
 * background thread and expects the whole segment. The other reads without waiting while that
 * thread is not yet running, then starts it and checks where reading resumes.
 */
#include "support/UniqueTempFolder.h"
#include "engine/playback/StreamingSegmentReader.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tavo::testing {
namespace {

// A value for every frame that no nearby frame repeats, exact in 16-bit; the right channel is its negation.
float ramp(std::int64_t frame)
{
    // The numerator runs from -15000 to 14999 and then starts over, so equal values lie 30000
    // frames apart; frame 1000 gives -14000 / 32768.
    return static_cast<float>(frame % 30000 - 15000) / 32768.0f;
}

class StreamingSegment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = tavo::testing::makeUniqueTempFolder("tavo-stream-test");
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::AudioFormatReader> rampReader(int frames, int channels)
    {
        // The channel count is in the name so that the mono and stereo passes of one test write
        // separate files; a FileOutputStream appends to a file that exists.
        const auto file = folder.getChildFile("ramp" + std::to_string(channels) + ".wav");
        juce::AudioBuffer<float> data(channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                data.setSample(c, i, c == 0 ? ramp(i) : -ramp(i));
        {
            // The writer must be gone before the file is opened for reading below: its destructor
            // completes the WAV header and closes the stream.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
                new juce::FileOutputStream(file), 48000.0, static_cast<unsigned>(channels), 16, {}, 0));
            EXPECT_NE(writer, nullptr);
            writer->writeFromAudioSampleBuffer(data, 0, frames);
        }
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(file.createInputStream().release(), true));
    }

    juce::File folder;
};

TEST_F(StreamingSegment, ASegmentLongerThanItsRingArrivesWholeAndInOrderWhenTheReaderMayWait)
{
    // The segment is over 24 times as long as the ring, so the ring has to be refilled while it is
    // read. The last block is a short one: 100000 = 1562 * 64 + 32.
    constexpr int start = 5000, length = 100000, ring = 4096, block = 64;
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        juce::TimeSliceThread thread("stream test");
        thread.startThread();
        StreamingSegmentReader reader(rampReader(start + length + 1000, channels), start, length, ring, 256, thread);
        std::vector<float> left(block), right(block);
        int firstWrong = -1;
        int missing = 0;
        for (int done = 0; done < length && firstWrong < 0; done += block)
        {
            const int n = std::min(block, length - done);
            missing += n - reader.read(left.data(), right.data(), n, 2000);
            // A mono file must give the same samples on both sides, a stereo one the negated ramp
            // on the right.
            for (int i = 0; i < n && firstWrong < 0; ++i)
                if (left[static_cast<std::size_t>(i)] != ramp(start + done + i)
                    || right[static_cast<std::size_t>(i)] != (channels == 1 ? 1 : -1) * ramp(start + done + i))
                    firstWrong = done + i;
        }
        EXPECT_EQ(firstWrong, -1);
        EXPECT_EQ(missing, 0);
    }
}

TEST_F(StreamingSegment, FramesNotReadYetAreSilenceAndLaterFramesKeepTheirPlace)
{
    constexpr int start = 1000, length = 1000;
    juce::TimeSliceThread thread("stream test"); // not started yet: only the primed frames are there
    StreamingSegmentReader reader(rampReader(3000, 2), start, length, 4096, 100, thread);
    std::vector<float> left(64), right(64);

    // 100 frames are primed: this read takes 64, and the next finds the remaining 36 and fills the
    // rest of its block with silence.
    EXPECT_EQ(reader.read(left.data(), right.data(), 64, 0), 64);
    EXPECT_EQ(reader.read(left.data(), right.data(), 64, 0), 36) << "the device path never waits";
    EXPECT_EQ(left[35], ramp(start + 99));
    EXPECT_EQ(left[36], 0.0f);
    EXPECT_EQ(right[63], 0.0f);

    thread.startThread();
    for (int round = 0; round < 5000 && reader.framesReady() < length - 100; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The position has moved on by 128 frames, yet the count is 900 and not 872: the 28 frames
    // played as silence still count as ready here.
    ASSERT_EQ(reader.framesReady(), length - 100);
    EXPECT_EQ(reader.read(left.data(), right.data(), 64, 0), 64);
    EXPECT_EQ(left[0], ramp(start + 128)) << "the frames played as silence are skipped";
    EXPECT_EQ(right[63], -ramp(start + 191));
}

} // namespace
} // namespace tavo::testing
