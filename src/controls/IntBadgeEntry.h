#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// The arithmetic of the editable number badge: what a typed entry means and whether it is written.
// Pure; any thread.
namespace IntBadgeEntry {

struct Range
{
    std::int64_t lower;
    std::int64_t upper;

    std::int64_t clamp(std::int64_t value) const { return value < lower ? lower : (value > upper ? upper : value); }
};

// The entry as a decimal integer: blanks and line breaks around it are ignored; then an optional single
// "+" or "-" and one or more ASCII digits, nothing else, within the signed 64-bit range. None otherwise
// (empty, a sign alone, an inner space, a decimal point, a note name, too large).
std::optional<std::int64_t> parse(std::string_view entry);

// The value to write when the entry is committed over `current`: the parsed number clamped to the range,
// or none when the entry is rejected or the clamped number equals the current value.
std::optional<std::int64_t> commit(std::string_view entry, std::int64_t current, Range range);

// The text the editor opens with: the plain decimal number (no plus sign, whatever the badge shows).
std::string draftFor(std::int64_t value);

} // namespace IntBadgeEntry
} // namespace tavo
