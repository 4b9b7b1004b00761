#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavo {

// Where the application keeps its files: the settings in the user's configuration folder, the recent
// setlists in the user's data folder (both in a "Tavo" subfolder, after the XDG base-directory rules).
// Thread: any.
struct AppPaths
{
    std::filesystem::path configFolder; // $XDG_CONFIG_HOME/Tavo, default ~/.config/Tavo
    std::filesystem::path dataFolder;   // $XDG_DATA_HOME/Tavo, default ~/.local/share/Tavo

    std::filesystem::path settingsFile() const { return configFolder / "settings.json"; }
    std::filesystem::path recentFilesFile() const { return dataFolder / "recent_setlists.json"; }

    // The folders of the current user, read from the environment.
    static AppPaths standard();
    // The same rules over any environment lookup (for tests).
    static AppPaths fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable);

    // Creates both folders if missing, once at start-up (the file writers themselves create no folders).
    // A folder that cannot be made writes one diagnostic line; returns whether both exist.
    bool createFolders() const;
};

} // namespace tavo
