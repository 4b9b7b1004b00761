#include "support/PacedOutputDevice.h"
#include "support/TestAudioFiles.h"
#include "support/UniqueTempFolder.h"

#include "model/VirtualScheduler.h"
#include "strips/AudioPreviewPlayer.h"
#include "strips/PlaybackEditorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

namespace tavo::testing {
namespace {

// The preview of a part, played on an output device of the test's own and read back sample by sample. The file is
// a ramp whose every frame tells where in the file it lies, so the recording shows which frame sounded when.
class PreviewLoop : public ::testing::Test
{
protected:
    static constexpr int fileFrames = 28800; // 0.6 s

    static float valueOf(int frame) { return 0.1f + 0.8f * static_cast<float>(frame) / fileFrames; }
    static int frameOf(float value) { return static_cast<int>(std::lround((value - 0.1) / 0.8 * fileFrames)); }

    void SetUp() override
    {
        auto type = std::make_unique<PacedOutputDeviceType>(static_cast<std::size_t>(PacedOutputDevice::rate * 40));
        pacedType = type.get();
        devices.addAudioDeviceType(std::move(type));
        devices.setCurrentAudioDeviceType(PacedOutputDevice::typeName, true);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = "Paced";
        setup.sampleRate = PacedOutputDevice::rate;
        setup.bufferSize = PacedOutputDevice::blockFrames;
        ASSERT_EQ(devices.setAudioDeviceSetup(setup, true), "");
        ASSERT_NE(devices.getCurrentAudioDevice(), nullptr);
        device = pacedType->device();
        ASSERT_NE(device, nullptr);

        std::vector<std::vector<float>> ramp(1, std::vector<float>(fileFrames));
        for (int i = 0; i < fileFrames; ++i)
            ramp[0][static_cast<std::size_t>(i)] = valueOf(i);
        file = writeTestAudioFile(folder.getChildFile("ramp.wav"), ramp, PacedOutputDevice::rate, 32)
                   .getFullPathName()
                   .toStdString();
    }

    void TearDown() override
    {
        editor.reset();
        devices.closeAudioDevice();
        folder.deleteRecursively();
    }

    PlaybackEditorState& open(double start, double end, bool loop)
    {
        editor = std::make_unique<PlaybackEditorState>(
            PlaybackEditorState::Settings { file, loop, start, end, "toggle" }, scheduler,
            [this](const std::string& path, std::string& error) {
                return AudioPreviewPlayer::create(devices, juce::File(path), error);
            });
        editor->loadFile();
        return *editor;
    }

    // What the device played from a given frame on, read as it comes: after the first sound every frame follows
    // the one before, but for a wrap from the part's last frame back to its first. Anything else is a fault.
    struct Listener
    {
        int first = 0, last = 0; // of the part, in frames of the file
        std::size_t at = 0;      // the next recorded frame to read
        bool endsAtExit = false; // the sound may end, right after the part's last frame
        bool sounding = false, ended = false;
        std::size_t endedAt = 0; // the recorded frame where it did
        std::size_t soundAt = 0; // the recorded frame of the first sound
        int previous = -1;
        int wraps = 0;
        std::string fault;

        void read(const PacedOutputDevice& device, std::size_t upTo)
        {
            for (; at < upTo && fault.empty(); ++at)
            {
                const float value = device.leftSample(at);
                if (std::abs(device.rightSample(at) - value) > 1e-6f)
                    fault = "the sides differ at recorded frame " + std::to_string(at);
                const bool silent = std::abs(value) < 0.05f;
                if (! sounding && silent)
                    continue;
                if (silent)
                {
                    if (! ended && endsAtExit && previous == last)
                    {
                        ended = true;
                        endedAt = at;
                    }
                    else if (! ended)
                        fault = "silence after file frame " + std::to_string(previous) + " (recorded frame " +
                                std::to_string(at) + ")";
                    continue;
                }
                const int frame = frameOf(value);
                if (! sounding)
                    soundAt = at;
                if (ended)
                    fault = "file frame " + std::to_string(frame) + " after the sound had ended";
                else if (! sounding && frame != first)
                    fault = "the first sound is file frame " + std::to_string(frame) + ", not the entry";
                else if (sounding && previous == last && frame == first)
                    ++wraps;
                else if (sounding && frame != previous + 1)
                    fault = "file frame " + std::to_string(frame) + " after " + std::to_string(previous) +
                            " (the part is " + std::to_string(first) + " to " + std::to_string(last) + ")";
                else if (frame > last)
                    fault = "file frame " + std::to_string(frame) + " is beyond the exit";
                sounding = true;
                previous = frame;
            }
        }
    };

