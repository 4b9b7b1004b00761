#pragma once

#include "support/TestAudioFiles.h"
#include "support/UniqueTempFolder.h"
#include "EngineTestSupport.h"

#include "engine/playback/PlaybackHops.h"
#include "engine/playback/PlayerNode.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tavo::testing {

// Audio files written for the playback tests: sample frames per channel, written with JUCE's writers (or
// ffmpeg for MP3) into a folder of their own that goes with the fixture.
class PlaybackFixture : public EngineFixture
{
protected:
    using Channels = std::vector<std::vector<float>>;

    void SetUp() override
    {
        EngineFixture::SetUp();
        folder = tavo::testing::makeUniqueTempFolder("tavo-playback-test");
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        engine.reset();
        folder.deleteRecursively();
    }

    // A value for every frame that no nearby frame repeats, exact in 16-bit: (i mod 30000 − 15000) / 32768.
    static float ramp(std::int64_t frame) { return static_cast<float>(frame % 30000 - 15000) / 32768.0f; }

    static Channels rampChannels(int frames, int channels = 1)
    {
        Channels data(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = c == 0 ? ramp(i) : -ramp(i);
        return data;
    }

    juce::File write(const std::string& name, const Channels& data, double rate = 48000.0, int bits = 16)
    {
        return writeTestAudioFile(folder.getChildFile(name), data, rate, bits);
    }

    // An MP3 made by ffmpeg from a WAV of the data; an invalid file when ffmpeg or its MP3 encoder is missing.
    juce::File writeMp3(const std::string& name, const Channels& data, double rate = 44100.0)
    {
        const auto wav = write(name + ".source.wav", data, rate);
        const auto mp3 = folder.getChildFile(name);
        const auto command = "ffmpeg -nostdin -y -loglevel error -i '" + wav.getFullPathName().toStdString() +
                             "' -codec:a libmp3lame -b:a 192k '" + mp3.getFullPathName().toStdString() +
                             "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || ! mp3.existsAsFile())
            return {};
        return mp3;
    }

    std::shared_ptr<AudioChannel> playbackStrip(const juce::File& file, bool loop = false, double start = 0,
                                                double end = 0, const std::string& mode = "toggle")
    {
        auto strip = unityChannel("Player");
        setMasterUnity();
        engine->loadPlaybackInstrument(*strip, file.getFullPathName().toStdString(), loop, start, end, mode);
        return strip;
    }

    static PlayerNode* playerOf(const AudioChannel& strip)
    {
        const auto& node = strip.instrumentNode.get();
        return node ? node->processorAs<PlayerNode>() : nullptr;
    }

    // Lets every hop of the runs happen: completions to the queue, the queue's steps, and the main thread's.
    void settle()
    {
        for (int round = 0; round < 4; ++round)
        {
            for (const auto& strip : engine->channels())
                if (auto* player = playerOf(*strip))
                    player->deliverCompletions();
            engine->playbackQueue().drain();
            scheduler.advance(PlaybackHops::mainTickSeconds);
        }
    }

    void note(const std::shared_ptr<AudioChannel>& strip)
    {
        engine->triggerPlayback(strip, strip->instrumentNode.get());
        settle();
    }

    // Renders the frames (whole blocks) and returns the left and right output, settling after every block as
    // the threads of a running engine would between two device blocks.
    std::pair<std::vector<float>, std::vector<float>> renderFrames(int frames)
    {
        std::pair<std::vector<float>, std::vector<float>> out;
        juce::AudioBuffer<float> block(2, blockSize);
        for (int done = 0; done < frames; done += blockSize)
        {
            engine->engine().renderOffline(block);
            out.first.insert(out.first.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
            out.second.insert(out.second.end(), block.getReadPointer(1), block.getReadPointer(1) + blockSize);
            settle();
        }
        out.first.resize(static_cast<std::size_t>(frames));
        out.second.resize(static_cast<std::size_t>(frames));
        return out;
    }

    // The first frame at which the output differs from the expectation, or -1.
    static int firstMismatch(const std::vector<float>& out, const std::function<float(int)>& expected,
                             int from = 0, int to = -1)
    {
        if (to < 0)
            to = static_cast<int>(out.size());
        for (int i = from; i < to; ++i)
            if (std::abs(out[static_cast<std::size_t>(i)] - expected(i)) > 1e-6f)
                return i;
        return -1;
    }

    juce::File folder;
};

} // namespace tavo::testing
