#pragma once

#include "model/Uuid.h"

#include <optional>
#include <utility>
#include <string>

namespace tavo {

// One effect of a channel's or of the master strip's chain, as saved in a setlist. A plain value; the id names
// the slot in the user interface and is never saved.
struct AudioPluginSlot
{
    // The id comes first and may be kept by the caller; the overload without one makes a fresh id.
    AudioPluginSlot(Uuid id, std::string pluginPath, std::string pluginName, std::string manufacturerName,
                    std::optional<std::string> stateBase64)
        : id(id), pluginPath(std::move(pluginPath)), pluginName(std::move(pluginName)),
          manufacturerName(std::move(manufacturerName)), stateBase64(std::move(stateBase64))
    {
    }

    AudioPluginSlot(std::string pluginPath, std::string pluginName, std::string manufacturerName,
                    std::optional<std::string> stateBase64)
        : AudioPluginSlot(Uuid {}, std::move(pluginPath), std::move(pluginName), std::move(manufacturerName),
                          std::move(stateBase64))
    {
    }

    Uuid id;
    std::string pluginPath;
    std::string pluginName;
    std::string manufacturerName;
    std::optional<std::string> stateBase64; // absent when no state was captured

    // Field by field in declaration order, the id included.
    friend bool operator==(const AudioPluginSlot&, const AudioPluginSlot&) = default;
};

} // namespace tavo
