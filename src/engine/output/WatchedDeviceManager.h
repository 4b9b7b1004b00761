#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tavo {

// JUCE's device manager with the device types of this build (ALSA, then JACK), its JACK type being
// WatchedJackDeviceType: the device manager's own looks for devices, the first one included, never hold up the
// message thread on a JACK server that does not answer.
// Thread: message thread, as juce::AudioDeviceManager.
class WatchedDeviceManager final : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

} // namespace tavo
