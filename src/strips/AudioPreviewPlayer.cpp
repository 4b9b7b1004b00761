#include "strips/AudioPreviewPlayer.h"

#include "engine/playback/PlaybackFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// The part as an endless stream: position p is frame p mod length of the part, so reading ahead runs on from
// the exit into the entry of the next pass. It never says it loops, so the read-ahead buffer in front of it keeps
// plain positions, counted from the first pass's entry.
// Thread: the read-ahead thread reads it; it is made and prepared on the message thread.
class AudioPreviewPlayer::PartReader final : public juce::PositionableAudioSource
{
public:
    PartReader(juce::AudioFormatReader& reader, juce::int64 first, juce::int64 length)
        : reader(reader), first(first), length(length)
    {
    }

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        if (length <= 0)
        {
            info.clearActiveBufferRegion();
            position += info.numSamples;
            return;
        }
        for (int done = 0; done < info.numSamples;)
        {
            const juce::int64 inPass = position % length;
            const int n = static_cast<int>(std::min<juce::int64>(info.numSamples - done, length - inPass));
            if (! reader.read(info.buffer, info.startSample + done, n, first + inPass, true, true))
                for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                    info.buffer->clear(c, info.startSample + done, n);
            done += n;
            position += n;
        }
    }

    void setNextReadPosition(juce::int64 newPosition) override { position = std::max<juce::int64>(newPosition, 0); }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return std::numeric_limits<juce::int64>::max() / 4; }
    bool isLooping() const override { return false; }

private:
    juce::AudioFormatReader& reader;
    const juce::int64 first;
    const juce::int64 length;
    juce::int64 position = 0;
};

// Behind the read-ahead buffer: lets the passes run on while looping is on, and otherwise ends the sound at the
// exit of the pass playing, latched there until the player is put somewhere else. To the transport it is a part
// that loops, or one that ends at that exit, so the transport stops by itself once the last pass is out.
// Thread: rendered on the audio thread; looping is set and positions are read from the message thread.
class AudioPreviewPlayer::PassGate final : public juce::PositionableAudioSource
{
public:
    PassGate(juce::PositionableAudioSource& input, juce::int64 passLength, bool loops)
        : input(input), passLength(passLength), looping(loops)
    {
    }

    void prepareToPlay(int samplesPerBlock, double sampleRate) override { input.prepareToPlay(samplesPerBlock, sampleRate); }
    void releaseResources() override { input.releaseResources(); }

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        const juce::int64 from = input.getNextReadPosition();
        input.getNextAudioBlock(info);
        const juce::int64 end = endOfSound(from);
        if (end < 0)
            return;
        const int kept = static_cast<int>(std::clamp<juce::int64>(end - from, 0, info.numSamples));
        for (int c = 0; c < info.buffer->getNumChannels() && kept < info.numSamples; ++c)
            info.buffer->clear(c, info.startSample + kept, info.numSamples - kept);
    }

    void setNextReadPosition(juce::int64 position) override
    {
        stopAt = -1;
        input.setNextReadPosition(position);
    }
    juce::int64 getNextReadPosition() const override
    {
        const juce::int64 position = input.getNextReadPosition();
        return repeats() ? position % passLength : position;
    }
    juce::int64 getTotalLength() const override
    {
        if (repeats())
            return passLength;
        const juce::int64 latched = stopAt;
        return latched >= 0 ? latched : passEnd(input.getNextReadPosition());
    }
    bool isLooping() const override { return repeats(); }
    void setLooping(bool loops) override { looping = loops; }

    // Frames into the pass playing.
    juce::int64 positionInPass() const
    {
        const juce::int64 position = input.getNextReadPosition();
        return passLength > 0 ? position % passLength : 0;
    }

private:
    bool repeats() const { return looping && passLength > 0; }

    // Audio thread: where the sound ends, or -1 while the passes run on.
    juce::int64 endOfSound(juce::int64 from)
    {
        if (repeats())
        {
            stopAt = -1;
            return -1;
        }
        juce::int64 latched = stopAt;
        if (latched < 0)
        {
            latched = passEnd(from);
            stopAt = latched;
        }
        return latched;
    }

    // The end of the pass that the frame before this position belongs to (of the first pass at its start).
    juce::int64 passEnd(juce::int64 position) const
    {
        if (passLength <= 0)
            return 0;
        return position <= 0 ? passLength : ((position - 1) / passLength + 1) * passLength;
    }

    juce::PositionableAudioSource& input;
    const juce::int64 passLength;
    std::atomic<bool> looping;
    std::atomic<juce::int64> stopAt { -1 };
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

AudioPreviewPlayer::AudioPreviewPlayer(juce::AudioDeviceManager& devices, std::unique_ptr<juce::AudioFormatReader> fileReader)
    : devices(devices), reader(std::move(fileReader))
{
    readAhead.startThread();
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
    gate.reset();
    readAheadBuffer.reset();
    part.reset();
    readAhead.stopThread(2000);
}

void AudioPreviewPlayer::setPart(double startSeconds, double endSeconds)
{
    const double rate = reader->sampleRate;
    const juce::int64 held = reader->lengthInSamples;
    const auto frameAt = [&](double seconds) {
        const double frame = std::round(std::max(seconds, 0.0) * rate);
        return std::isfinite(frame) ? std::min(static_cast<juce::int64>(std::min(frame, 9.0e18)), held) : 0;
    };
    const juce::int64 first = frameAt(startSeconds);
    const juce::int64 length = std::max<juce::int64>(frameAt(endSeconds) - first, 0);
    if (gate != nullptr && first == partStart && length == partLength)
    {
        transport.stop();
        transport.setPosition(0.0);
        return;
    }

    // Always two sides: the reader gives a mono file's samples to both, as the strip's player does.
    auto newPart = std::make_unique<PartReader>(*reader, first, length);
    auto newBuffer = std::make_unique<juce::BufferingAudioSource>(newPart.get(), readAhead, false, 32768, 2);
    auto newGate = std::make_unique<PassGate>(*newBuffer, length, looping);
    transport.stop();
    transport.setSource(newGate.get(), 0, nullptr, rate, 2); // prepares the new chain when the device runs
    gate = std::move(newGate); // the old chain is no longer rendered
    readAheadBuffer = std::move(newBuffer);
    part = std::move(newPart);
    partStart = first;
    partLength = length;
}

void AudioPreviewPlayer::playWholeFileUnlessPartSet()
{
    // The part's chain is made once it is known, so the read-ahead buffer is filled once, for that part.
    if (gate == nullptr)
        setPart(0.0, duration());
}

void AudioPreviewPlayer::setLooping(bool loops)
{
    looping = loops;
    if (gate != nullptr)
        gate->setLooping(loops);
}

void AudioPreviewPlayer::setCurrentTime(double seconds)
{
    playWholeFileUnlessPartSet();
    const double intoPart = seconds - static_cast<double>(partStart) / reader->sampleRate;
    transport.setPosition(std::max(0.0, intoPart));
}

double AudioPreviewPlayer::currentTime() const
{
    const juce::int64 intoPart = gate != nullptr ? gate->positionInPass() : 0;
    return static_cast<double>(partStart + intoPart) / reader->sampleRate;
}

double AudioPreviewPlayer::duration() const
{
    return static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
}

void AudioPreviewPlayer::play()
{
    playWholeFileUnlessPartSet();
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
