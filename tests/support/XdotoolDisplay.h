#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tavo::testing {

// Why tests that drive windows with xdotool cannot run here, if they cannot: no X display, or no xdotool.
inline std::optional<std::string> whyNoXdotoolDisplay()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "no X display (the test command runs this under Xvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        return "xdotool is not installed (scripts/install-deps.sh installs it)";
    return std::nullopt;
}

} // namespace tavo::testing
