/*
 * Reads the text by trimming it from both ends, taking off at most one sign and accumulating the
 * rest as digits before limiting the result.
 */
#include "panels/BpmFieldEntry.h"

#include <algorithm>

namespace tavo::BpmFieldEntry {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::optional<std::uint32_t> parse(std::string_view entry)
{
    while (! entry.empty() && isBlank(entry.front()))
        entry.remove_prefix(1);
    while (! entry.empty() && isBlank(entry.back()))
        entry.remove_suffix(1);
    bool negative = false;
    if (! entry.empty() && (entry.front() == '+' || entry.front() == '-'))
    {
        negative = entry.front() == '-';
        entry.remove_prefix(1);
    }
    if (entry.empty())
        return std::nullopt;

    // Digits accumulate up to a ceiling well above the limit, so no length of number can overflow.
    std::uint32_t value = 0;
    for (const char c : entry)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        // From the ceiling of 100000 the next step reaches at most 1000009, which fits in 32 bits,
        // and the final clamp still gives 300.
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 100000);
    }
    // Decided after the loop, so "-5" gives 20 while "-x" is still refused.
    if (negative)
        return lowest;
    return std::clamp(value, lowest, highest);
}

} // namespace tavo::BpmFieldEntry
