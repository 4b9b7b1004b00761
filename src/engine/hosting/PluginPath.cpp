/*
 * Writes a component as a path of three decimal codes, and finds a component from such a path or
 * from one of manufacturer and name. The prefix picks the form, the rest is split at colons, and
 * the given list is searched in order. A path that can't be read or matched gives no result, and
 * one form never falls back to the other.
 */
#include "engine/hosting/PluginPath.h"

#include <algorithm>

namespace tavo {

namespace {

// The pieces of text between ":" separators, empty pieces dropped.
std::vector<std::string_view> nonEmptyPieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size())
    {
        // With no further colon, find gives npos and min turns it into the text's end; start then
        // passes the end and stops the loop. "a::b" gives "a" and "b", as views into the caller's
        // text.
        const auto end = std::min(text.find(':', start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::optional<std::uint32_t> PluginPath::readCode(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked at each digit, so value stays far below the 64-bit limit however long the text
        // is. 4294967295 passes and 4294967296 is refused.
        if (value > 0xffffffffULL)
            return std::nullopt;
    }
    // "-0" reads as 0, while "-5" is refused.
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string componentIdentifier(const PluginComponent& component)
{
    return std::string(PluginPath::codesPrefix) + std::to_string(component.componentType) + ":"
           + std::to_string(component.componentSubType) + ":" + std::to_string(component.componentManufacturer);
}

std::optional<PluginComponent> resolvePluginComponent(std::string_view path,
                                                      const std::vector<PluginComponent>& components)
{
    if (path.starts_with(PluginPath::codesPrefix))
    {
        const auto pieces = nonEmptyPieces(path.substr(PluginPath::codesPrefix.size()));
        // Counted after empty pieces are dropped, so "1::2:3" still has three.
        if (pieces.size() != 3)
            return std::nullopt;

        const auto type = PluginPath::readCode(pieces[0]);
        const auto subType = PluginPath::readCode(pieces[1]);
        const auto manufacturer = PluginPath::readCode(pieces[2]);
        if (!type || !subType || !manufacturer)
            return std::nullopt;

        // When components share all three codes, the first in the list wins.
        for (const auto& component : components)
            if (component.componentType == *type && component.componentSubType == *subType
                && component.componentManufacturer == *manufacturer)
                return component;
        return std::nullopt;
    }

    if (path.starts_with(PluginPath::namesPrefix))
    {
        const auto pieces = nonEmptyPieces(path.substr(PluginPath::namesPrefix.size()));
        // Pieces after the second are allowed and ignored.
        if (pieces.size() < 2)
            return std::nullopt;

        for (const auto& component : components)
            if (component.manufacturerName == pieces[0] && component.name == pieces[1])
                return component;
        return std::nullopt;
    }

    return std::nullopt;
}

} // namespace tavo
