#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavo {

// How a note plays the clip of a visual channel: while the note is held, or started and stopped by note-ons.
enum class VisualTriggerMode
{
    hold,
    toggle,
};

inline constexpr std::array<VisualTriggerMode, 2> allVisualTriggerModes { VisualTriggerMode::hold,
                                                                          VisualTriggerMode::toggle };

// The fixed text used in setlist files and by the clip editor's picker.
constexpr std::string_view toText(VisualTriggerMode mode)
{
    return mode == VisualTriggerMode::toggle ? "toggle" : "hold";
}

// Exact, case-sensitive match; any other text gives no value.
constexpr std::optional<VisualTriggerMode> visualTriggerModeFromText(std::string_view text)
{
    for (const auto mode : allVisualTriggerModes)
        if (toText(mode) == text)
            return mode;
    return std::nullopt;
}

} // namespace tavo
