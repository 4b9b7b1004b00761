#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavo {

// The user's persisted settings: a flat JSON object of keys to texts and numbers, kept in one file.
// Reads come from memory; every change rewrites the whole file at once (temporary file + rename).
// A missing file is an empty store; a damaged or unreadable one is treated as empty after one diagnostic
// line, and is replaced by the next write. When a write fails (one diagnostic line) the store keeps the
// values it had, so memory and file never disagree.
// Thread: the main thread.
class SettingsStore
{
public:
    explicit SettingsStore(std::filesystem::path file);

    // The text stored under the key; none when missing or not a text.
    std::optional<std::string> text(std::string_view key) const;
    // The integer stored under the key; 0 when missing or not a number (fractions are cut toward zero).
    std::int64_t integer(std::string_view key) const;

    void setText(std::string_view key, std::string value);
    void setInteger(std::string_view key, std::int64_t value);
    void remove(std::string_view key);

    const std::filesystem::path& file() const { return path; }

private:
    void write(nlohmann::json changed);

    std::filesystem::path path;
    nlohmann::json values = nlohmann::json::object();
};

} // namespace tavo
