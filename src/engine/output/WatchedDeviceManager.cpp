/*
 * Fills the manager's type list through OutputDeviceScan::createType, handing each object's
 * ownership to the array and skipping null ones.
 */
#include "engine/output/WatchedDeviceManager.h"

#include "engine/output/OutputDeviceScan.h"

namespace tavo {

void WatchedDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    for (const auto* name : { "ALSA", "JACK" })
        if (auto type = OutputDeviceScan::createType(name))
            types.add(type.release());
}

} // namespace tavo
