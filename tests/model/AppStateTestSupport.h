#pragma once

#include "model/AppState.h"
#include "model/PluginScanner.h"
#include "model/SettingsStore.h"
#include "model/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavo::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when dropped.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavo-state-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code error;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(folder, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return folder / child; }

private:
    std::filesystem::path folder;
};

inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A registry holding a fixed set of components per type, answered in the order given.
class FixedPluginScanner final : public PluginScanner
{
public:
    std::map<std::uint32_t, std::vector<PluginComponent>> componentsByType;
    std::vector<std::uint32_t> queriedTypes;

    std::vector<PluginComponent> componentsOfType(std::uint32_t componentType) override
    {
        queriedTypes.push_back(componentType);
        const auto found = componentsByType.find(componentType);
        return found == componentsByType.end() ? std::vector<PluginComponent> {} : found->second;
    }
};

// Everything an AppState needs, over a temporary config folder and data folder and virtual time.
struct AppStateRig
{
    TemporaryFolder root;
    std::filesystem::path configFolder = root / "config";
    std::filesystem::path dataFolder = root / "data";
    FixedPluginScanner scanner;
    VirtualScheduler scheduler;
    std::vector<std::unique_ptr<SettingsStore>> stores; // one per start, kept while any state may use it

    AppStateRig()
    {
        std::filesystem::create_directories(configFolder);
        std::filesystem::create_directories(dataFolder);
    }

    std::filesystem::path settingsFile() const { return configFolder / "settings.json"; }
    std::filesystem::path recentFile() const { return dataFolder / "recent_setlists.json"; }

    // A new state as at application start, reading whatever the two files hold now.
    std::unique_ptr<AppState> start()
    {
        stores.push_back(std::make_unique<SettingsStore>(settingsFile()));
        return std::make_unique<AppState>(
            AppState::Dependencies { *stores.back(), recentFile(), scanner, scheduler });
    }
};

// Standard output written while the callable runs.
template <typename Fn>
std::string capturedOutput(Fn&& run)
{
    ::testing::internal::CaptureStdout();
    run();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace tavo::testing
