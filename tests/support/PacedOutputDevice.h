#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo::testing {

// A stereo output device of the test's own, 48 kHz in blocks of 128 frames: a thread of its own calls the audio
// callback at a sound card's pace and keeps every sample it was handed, so a test can read what a listener would
// have heard, sample by sample. It has no server, so nothing outside the test's process can make it lose a block;
// a thread held up on a busy machine takes up its pace again from where it is, without racing to catch up.
// Thread: the device manager's calls on the message thread; the recording may be read from any thread.
class PacedOutputDevice final : public juce::AudioIODevice
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int blockFrames = 128;
    static constexpr const char* typeName = "Paced test output";

    explicit PacedOutputDevice(std::size_t capacityFrames)
        : juce::AudioIODevice("Paced", typeName), left(capacityFrames), right(capacityFrames)
    {
    }
    ~PacedOutputDevice() override { close(); }

    // Frames recorded so far; the first that many of left() and right() are written.
    std::size_t recordedFrames() const { return recorded.load(std::memory_order_acquire); }
    float leftSample(std::size_t frame) const { return left[frame]; }
    float rightSample(std::size_t frame) const { return right[frame]; }

    juce::StringArray getOutputChannelNames() override { return { "left", "right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockFrames }; }
    int getDefaultBufferSize() override { return blockFrames; }

    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }

    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || running)
            return;
        newCallback->audioDeviceAboutToStart(this);
        {
            const std::lock_guard lock(callbackMutex);
            callback = newCallback;
        }
        running = true;
        pacer = std::thread([this] { run(); });
    }
    void stop() override
    {
        if (! running)
            return;
        running = false;
        pacer.join();
        juce::AudioIODeviceCallback* stopped = nullptr;
        {
            const std::lock_guard lock(callbackMutex);
            std::swap(stopped, callback);
        }
        if (stopped != nullptr)
            stopped->audioDeviceStopped();
    }
    bool isPlaying() override { return running; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockFrames; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockFrames / rate));
        std::vector<float> outLeft(blockFrames), outRight(blockFrames);
        float* outputs[] = { outLeft.data(), outRight.data() };
        auto due = Clock::now();
        while (running)
        {
            std::this_thread::sleep_until(due);
            {
                const std::lock_guard lock(callbackMutex);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, blockFrames, {});
            }
            const auto at = recorded.load(std::memory_order_relaxed);
            const auto n = std::min<std::size_t>(blockFrames, left.size() - at);
            std::copy_n(outLeft.begin(), n, left.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy_n(outRight.begin(), n, right.begin() + static_cast<std::ptrdiff_t>(at));
            recorded.store(at + n, std::memory_order_release);
            due = std::max(due + period, Clock::now() - period); // late: on from here, never a burst of blocks
        }
    }

    std::vector<float> left, right;
    std::atomic<std::size_t> recorded { 0 };
    std::mutex callbackMutex;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<bool> running { false };
    bool opened = false;
    std::thread pacer;
};

// The device type that offers one PacedOutputDevice, for a juce::AudioDeviceManager of the test's own.
class PacedOutputDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit PacedOutputDeviceType(std::size_t capacityFrames)
        : juce::AudioIODeviceType(PacedOutputDevice::typeName), capacity(capacityFrames)
    {
    }

    // The device last made (the device manager owns it), or nullptr.
    PacedOutputDevice* device() const { return made; }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("Paced");
    }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return ! asInput && device != nullptr && device == made ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        if (outputName != "Paced")
            return nullptr;
        made = new PacedOutputDevice(capacity);
        return made;
    }

private:
    const std::size_t capacity;
    PacedOutputDevice* made = nullptr;
};

} // namespace tavo::testing
