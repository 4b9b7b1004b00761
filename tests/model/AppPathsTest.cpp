/*
 * Checks where the configuration and data folders are placed, given a set of environment
 * variables, and what happens when those folders are created on disk.
 */
#include "AppStateTestSupport.h"

#include "model/AppPaths.h"

#include <map>

namespace tavo {
namespace {

TEST(AppPaths, FollowsTheXdgVariablesWhenTheyHoldAbsolutePaths)
{
    struct Case
    {
        std::map<std::string, std::string> environment;
        std::string configFolder;
        std::string dataFolder;
    };
    // The last row shows the fallback: a relative path and an empty value are both ignored, and
    // the folder under HOME is used as if the variable were unset.
    const std::vector<Case> cases {
        { { { "HOME", "/home/ana" } }, "/home/ana/.config/Tavo", "/home/ana/.local/share/Tavo" },
        { { { "HOME", "/home/ana" }, { "XDG_CONFIG_HOME", "/cfg" }, { "XDG_DATA_HOME", "/data" } },
          "/cfg/Tavo", "/data/Tavo" },
        { { { "HOME", "/home/ana" }, { "XDG_CONFIG_HOME", "relative/cfg" }, { "XDG_DATA_HOME", "" } },
          "/home/ana/.config/Tavo", "/home/ana/.local/share/Tavo" },
    };
    for (const auto& c : cases)
    {
        // The lookup is passed in, so the cases run without touching the real environment of the
        // test process; nullopt stands for an unset variable.
        const auto paths = AppPaths::fromEnvironment([&](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(paths.configFolder, c.configFolder);
        EXPECT_EQ(paths.dataFolder, c.dataFolder);
        EXPECT_EQ(paths.settingsFile(), std::filesystem::path(c.configFolder) / "settings.json");
        EXPECT_EQ(paths.recentFilesFile(), std::filesystem::path(c.dataFolder) / "recent_setlists.json");
    }
}

TEST(AppPaths, CreatesBothFoldersAndReportsOneThatCannotBeMade)
{
    testing::TemporaryFolder root;
    const AppPaths paths { root / "config" / "Tavo", root / "data" / "Tavo" };
    EXPECT_TRUE(paths.createFolders());
    EXPECT_TRUE(std::filesystem::is_directory(paths.configFolder));
    EXPECT_TRUE(std::filesystem::is_directory(paths.dataFolder));
    EXPECT_TRUE(paths.createFolders()) << "existing folders are fine";

    // A plain file sits where a parent folder is needed, so the data folder cannot be made. The
    // config folder exists already and succeeds, which is why a single line is reported.
    testing::writeBytes(root / "blocker", "");
    const AppPaths blocked { root / "config" / "Tavo", root / "blocker" / "Tavo" };
    // Starts as true so that the check below proves the call returned false.
    bool created = true;
    const auto output = testing::capturedOutput([&] { created = blocked.createFolders(); });
    EXPECT_FALSE(created);
    EXPECT_EQ(output.rfind("Failed to create folder ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

} // namespace
} // namespace tavo
