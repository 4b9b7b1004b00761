/*
 * Builds both folders from a variable lookup passed in as a function, so the real environment and
 * any other lookup follow the same fallback rules; no folder is made until createFolders runs.
 */
#include "model/AppPaths.h"

#include <cstdlib>
#include <iostream>
#include <pwd.h>
#include <unistd.h>

namespace tavo {

namespace {

std::filesystem::path homeFolder(const std::function<std::optional<std::string>(const char*)>& variable)
{
    // An unset or empty HOME falls back to the user's password entry, and to /tmp when that names
    // no folder.
    if (auto home = variable("HOME"); home && ! home->empty())
        return *home;
    if (const auto* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path baseFolder(const std::function<std::optional<std::string>(const char*)>& variable,
                                 const char* name, const std::filesystem::path& fallbackUnderHome)
{
    // With XDG_CONFIG_HOME set to conf, a relative path, and HOME to /home/me, the settings folder
    // becomes /home/me/.config/Tavo.
    if (auto value = variable(name); value && ! value->empty() && std::filesystem::path(*value).is_absolute())
        return *value;
    return homeFolder(variable) / fallbackUnderHome;
}

} // namespace

AppPaths AppPaths::fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable)
{
    return AppPaths { baseFolder(variable, "XDG_CONFIG_HOME", ".config") / "Tavo",
                      baseFolder(variable, "XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "Tavo" };
}

AppPaths AppPaths::standard()
{
    return fromEnvironment([](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    });
}

bool AppPaths::createFolders() const
{
    bool ok = true;
    for (const auto& folder : { configFolder, dataFolder })
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // An existing folder is no error, and a failure does not end the loop, so the second
        // folder is still tried.
        if (error)
        {
            std::cout << "Failed to create folder " << folder.string() << ": " << error.message() << std::endl;
            ok = false;
        }
    }
    return ok;
}

} // namespace tavo
