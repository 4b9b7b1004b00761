#pragma once

#include "model/PluginComponent.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

// The forms of a plugin path, the one text that names a channel's source or an effect:
//   ""                                     no source
//   "internal:playback", "internal:visual" the built-in players; never resolved to a component
//   "aucd:" type ":" subtype ":" manufacturer   a component by its three codes, unsigned decimal
//   "au:" manufacturer name ":" name       a component by its names; read from older setlists, never written
// Paths compare as exact, case-sensitive texts.
// Thread: any; every function here is pure.
struct PluginPath
{
    static constexpr std::string_view playback = "internal:playback";
    static constexpr std::string_view visual = "internal:visual";
    static constexpr std::string_view internalPrefix = "internal:";
    static constexpr std::string_view codesPrefix = "aucd:";
    static constexpr std::string_view namesPrefix = "au:";

    static bool isInternal(std::string_view path) { return path.starts_with(internalPrefix); }

    // A path that names a hosted plug-in (neither empty nor built-in): only these go to the plug-in pool.
    static bool namesHostedPlugin(std::string_view path) { return !path.empty() && !isInternal(path); }

    // A decimal unsigned 32-bit number as the "aucd:" form reads it: an optional "+" (or a "-" only before
    // zero), then one or more ASCII digits, at most 4294967295.
    static std::optional<std::uint32_t> readCode(std::string_view text);
};

// The writer: "aucd:" + type + ":" + subtype + ":" + manufacturer, in unsigned decimal.
std::string componentIdentifier(const PluginComponent& component);

// The reader: the first listed component the path names, or none for a malformed path, a built-in or empty
// path, or a path that matches nothing. Does not change the list.
std::optional<PluginComponent> resolvePluginComponent(std::string_view path,
                                                      const std::vector<PluginComponent>& components);

} // namespace tavo
