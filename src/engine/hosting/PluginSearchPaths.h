#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavo {

// Where installed LV2 and VST3 plug-ins are looked for, and where the scan cache lives, from the process
// environment (tests pass their own).
// LV2: the folders of LV2_PATH (":"-separated) when it is set, else ~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2
// and the multiarch /usr/lib/<triplet>/lv2. VST3: ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3.
// Cache folder: $XDG_CACHE_HOME/Tavo when XDG_CACHE_HOME is an absolute path, else ~/.cache/Tavo.
// Thread: any; pure apart from fromProcess().
struct PluginSearchPaths
{
    std::optional<std::string> lv2PathVariable; // LV2_PATH
    std::optional<std::string> home;            // HOME
    std::optional<std::string> xdgCacheHome;    // XDG_CACHE_HOME

    static PluginSearchPaths fromProcess();

    std::vector<std::string> lv2() const;
    std::vector<std::string> vst3() const;
    std::string cacheFolder() const;

    // The multiarch triplet of this build ("x86_64-linux-gnu"), or empty when unknown.
    static std::string multiarchTriplet();

private:
    std::string homeFolder() const;
};

} // namespace tavo
