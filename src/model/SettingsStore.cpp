/*
 * Loads one JSON object from disk in the constructor and from then on answers lookups out of that
 * copy in memory. The setters and remove() edit a second copy of the whole object and hand it to
 * write(), which replaces the file first and the memory copy afterwards. A failed load or save is
 * printed to standard output and not reported to the caller.
 */
#include "model/SettingsStore.h"

#include "model/FileAccess.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace tavo {

SettingsStore::SettingsStore(std::filesystem::path file) : path(std::move(file))
{
    std::error_code error;
    // This overload does not throw. A path that cannot be examined also counts as missing, without
    // a message.
    if (! std::filesystem::exists(path, error))
        return;

    auto content = readWholeFile(path);
    if (const auto* failure = std::get_if<FileReadError>(&content))
    {
        std::cout << "Failed to load settings: " << failure->description << std::endl;
        return;
    }
    // With exceptions turned off, malformed input comes back as a discarded value. An array or a
    // bare number parses but is refused as well, since lookups and setters need an object.
    auto parsed = nlohmann::json::parse(std::get<std::string>(content), nullptr, false);
    if (parsed.is_discarded() || ! parsed.is_object())
    {
        std::cout << "Failed to load settings: " << path.string() << " is not a JSON object" << std::endl;
        return;
    }
    values = std::move(parsed);
}

std::optional<std::string> SettingsStore::text(std::string_view key) const
{
    const auto found = values.find(key);
    if (found == values.end() || ! found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::int64_t SettingsStore::integer(std::string_view key) const
{
    const auto found = values.find(key);
    if (found == values.end())
        return 0;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (found->is_number_unsigned())
    {
        const auto value = found->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(value);
    }
    if (found->is_number_float())
    {
        const auto value = std::trunc(found->get<double>());
        if (! std::isfinite(value))
            return 0;
        // The cast below is defined only for results that fit 64 bits, whose ends lie near
        // 9.223e18, so values from 9.2e18 on are pinned to the limit first.
        if (value >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (value <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(value);
    }
    return 0;
}

void SettingsStore::setText(std::string_view key, std::string value)
{
    auto changed = values;
    changed[std::string(key)] = std::move(value);
    write(std::move(changed));
}

void SettingsStore::setInteger(std::string_view key, std::int64_t value)
{
    auto changed = values;
    changed[std::string(key)] = value;
    write(std::move(changed));
}

void SettingsStore::remove(std::string_view key)
{
    auto changed = values;
    // Erasing an absent key leaves the object as it was, yet the file is still rewritten.
    changed.erase(std::string(key));
    write(std::move(changed));
}

void SettingsStore::write(nlohmann::json changed)
{
    std::string bytes;
    try
    {
        // Replacement characters keep a text that is not valid UTF-8 from failing the whole write.
        bytes = changed.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
    catch (const std::exception& e)
    {
        std::cout << "Failed to save settings: " << e.what() << std::endl;
        return;
    }
    if (auto failure = writeFileAtomically(path, bytes))
    {
        std::cout << "Failed to save settings: " << *failure << std::endl;
        return;
    }
    // Comes last on purpose: assigned any earlier, a failed save would leave memory ahead of the
    // file.
    values = std::move(changed);
}

} // namespace tavo
