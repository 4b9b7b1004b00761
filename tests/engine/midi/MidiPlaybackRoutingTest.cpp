/*
 * Plays MIDI notes into a strip that holds an audio file and checks both the playing flag and the
 * rendered sound. Notes go in through the engine's routing, then settle() runs before the state is
 * read. The steps build on each other: the note-off and the panic need the file started by key 60.
 */
#include "engine/PlaybackTestSupport.h"

namespace tavo::testing {
namespace {

class MidiPlaybackRouting : public PlaybackFixture
{
protected:
    // Rendering moves playback on, so a call also passes time. The right side is not measured.
    float peakOf(int frames)
    {
        const auto [left, right] = renderFrames(frames);
        float peak = 0;
        for (const auto sample : left)
            peak = std::max(peak, std::abs(sample));
        return peak;
    }
};

TEST_F(MidiPlaybackRouting, NoteOnInRangeStartsTheFileNoteOffDoesNotAndPanicStopsIt)
{
    auto strip = playbackStrip(write("loop.wav", rampChannels(48000)), true);
    ASSERT_EQ(strip->status.get(), AudioChannel::statusRunning);
    strip->minNote = 60;
    strip->maxNote = 72;

    engine->routeMIDI(0x90, 59, 100);
    settle();
    EXPECT_FALSE(strip->playbackIsPlaying.get()) << "out of range";
    EXPECT_LT(peakOf(blockSize * 4), 1e-6f);

    engine->routeMIDI(0x95, 60, 100);
    settle();
    EXPECT_TRUE(strip->playbackIsPlaying.get());
    EXPECT_GT(peakOf(blockSize * 8), 0.1f);

    engine->routeMIDI(0x85, 60, 0);
    settle();
    EXPECT_TRUE(strip->playbackIsPlaying.get()) << "a note-off never reaches a file";

    engine->panic();
    settle();
    EXPECT_FALSE(playerOf(*strip)->isPlaying());
    peakOf(blockSize * settleBlocks); // the stop's fade
    EXPECT_LT(peakOf(blockSize * 4), 1e-6f) << "silent after panic";
}

} // namespace
} // namespace tavo::testing
