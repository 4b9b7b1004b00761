#include "strips/AudioPreviewPlayer.h"

#include "engine/playback/PlaybackFile.h"

#include <array>
#include <cmath>

namespace tavo {

// Passes the transport's output on and keeps the largest absolute sample of each side.
class AudioPreviewPlayer::MeteredSource final : public juce::AudioSource
{
public:
    explicit MeteredSource(juce::AudioSource& input) : input(input) {}

    void prepareToPlay(int samplesPerBlock, double sampleRate) override { input.prepareToPlay(samplesPerBlock, sampleRate); }
    void releaseResources() override { input.releaseResources(); }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        input.getNextAudioBlock(info);
        for (int side = 0; side < 2 && side < info.buffer->getNumChannels(); ++side)
            raise(peaks[static_cast<std::size_t>(side)],
                  info.buffer->getMagnitude(side, info.startSample, info.numSamples));
    }

    std::array<std::atomic<float>, 2> peaks { 0.0f, 0.0f };

private:
    static void raise(std::atomic<float>& peak, float loudest)
    {
        float stored = peak.load(std::memory_order_relaxed);
        while (loudest > stored && ! peak.compare_exchange_weak(stored, loudest, std::memory_order_relaxed))
        {
        }
    }

    juce::AudioSource& input;
};

std::unique_ptr<AudioPreviewPlayer> AudioPreviewPlayer::create(juce::AudioDeviceManager& devices, const juce::File& file,
                                                               std::string& error)
{
    if (devices.getCurrentAudioDevice() == nullptr)
    {
        error = "no output device is open";
        return nullptr;
    }
    auto reader = PlaybackFile::openReader(file, error);
    if (reader == nullptr)
        return nullptr;
    if (! (reader->sampleRate > 0.0))
    {
        error = "the file has no sample rate";
        return nullptr;
    }
    return std::unique_ptr<AudioPreviewPlayer>(new AudioPreviewPlayer(devices, std::move(reader)));
}

AudioPreviewPlayer::AudioPreviewPlayer(juce::AudioDeviceManager& devices, std::unique_ptr<juce::AudioFormatReader> reader)
    : devices(devices)
{
    const double rate = reader->sampleRate;
    fileSource = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
    readAhead.startThread();
    // Always two sides: the reader gives a mono file's samples to both, as the strip's player does.
    transport.setSource(fileSource.get(), 32768, &readAhead, rate, 2);
    metered = std::make_unique<MeteredSource>(transport);
    output.setSource(metered.get());
    devices.addAudioCallback(&output);
}

AudioPreviewPlayer::~AudioPreviewPlayer()
{
    devices.removeAudioCallback(&output);
    output.setSource(nullptr);
    transport.stop();
    transport.setSource(nullptr);
    readAhead.stopThread(2000);
}

void AudioPreviewPlayer::setCurrentTime(double seconds)
{
    transport.setPosition(std::max(0.0, seconds));
}

double AudioPreviewPlayer::currentTime() const
{
    return transport.getCurrentPosition();
}

double AudioPreviewPlayer::duration() const
{
    return transport.getLengthInSeconds();
}

void AudioPreviewPlayer::play()
{
    transport.start();
}

void AudioPreviewPlayer::stop()
{
    transport.stop();
}

bool AudioPreviewPlayer::isPlaying() const
{
    return transport.isPlaying();
}

AudioPreviewPlayer::Peaks AudioPreviewPlayer::takeOutputPeaks()
{
    return { metered->peaks[0].exchange(0.0f, std::memory_order_relaxed),
             metered->peaks[1].exchange(0.0f, std::memory_order_relaxed) };
}

} // namespace tavo
