/*
 * Checks which folders are searched for plug-ins and where the cache goes, with environment values
 * passed in directly so the real environment stays untouched.
 */
#include "engine/hosting/PluginSearchPaths.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using Folders = std::vector<std::string>;

TEST(PluginSearchPaths, Lv2PathReplacesTheStandardFoldersWhenSet)
{
    // Doubled and trailing colons give no empty folder: four pieces, two of them empty, leave two.
    const PluginSearchPaths set { "/opt/lv2::/home/me/lv2:", "/home/me", std::nullopt };
    EXPECT_EQ(set.lv2(), (Folders { "/opt/lv2", "/home/me/lv2" }));

    // An empty variable counts as unset. The triplet folder comes last and only if a triplet is
    // known.
    for (const auto& unset : { std::optional<std::string> {}, std::optional<std::string> { "" } })
    {
        const PluginSearchPaths standard { unset, "/home/me", std::nullopt };
        auto expected = Folders { "/home/me/.lv2", "/usr/local/lib/lv2", "/usr/lib/lv2" };
        if (!PluginSearchPaths::multiarchTriplet().empty())
            expected.push_back("/usr/lib/" + PluginSearchPaths::multiarchTriplet() + "/lv2");
        EXPECT_EQ(standard.lv2(), expected);
        EXPECT_EQ(standard.vst3(), (Folders { "/home/me/.vst3", "/usr/local/lib/vst3", "/usr/lib/vst3" }));
    }
}

TEST(PluginSearchPaths, CacheFolderFollowsXdgCacheHomeOnlyWhenAbsolute)
{
    struct Case
    {
        std::optional<std::string> xdg;
        std::string folder;
    };
    // An empty or relative value falls back to the home folder's cache.
    for (const auto& c : { Case { "/var/cache/me", "/var/cache/me/Tavo" },
                           Case { std::nullopt, "/home/me/.cache/Tavo" }, Case { "", "/home/me/.cache/Tavo" },
                           Case { "relative/cache", "/home/me/.cache/Tavo" } })
        EXPECT_EQ((PluginSearchPaths { std::nullopt, "/home/me", c.xdg }.cacheFolder()), c.folder);
}

} // namespace
} // namespace tavo
