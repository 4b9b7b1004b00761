/*
 * Builds the plug-in search folders and the cache folder from three environment values.
 * fromProcess copies them once, and the folder functions work from the copies without reading the
 * environment again. An empty variable counts as an unset one.
 */
#include "engine/hosting/PluginSearchPaths.h"

#include <cstdlib>

namespace tavo {

namespace {

// Returns a copy because the text getenv points to may change when the environment does.
std::optional<std::string> variable(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace

PluginSearchPaths PluginSearchPaths::fromProcess()
{
    // The values must stay in the order in which the fields are declared.
    return { variable("LV2_PATH"), variable("HOME"), variable("XDG_CACHE_HOME") };
}

std::string PluginSearchPaths::multiarchTriplet()
{
#if defined(__x86_64__)
    return "x86_64-linux-gnu";
#elif defined(__aarch64__)
    return "aarch64-linux-gnu";
#elif defined(__i386__)
    return "i386-linux-gnu";
#elif defined(__arm__)
    return "arm-linux-gnueabihf";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64-linux-gnu";
#else
    return {};
#endif
}

std::string PluginSearchPaths::homeFolder() const
{
    // With the fallback the folders start with two slashes, as in "//.lv2", which Linux reads as
    // one.
    return home && !home->empty() ? *home : std::string("/");
}

std::vector<std::string> PluginSearchPaths::lv2() const
{
    std::vector<std::string> folders;
    if (lv2PathVariable && !lv2PathVariable->empty())
    {
        std::size_t start = 0;
        // Empty parts are skipped: "/a::/b" gives "/a" and "/b", and start ends at 7, past the
        // size of 6. A value of ":" gives no folders at all, not the defaults.
        while (start <= lv2PathVariable->size())
        {
            auto end = lv2PathVariable->find(':', start);
            if (end == std::string::npos)
                end = lv2PathVariable->size();
            if (end > start)
                folders.push_back(lv2PathVariable->substr(start, end - start));
            start = end + 1;
        }
        return folders;
    }

    folders = { homeFolder() + "/.lv2", "/usr/local/lib/lv2", "/usr/lib/lv2" };
    if (const auto triplet = multiarchTriplet(); !triplet.empty())
        folders.push_back("/usr/lib/" + triplet + "/lv2");
    return folders;
}

std::vector<std::string> PluginSearchPaths::vst3() const
{
    return { homeFolder() + "/.vst3", "/usr/local/lib/vst3", "/usr/lib/vst3" };
}

std::string PluginSearchPaths::cacheFolder() const
{
    if (xdgCacheHome && !xdgCacheHome->empty() && xdgCacheHome->front() == '/')
        return *xdgCacheHome + "/Tavo";
    return homeFolder() + "/.cache/Tavo";
}

} // namespace tavo
