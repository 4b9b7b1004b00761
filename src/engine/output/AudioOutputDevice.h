#pragma once

#include "model/HashCombine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// One audio output device as the settings menu lists it. `uid` is the device type's name, ":" and the device's
// name ("JACK:system", "ALSA:default"): the persistent choice. `id` identifies the device within a listing: the
// 32-bit FNV-1a hash of the uid (never 0), so the same device keeps its id from one listing to the next.
struct AudioOutputDevice
{
    std::uint32_t id = 0;
    std::string uid;
    std::string name;

    friend bool operator==(const AudioOutputDevice&, const AudioOutputDevice&) = default;

    static std::uint32_t idForUid(const std::string& uid);
    static std::string uidFor(const std::string& typeName, const std::string& deviceName);
    // The device of that type and name, with its uid and id.
    static AudioOutputDevice of(const std::string& typeName, const std::string& deviceName);

    // Sorted by name, case-insensitively; equal names keep the given order.
    static void sortByName(std::vector<AudioOutputDevice>& devices);

    // The device to use: the first one whose uid is the chosen one, else the default device (by id) when the
    // list holds it, else none. Pure.
    static std::optional<AudioOutputDevice> choose(const std::vector<AudioOutputDevice>& devices,
                                                   const std::optional<std::string>& chosenUid,
                                                   std::optional<std::uint32_t> defaultId);
};

} // namespace tavo

template <>
struct std::hash<tavo::AudioOutputDevice>
{
    std::size_t operator()(const tavo::AudioOutputDevice& device) const noexcept
    {
        std::size_t seed = 0;
        tavo::hashCombine(seed, device.id);
        tavo::hashCombine(seed, device.uid);
        tavo::hashCombine(seed, device.name);
        return seed;
    }
};