    Listener listenFromNow(double start, double end)
    {
        Listener listener;
        listener.first = static_cast<int>(std::lround(start * PacedOutputDevice::rate));
        listener.last = static_cast<int>(std::lround(end * PacedOutputDevice::rate)) - 1;
        listener.at = device->recordedFrames();
        advanced = 0.0;
        return listener;
    }

    // Reads what the device plays until the condition holds, moving the editor's clock with the sound from its
    // first frame on (as the host's clock moves with a sound card's). The limit only guards against a hang.
    void listenUntil(Listener& listener, const std::function<bool()>& done)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (! done() && listener.fault.empty() && std::chrono::steady_clock::now() < giveUp)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
            const auto upTo = device->recordedFrames();
            listener.read(*device, upTo);
            if (! listener.sounding)
                continue;
            const double clock = static_cast<double>(upTo - listener.soundAt) / PacedOutputDevice::rate;
            if (clock > advanced)
                scheduler.advance(clock - advanced);
            advanced = std::max(advanced, clock);
        }
    }

    VirtualScheduler scheduler;
    juce::AudioDeviceManager devices;
    PacedOutputDeviceType* pacedType = nullptr;
    PacedOutputDevice* device = nullptr;
    juce::File folder = makeUniqueTempFolder("tavo-preview-loop-test");
    std::string file;
    std::unique_ptr<PlaybackEditorState> editor;
    double advanced = 0.0;
};

// Each pass plays the part whole, from its entry to its exit, and the next pass follows at once: with the exit at
// the end of the file and inside it.
TEST_F(PreviewLoop, EachPassPlaysThePartWholeAndTheNextFollowsWithoutAGap)
{
    struct Case
    {
        const char* what;
        double start, end;
    };
    for (const auto& c : { Case { "exit at the file's end", 0.4, 0.6 }, Case { "exit inside the file", 0.2, 0.4 } })
    {
        SCOPED_TRACE(c.what);
        auto& state = open(c.start, c.end, true);
        ASSERT_TRUE(state.canPreview());
        auto listener = listenFromNow(c.start, c.end);
        state.startPreview();
        ASSERT_TRUE(state.isPreviewing.get());
        listenUntil(listener, [&] { return listener.wraps >= 4; });
        EXPECT_EQ(listener.fault, "");
        EXPECT_GE(listener.wraps, 4);
        EXPECT_TRUE(state.isPreviewing.get());
        EXPECT_GE(state.playheadTime.get(), c.start);
        EXPECT_LE(state.playheadTime.get(), c.end);
        state.stopPreview();
    }
}

// Loop switched off during the preview: the pass playing is the last, and the sound ends at its exit.
TEST_F(PreviewLoop, SwitchingTheLoopOffEndsTheSoundAtTheExitOfThePassPlaying)
{
    const double start = 0.1, end = 0.5;
    const auto passFrames = static_cast<std::size_t>((end - start) * PacedOutputDevice::rate);
    auto& state = open(start, end, true);
    auto listener = listenFromNow(start, end);
    state.startPreview();
    listenUntil(listener, [&] { return listener.wraps >= 1 && listener.previous > listener.first + 4800; });
    ASSERT_EQ(listener.fault, "");
    ASSERT_GE(listener.wraps, 1);

    state.loop = false;
    listener.endsAtExit = true;
    const auto switchedAt = device->recordedFrames();
    listenUntil(listener, [&] { return ! state.isPreviewing.get(); });
    EXPECT_FALSE(state.isPreviewing.get()) << "the preview closes after the last pass";
    const auto quietFrom = device->recordedFrames();
    listenUntil(listener, [&] { return device->recordedFrames() > quietFrom + 4800; });
    EXPECT_EQ(listener.fault, "");
    ASSERT_TRUE(listener.ended) << "the sound ends after the part's last frame";
    EXPECT_LE(listener.endedAt, switchedAt + passFrames + PacedOutputDevice::blockFrames)
        << "no pass begins after the loop is switched off";
}

} // namespace
} // namespace tavo::testing
