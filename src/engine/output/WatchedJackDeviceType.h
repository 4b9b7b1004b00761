#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace tavo {

// JUCE's JACK device type, with its looks for devices made through JackLooks: a look that libjack holds up
// leaves the type listing nothing instead of holding up its caller, and no device is opened while a look is
// stuck (opening one would wait on the same lock in libjack). Its devices are WatchedJackDevices. Lists and
// change notices are JUCE's.
// Thread: as juce::AudioIODeviceType (the message thread, or the one thread of an output scan that owns it).
class WatchedJackDeviceType final : public juce::AudioIODeviceType,
                                    private juce::AudioIODeviceType::Listener,
                                    private juce::AsyncUpdater
{
public:
    // Wraps the type JUCE made (never null).
    explicit WatchedJackDeviceType(std::unique_ptr<juce::AudioIODeviceType> jucesJackType);
    ~WatchedJackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    struct Lists
    {
        juce::StringArray inputs, outputs;
        int defaultInput = 0, defaultOutput = 0;
    };
    void audioDeviceListChanged() override;
    void handleAsyncUpdate() override;
    bool listsReadable() const;

    // Shared with a look that may outlive this type, when libjack holds it up.
    std::shared_ptr<juce::AudioIODeviceType> jack;
    Lists lists;
    bool lastLookEnded = false;
};

} // namespace tavo
