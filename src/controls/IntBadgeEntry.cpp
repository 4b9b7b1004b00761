/*
 * Turns typed text into the number to write, if there is one. commit() runs parse(), which trims,
 * checks and converts the entry, then clamps the result and compares it with the current value.
 * Each rejection is an empty optional, so callers need no error handling.
 */
#include "controls/IntBadgeEntry.h"

#include <charconv>

namespace tavo::IntBadgeEntry {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (! text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (! text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::int64_t> parse(std::string_view entry)
{
    auto text = trimmed(entry);
    bool negative = false;
    if (! text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;

    // Parse with the sign so that the most negative 64-bit value is accepted and one past it is not.
    std::string digits;
    digits.reserve(text.size() + 1);
    // A plus sign is not put back, because std::from_chars accepts a minus sign but no plus.
    if (negative)
        digits.push_back('-');
    digits.append(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The characters are already checked, so the failure left to catch here is a number outside 64
    // bits.
    if (error != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> commit(std::string_view entry, std::int64_t current, Range range)
{
    const auto number = parse(entry);
    if (! number)
        return std::nullopt;
    // Clamping comes before the comparison: with a range of -24 to 24, typing 30 over 24 writes
    // nothing, while typing 30 over 10 writes 24.
    const auto clamped = range.clamp(*number);
    if (clamped == current)
        return std::nullopt;
    return clamped;
}

std::string draftFor(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace tavo::IntBadgeEntry
