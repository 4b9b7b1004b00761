#include "strips/PlaybackEditorState.h"

#include "model/VirtualScheduler.h"
#include "support/TestAudioFiles.h"
#include "support/UniqueTempFolder.h"

#include <cmath>

namespace tavo {
namespace {

using Settings = PlaybackEditorState::Settings;

class PlaybackEditorStateTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    // A mono file of the given length at 1 kHz, silent but for the given frames.
    std::string file(const std::string& name, int frames, std::vector<std::pair<int, float>> spikes = {},
                     int channels = 1, int bits = 16)
    {
        std::vector<std::vector<float>> data(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
        for (const auto& [frame, value] : spikes)
            data[static_cast<std::size_t>(frame % channels)][static_cast<std::size_t>(frame)] = value;
        return testing::writeTestAudioFile(folder.getChildFile(name), data, 1000.0, bits).getFullPathName().toStdString();
    }

    // A 16-bit mono WAV made byte by byte: RIFF and WAVE, a fmt chunk, then the given chunk head (a data chunk's
    // claim, or another chunk), then the body as the file holds it.
    std::string rawWav(const std::string& name, const char* chunk, std::uint32_t claimedBytes,
                       const std::vector<std::int16_t>& body, std::uint32_t rate = 1000)
    {
        juce::MemoryOutputStream out;
        out.write("RIFF", 4);
        out.writeInt(static_cast<int>(36 + claimedBytes));
        out.write("WAVE", 4);
        out.write("fmt ", 4);
        out.writeInt(16);
        out.writeShort(1); // integer samples
        out.writeShort(1); // mono
        out.writeInt(static_cast<int>(rate));
        out.writeInt(static_cast<int>(rate * 2));
        out.writeShort(2);
        out.writeShort(16);
        out.write(chunk, 4);
        out.writeInt(static_cast<int>(claimedBytes));
        for (const auto sample : body)
            out.writeShort(sample);
        const auto file = folder.getChildFile(name);
        file.replaceWithData(out.getData(), out.getDataSize());
        return file.getFullPathName().toStdString();
    }

    std::unique_ptr<PlaybackEditorState> editor(Settings initial)
    {
        return std::make_unique<PlaybackEditorState>(std::move(initial), scheduler, nullptr);
    }

    juce::File folder = testing::makeUniqueTempFolder("tavo-playback-editor-test");
    VirtualScheduler scheduler;
};

TEST_F(PlaybackEditorStateTest, RangeNormalisationKeepsAtLeastFiftyMillisecondsAndMovesTheOtherMarker)
{
    struct Case
    {
        double duration, start, end;
        bool startMoved;
        double expectedStart, expectedEnd;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        { 10, 2, 5, true, 2, 5 },
        { 10, -1, 5, true, 0, 5 },
        { 10, nan, 5, false, 0, 5 },
        { 10, 11, 12, true, 9.95, 10 },     // both past the end
        { 10, 6, 5, true, 6, 6.05 },        // the entry dragged past the exit pushes it
        { 10, 6, 5, false, 4.95, 5 },       // the exit dragged before the entry pulls it
        { 10, 0.06, 0.04, false, 0, 0.05 }, // …never below 0; the exit kept at 0.05 at least
        { 10, 0.02, 0.01, false, 0.02, 0.05 },
        { 10, 9.99, 10, true, 9.95, 10 },
        { 10, 1.00, 1.02, true, 1.00, 1.02 }, // closer than 0.05 but not crossed: left alone
        { 10, 3, 3, false, 2.95, 3 },
        { 10, 9.98, 9.99, true, 9.95, 9.99 },
        { 0.03, 0, 0, true, 0, 0.03 },      // a file shorter than 0.05 s: the whole file
        { 0, 0, 0, true, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto state = editor({});
        state->duration = c.duration;
        state->startTime = c.start;
        state->endTime = c.end;
        state->normalizeRange(c.startMoved);
        EXPECT_NEAR(state->startTime.get(), c.expectedStart, 1e-9) << c.start << ".." << c.end << " of " << c.duration;
        EXPECT_NEAR(state->endTime.get(), c.expectedEnd, 1e-9) << c.start << ".." << c.end << " of " << c.duration;
    }
}

TEST_F(PlaybackEditorStateTest, TimesReadAsMinutesAndSecondsWithHundredths)
{
    const std::vector<std::pair<double, std::string>> cases = {
        { 0.0, "0:00.00" },  { 5.0, "0:05.00" },       { 75.456, "1:15.46" }, { -3.0, "0:00.00" },
        { std::nan(""), "0:00.00" }, { 59.996, "0:60.00" }, { 3600.0, "60:00.00" }, { 0.004, "0:00.00" },
        { 1e300, "2000000000:00.00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PlaybackEditorState::formatTime(seconds), text) << seconds;
}

TEST_F(PlaybackEditorStateTest, OpeningFitsTheChannelRangeToTheFile)
{
    const auto threeSeconds = file("three.wav", 3000);
    struct Case
    {
        double start, end;
        double expectedStart, expectedEnd;
    };
    const std::vector<Case> cases = {
        { 0, 0, 0, 3 },         // never set: the whole file
        { 1, 2, 1, 2 },
        { 1, 0.5, 1, 3 },       // an exit before the entry: to the end
        { 1, 9, 1, 3 },         // an exit past the end: the end
        { 10, 20, 2.95, 3 },    // a range beyond the file: its last 50 ms
        { -4, 2, 0, 2 },
    };
    for (const auto& c : cases)
    {
        auto state = editor({ threeSeconds, false, c.start, c.end, "toggle" });
        state->loadFile();
        EXPECT_NEAR(state->duration.get(), 3.0, 1e-9);
        EXPECT_NEAR(state->startTime.get(), c.expectedStart, 1e-9) << c.start << ".." << c.end;
        EXPECT_NEAR(state->endTime.get(), c.expectedEnd, 1e-9) << c.start << ".." << c.end;
        EXPECT_DOUBLE_EQ(state->playheadTime.get(), state->startTime.get());
        EXPECT_FALSE(state->errorMessage.get());
        EXPECT_TRUE(state->canPreview());
        EXPECT_TRUE(state->canApply());
    }
}

TEST_F(PlaybackEditorStateTest, AnotherFileTakesTheChannelRangeAgainClampedToItsLength)
{
    auto state = editor({ file("long.wav", 8000), true, 2.0, 6.0, "rangeEnd" });
    state->loadFile();
    state->startTime = 3.0; // moved in the editor
    state->chooseFile(file("short.wav", 4000));
    EXPECT_NEAR(state->duration.get(), 4.0, 1e-9);
    EXPECT_NEAR(state->startTime.get(), 2.0, 1e-9);
    EXPECT_NEAR(state->endTime.get(), 4.0, 1e-9);
    const auto applied = state->apply();
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, (Settings { folder.getChildFile("short.wav").getFullPathName().toStdString(), true, 2.0, 4.0, "rangeEnd" }));
}

TEST_F(PlaybackEditorStateTest, AnUnreadableOrMissingFileSaysSoAndKeepsTheRange)
{
    const auto notAudio = folder.getChildFile("notes.wav");
    notAudio.replaceWithText("not audio at all");
    std::vector<std::int16_t> noise(4000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
    const std::vector<std::pair<std::string, TextKey>> cases {
        { notAudio.getFullPathName().toStdString(), TextKey::playbackReadError },
        { folder.getFullPathName().toStdString(), TextKey::playbackReadError },
        // A real header whose fmt chunk is followed by a LIST chunk and noise: no data chunk, no audio.
        { rawWav("no data.wav", "LIST", 8000, noise), TextKey::playbackReadError },
        { file("header only.wav", 0), TextKey::playbackReadError },
        { folder.getChildFile("gone.wav").getFullPathName().toStdString(), TextKey::playbackFileMissing },
    };
    for (const auto& [path, message] : cases)
    {
        auto state = editor({ path, false, 10.0, 20.0, "toggle" });
        state->loadFile();
        EXPECT_EQ(state->errorMessage.get(), message) << path;
        EXPECT_DOUBLE_EQ(state->duration.get(), 0.0);
        EXPECT_TRUE(state->waveformPeaks.get().empty());
        EXPECT_DOUBLE_EQ(state->startTime.get(), 10.0);
        EXPECT_DOUBLE_EQ(state->endTime.get(), 20.0);
        EXPECT_FALSE(state->canPreview());
        EXPECT_TRUE(state->canApply()); // a file is chosen and the entry lies before the exit
    }

    // A later good file clears the message.
    auto state = editor({ notAudio.getFullPathName().toStdString(), false, 0, 0, "toggle" });
    state->loadFile();
    state->chooseFile(file("good.wav", 1000));
    EXPECT_FALSE(state->errorMessage.get());
    EXPECT_FALSE(state->waveformPeaks.get().empty());
}

// A copy that stopped half-way: the header claims 8 s, the file holds 1.04 s. The editor shows what it holds and
// says so; the part stays as the setlist keeps it until a marker is moved.
TEST_F(PlaybackEditorStateTest, AFileCutShortShowsTheAudioItHoldsAtItsRealLength)
{
    std::vector<std::int16_t> held(1040);
    for (std::size_t i = 0; i < held.size(); ++i)
        held[i] = i % 2 == 0 ? 16384 : -16384;
    const auto cut = rawWav("cut short.wav", "data", 8000 * 2, held);

    auto state = editor({ cut, false, 2.0, 5.0, "toggle" }); // the part kept from the whole file
    state->loadFile();
    EXPECT_EQ(state->errorMessage.get(), TextKey::playbackFileCutShort);
    EXPECT_NEAR(state->duration.get(), 1.04, 1e-9);
    EXPECT_DOUBLE_EQ(state->startTime.get(), 2.0) << "the part is the one the setlist keeps";
    EXPECT_DOUBLE_EQ(state->endTime.get(), 5.0);
    const auto peaks = state->waveformPeaks.get();
    ASSERT_EQ(peaks.size(), 180u);
    for (std::size_t bin = 0; bin < peaks.size(); ++bin)
        EXPECT_NEAR(peaks[bin], 0.5f, 1e-3f) << "bin " << bin << " is not a flat line";
    EXPECT_EQ(state->apply(), (Settings { cut, false, 2.0, 5.0, "toggle" })) << "Apply keeps the part";

    // A part never set takes the whole length the header gives; a moved marker fits the part to the audio held.
    auto unset = editor({ cut, false, 0.0, 0.0, "toggle" });
    unset->loadFile();
    EXPECT_DOUBLE_EQ(unset->startTime.get(), 0.0);
    EXPECT_DOUBLE_EQ(unset->endTime.get(), 8.0);
    state->startTime = 0.5;
    state->rangeChanged(true);
    EXPECT_DOUBLE_EQ(state->startTime.get(), 0.5);
    EXPECT_NEAR(state->endTime.get(), 1.04, 1e-9);
}

TEST_F(PlaybackEditorStateTest, WithoutAFileNothingIsReadPreviewedOrApplied)
{
    auto state = editor({ "", false, 0, 0, "toggle" });
    state->loadFile();
    state->startPreview();
    EXPECT_FALSE(state->isPreviewing.get());
    EXPECT_FALSE(state->canPreview());
    EXPECT_FALSE(state->canApply());
    EXPECT_FALSE(state->apply());
    EXPECT_FALSE(state->errorMessage.get());
}

TEST_F(PlaybackEditorStateTest, WaveformPeaksComeFromBinsOfTheFile)
{
    // Fewer than 180 frames: one value per frame.
    auto peaks = PlaybackEditorState::computeWaveformPeaks(file("short.wav", 100, { { 7, 0.5f } }));
    ASSERT_EQ(peaks.size(), 100u);
    EXPECT_NEAR(peaks[7], 0.5f, 1e-3f);
    EXPECT_EQ(peaks[8], 0.0f);

    // 1000 frames: 180 bins of 5; the last 100 frames are not read.
    peaks = PlaybackEditorState::computeWaveformPeaks(file("bins.wav", 1000, { { 4, 0.25f }, { 5, -0.75f }, { 899, 0.125f }, { 950, 1.0f } }));
    ASSERT_EQ(peaks.size(), 180u);
    EXPECT_NEAR(peaks[0], 0.25f, 1e-3f);
    EXPECT_NEAR(peaks[1], 0.75f, 1e-3f); // absolute values
    EXPECT_NEAR(peaks[179], 0.125f, 1e-3f);
    for (std::size_t i = 2; i < 179; ++i)
        EXPECT_EQ(peaks[i], 0.0f) << i;

    // 32-bit float samples above 1 are capped at 1; every channel counts.
    peaks = PlaybackEditorState::computeWaveformPeaks(file("loud.wav", 360, { { 0, 3.5f }, { 3, -0.5f } }, 2, 32));
    ASSERT_EQ(peaks.size(), 180u);
    EXPECT_EQ(peaks[0], 1.0f);
    EXPECT_NEAR(peaks[1], 0.5f, 1e-6f); // frame 3 of the second channel, in the bin of frames 2 and 3

    // No file, an empty one, or not audio: no waveform.
    EXPECT_TRUE(PlaybackEditorState::computeWaveformPeaks(folder.getChildFile("none.wav").getFullPathName().toStdString()).empty());
    EXPECT_TRUE(PlaybackEditorState::computeWaveformPeaks(file("empty.wav", 0)).empty());
}

} // namespace
} // namespace tavo
