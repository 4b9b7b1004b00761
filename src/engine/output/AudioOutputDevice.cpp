/*
 * Builds device entries from a type name and a device name, orders them for listing and picks the
 * one to use. The uid is composed first and the id hashed from it, so both depend on those two
 * names alone. Nothing here keeps state between calls.
 */
#include "engine/output/AudioOutputDevice.h"

#include "model/CaseInsensitiveCompare.h"

#include <algorithm>

namespace tavo {

std::uint32_t AudioOutputDevice::idForUid(const std::string& uid)
{
    std::uint32_t hash = 2166136261u;
    // Taking each byte as unsigned keeps values above 127 from being sign-extended into the upper
    // bits before the exclusive-or.
    for (const unsigned char byte : uid)
    {
        hash ^= byte;
        hash *= 16777619u;
    }
    // A hash of 0 becomes 1, because choose() treats a default id of 0 as no default.
    return hash != 0 ? hash : 1;
}

std::string AudioOutputDevice::uidFor(const std::string& typeName, const std::string& deviceName)
{
    return typeName + ":" + deviceName;
}

AudioOutputDevice AudioOutputDevice::of(const std::string& typeName, const std::string& deviceName)
{
    auto uid = uidFor(typeName, deviceName);
    const auto id = idForUid(uid);
    // The uid may be moved from here only because its id has already been computed.
    return { id, std::move(uid), deviceName };
}

void AudioOutputDevice::sortByName(std::vector<AudioOutputDevice>& devices)
{
    std::stable_sort(devices.begin(), devices.end(), [](const AudioOutputDevice& a, const AudioOutputDevice& b) {
        return caseInsensitiveCompare(a.name, b.name) < 0;
    });
}

std::optional<AudioOutputDevice> AudioOutputDevice::choose(const std::vector<AudioOutputDevice>& devices,
                                                           const std::optional<std::string>& chosenUid,
                                                           std::optional<std::uint32_t> defaultId)
{
    // A chosen uid missing from the list is no failure: with "JACK:system" chosen and only ALSA
    // devices listed, the search goes on to the default id.
    if (chosenUid)
    {
        const auto chosen = std::find_if(devices.begin(), devices.end(),
                                         [&](const AudioOutputDevice& device) { return device.uid == *chosenUid; });
        if (chosen != devices.end())
            return *chosen;
    }
    if (defaultId && *defaultId != 0)
    {
        const auto fallback = std::find_if(devices.begin(), devices.end(),
                                           [&](const AudioOutputDevice& device) { return device.id == *defaultId; });
        if (fallback != devices.end())
            return *fallback;
    }
    return std::nullopt;
}

} // namespace tavo
