#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavo {

// How the projection blends video clips over each other. The texts are the stored setting values.
enum class VisualBlendMode
{
    multiply,
    screen,
    plusLighter,
    normal,
};

// In blend-mode menu order.
inline constexpr std::array<VisualBlendMode, 4> allVisualBlendModes { VisualBlendMode::multiply,
                                                                      VisualBlendMode::screen,
                                                                      VisualBlendMode::plusLighter,
                                                                      VisualBlendMode::normal };

constexpr std::string_view toText(VisualBlendMode mode)
{
    switch (mode)
    {
        case VisualBlendMode::multiply:    return "multiply";
        case VisualBlendMode::screen:      return "screen";
        case VisualBlendMode::plusLighter: return "plusLighter";
        case VisualBlendMode::normal:      return "normal";
    }
    return "plusLighter";
}

// Only the four exact texts name a mode.
constexpr std::optional<VisualBlendMode> visualBlendModeFromText(std::string_view text)
{
    for (const auto mode : allVisualBlendModes)
        if (toText(mode) == text)
            return mode;
    return std::nullopt;
}

} // namespace tavo
