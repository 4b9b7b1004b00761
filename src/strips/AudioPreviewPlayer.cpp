#include "strips/AudioPreviewPlayer.h"

#include "engine/playback/PlaybackFile.h"

#include <cmath>

namespace tavo {

// Passes the transport's output on and keeps its largest absolute sample.
class AudioPreviewPlayer::MeteredSource final : public juce::AudioSource
{
public:
    explicit MeteredSource(juce::AudioSource& input) : input(input) {}

    void prepareToPlay(int samplesPerBlock, double sampleRate) override { input.prepareToPlay(samplesPerBlock, sampleRate); }
    void releaseResources() override { input.releaseResources(); }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        input.getNextAudioBlock(info);
        float loudest = 0.0f;
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            loudest = std::max(loudest, info.buffer->getMagnitude(c, info.startSample, info.numSamples));
        float stored = peak.load(std::memory_order_relaxed);
        while (loudest > stored && ! peak.compare_exchange_weak(stored, loudest, std::memory_order_relaxed))
        {
        }
    }

    std::atomic<float> peak { 0.0f };

private:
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
    const int channels = static_cast<int>(std::min(reader->numChannels, 2u));
    fileSource = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
    readAhead.startThread();
    transport.setSource(fileSource.get(), 32768, &readAhead, rate, channels);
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

float AudioPreviewPlayer::takeOutputPeak()
{
    return metered->peak.exchange(0.0f, std::memory_order_relaxed);
}

} // namespace tavo
