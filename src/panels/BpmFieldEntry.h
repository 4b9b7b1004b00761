#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavo {

// What the tempo field's typed text means: a whole decimal number, blanks around it ignored, an optional "+" or
// "-" and ASCII digits only, limited to 20…300 beats per minute (a number of any length below 20 gives 20, above
// 300 gives 300). Anything else (empty, a decimal point, letters, an inner space, a sign alone) is no tempo and
// leaves the tempo as it was. Never throws.
// Pure; any thread.
namespace BpmFieldEntry {

inline constexpr std::uint32_t lowest = 20;
inline constexpr std::uint32_t highest = 300;

std::optional<std::uint32_t> parse(std::string_view entry);

} // namespace BpmFieldEntry
} // namespace tavo
