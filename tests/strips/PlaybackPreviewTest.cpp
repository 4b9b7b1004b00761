#include "support/JackServer.h"
#include "support/TestAudioFiles.h"
#include "support/UniqueTempFolder.h"

#include "controls/TavoLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "model/VirtualScheduler.h"
#include "strips/AudioPreviewPlayer.h"
#include "strips/PlaybackEditorView.h"
#include "strips/PlaybackWaveformView.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tavo::testing {
namespace {

// The preview plays through the output device the engine has open: here a real JACK server with the dummy driver,
// the test's own, so no other test's clients come and go on it while this one opens and closes its own. The
// playhead follows the scheduler's clock, which the test moves by hand.
class PlaybackPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! server.ready())
        {
            std::cout << "Skipping the preview test: " << server.why() << std::endl;
            GTEST_SKIP() << server.why();
        }
        EngineGraph::Options options;
        options.rendering = EngineGraph::Options::Rendering::device;
        options.deviceType = "JACK";
        options.blockSize = 128;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
        ASSERT_NE(engine->engine().currentDevice(), nullptr) << engine->lastEngineStartError().value_or("");

        std::vector<std::vector<float>> tone(2, std::vector<float>(48000));
        for (std::size_t i = 0; i < tone[0].size(); ++i)
            tone[0][i] = tone[1][i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265 * 440.0 * static_cast<double>(i) / 48000.0));
        file = writeTestAudioFile(folder.getChildFile("tone.wav"), tone).getFullPathName().toStdString();
    }

    void TearDown() override
    {
        editor.reset();
        engine.reset();
        folder.deleteRecursively();
    }

    PlaybackEditorView& open(double start, double end, bool loop) { return open(file, start, end, loop); }

    PlaybackEditorView& open(const std::string& path, double start, double end, bool loop)
    {
        auto& devices = engine->engine().deviceManager();
        editor = std::make_unique<PlaybackEditorView>(
            "Backing", TavoLookAndFeel::accent(), Language::english, 120,
            PlaybackEditorState::Settings { path, loop, start, end, "toggle" }, scheduler,
            [&devices](const std::string& path, std::string& error) {
                return AudioPreviewPlayer::create(devices, juce::File(path), error);
            },
            PlaybackEditorView::Callbacks {});
        window.setSize(800, 600);
        window.addAndMakeVisible(*editor); // presented: the file is read
        return *editor;
    }

    // Waits in real time, with the message loop running, until the preview has sent sound to the device; the
    // loudest sample of each side until then.
    AudioPreviewPlayer::Peaks heard()
    {
        AudioPreviewPlayer::Peaks loudest;
        auto* player = editor->state().previewPlayer();
        for (int i = 0; i < 500 && player != nullptr && std::max(loudest.left, loudest.right) <= 0.2f; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            const auto peaks = player->takeOutputPeaks();
            loudest.left = std::max(loudest.left, peaks.left);
            loudest.right = std::max(loudest.right, peaks.right);
        }
        return loudest;
    }

    PrivateJackServer server; // outlives the engine's client
    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
    juce::File folder = makeUniqueTempFolder("tavo-preview-test");
    std::string file;
    juce::Component window;
    std::unique_ptr<PlaybackEditorView> editor;
};

TEST_F(PlaybackPreview, PlaysTheRangeOnTheDeviceWithAMovingPlayheadAndStopsAtTheExit)
{
    auto& view = open(0.2, 0.8, false);
    auto& state = view.state();
    ASSERT_TRUE(view.playStopButton().isEnabled());
    view.playStopButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_TRUE(state.isPreviewing.get());
    EXPECT_EQ(view.playStopButton().getButtonText(), "STOP");
    EXPECT_GT(heard().left, 0.2f) << "the preview sounds on the JACK server";
    EXPECT_NEAR(state.previewPlayer()->currentTime(), 0.2, 0.5) << "it plays from the entry";

    scheduler.advance(0.3);
    EXPECT_NEAR(state.playheadTime.get(), 0.5, 0.031) << "the playhead follows the clock";
    scheduler.advance(0.35);
    EXPECT_FALSE(state.isPreviewing.get()) << "without loop the pass ends at the exit";
    EXPECT_EQ(state.previewPlayer(), nullptr);
    EXPECT_DOUBLE_EQ(state.playheadTime.get(), 0.2);
    EXPECT_EQ(view.playStopButton().getButtonText(), "PLAY");
}

TEST_F(PlaybackPreview, WithLoopEachPassStartsAgainAtTheEntryUntilStopped)
{
    auto& view = open(0.2, 0.5, true);
    auto& state = view.state();
    state.togglePreview();
    ASSERT_TRUE(state.isPreviewing.get());
    scheduler.advance(0.33);
    EXPECT_TRUE(state.isPreviewing.get());
    EXPECT_LT(state.playheadTime.get(), 0.3) << "a new pass began at the entry";
    EXPECT_GT(heard().left, 0.2f);

    // A marker moved during the preview stops it; so does hiding the editor.
    state.startTime = 0.1;
    state.rangeChanged(true);
    EXPECT_FALSE(state.isPreviewing.get());
    state.togglePreview();
    ASSERT_TRUE(state.isPreviewing.get());
    view.setVisible(false);
    EXPECT_FALSE(state.isPreviewing.get());
}

// A mono file sounds on both sides, as the strip's notes play it; at another rate than the device's as well.
TEST_F(PlaybackPreview, AMonoFilePlaysOnBothSides)
{
    std::vector<std::vector<float>> tone(1, std::vector<float>(44100));
    for (std::size_t i = 0; i < tone[0].size(); ++i)
        tone[0][i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265 * 1000.0 * static_cast<double>(i) / 44100.0));
    const auto mono = writeTestAudioFile(folder.getChildFile("mono.wav"), tone, 44100.0).getFullPathName().toStdString();
    auto& view = open(mono, 0.0, 1.0, false);
    view.state().togglePreview();
    ASSERT_TRUE(view.state().isPreviewing.get());
    const auto peaks = heard();
    EXPECT_GT(peaks.left, 0.2f);
    EXPECT_NEAR(peaks.right, peaks.left, 0.02f) << "the right side is as loud as the left";
}

TEST_F(PlaybackPreview, APlayerThatCannotBeMadeShowsThePreviewErrorAndStaysIdle)
{
    auto& view = open(0.2, 0.8, false);
    juce::File(file).deleteFile();
    view.playStopButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(view.state().isPreviewing.get());
    EXPECT_EQ(view.errorText(), "Preview failed for this audio file.");
    EXPECT_DOUBLE_EQ(view.state().startTime.get(), 0.2);
    EXPECT_DOUBLE_EQ(view.state().endTime.get(), 0.8);
}

} // namespace
} // namespace tavo::testing
