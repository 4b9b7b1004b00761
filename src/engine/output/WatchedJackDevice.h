#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace tavo {

// JUCE's JACK device, with every call on it that waits for the JACK server made through JackLooks: its client's
// start and end, its open and its close. A server held still, or libjack holding up a client's close for good
// (it can when other clients come and go just then), then holds up the looks' thread only: the call gives up
// after the hang guard, the device counts as lost (open fails, the rest do nothing), and the device is let go on
// the looks' thread. The audio callback, the channel lists and the figures are JUCE's device's own.
// Thread: as juce::AudioIODevice (the message thread).
class WatchedJackDevice final : public juce::AudioIODevice
{
public:
    // Makes JUCE's device through a look; null when JUCE's type made none or the look did not end in time.
    // `opened` runs on the caller's thread after each open that ended in time: JUCE's device says its channels
    // changed while it opens, on the looks' thread now, and its type's listeners are to hear it before open
    // returns, as they do from JUCE's own device.
    static std::unique_ptr<WatchedJackDevice> create(std::shared_ptr<juce::AudioIODeviceType> jack,
                                                     const juce::String& outputDeviceName,
                                                     const juce::String& inputDeviceName,
                                                     std::function<void()> opened);
    ~WatchedJackDevice() override;

    // JUCE's own device, for JUCE's type to find in its lists.
    juce::AudioIODevice* jucesDevice() const { return device.get(); }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

private:
    WatchedJackDevice(std::shared_ptr<juce::AudioIODevice> jucesDevice, std::function<void()> opened);

    // Shared with a look that may outlive this device.
    std::shared_ptr<juce::AudioIODevice> device;
    std::function<void()> opened;
    // A look on the device did not end in time: it is the look's now, and nothing here touches it again.
    bool lost = false;
};

} // namespace tavo
