#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <string>

namespace tavo::testing {

// Whether a JACK server answers: JUCE's JACK type lists the server's clients only when one runs.
// The test command starts one with the dummy driver; elsewhere the device tests skip with the reason.
inline bool jackServerReachable(std::string& why)
{
    juce::AudioDeviceManager probe;
    for (auto* type : probe.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != "JACK")
            continue;
        type->scanForDevices();
        if (type->getDeviceNames(false).isEmpty())
        {
            why = "JACK lists no output: no JACK server is running (start one with: jackd -d dummy -r 48000 -p 128)";
            return false;
        }
        return true;
    }
    why = "this build has no JACK device type";
    return false;
}

} // namespace tavo::testing
