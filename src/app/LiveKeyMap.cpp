/*
 * Picks the live-mode action by a fixed order of checks: the command branch returns in every case,
 * so the plain keys below it see only events without modifiers other than Shift. Whatever matches
 * nothing yields the default action, notHandled.
 */
#include "app/LiveKeyMap.h"

#include <cctype>
#include <charconv>

namespace tavo {

namespace {

std::string lowerCase(std::string text)
{
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The whole text read as a decimal integer (an optional sign, then digits), or none.
std::optional<long long> decimalInteger(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
    if (first != last && *first == '+')
        ++first;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Rejects empty text, overflow and trailing characters: "12a" stops before the end.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

} // namespace

LiveKeyAction liveKeyAction(const LiveKeyEvent& event)
{
    using Kind = LiveKeyAction::Kind;
    if (! event.characters)
        return {};
    const auto key = lowerCase(*event.characters);

    if (event.command)
    {
        if (event.control || event.option || key.empty())
            return {};
        const auto n = decimalInteger(key);
        if (! n || *n < 1 || *n > 9)
            return {};
        // Key "3" gives strip index 2.
        return { Kind::toggleExclusiveSolo, static_cast<int>(*n - 1) };
    }
    if (event.control || event.option)
        return {};

    if (key == "p" || key == " ")
        return { Kind::panic };
    if (event.arrow == LiveKeyEvent::Arrow::down)
        return { Kind::nextSong };
    if (event.arrow == LiveKeyEvent::Arrow::up)
        return { Kind::previousSong };
    if (key == "0")
        return { Kind::toggleMasterMute };
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9')
        return { Kind::toggleStripMute, key[0] - '1' };
    return {};
}

} // namespace tavo
