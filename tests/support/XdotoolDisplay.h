#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// The ids of the visible windows that `xdotool search --onlyvisible` finds with these criteria. xdotool gives up
// with an X error, and prints no ids, when a window it is looking at vanishes mid-search, as other tests' windows
// do on a shared display: such a search is made again, so that finding none means none is there.
inline std::vector<std::string> visibleWindows(const juce::StringArray& criteria)
{
    juce::StringArray command { "xdotool", "search", "--onlyvisible" };
    command.addArray(criteria);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60); // a hang guard
    for (;;)
    {
        juce::ChildProcess search;
        if (! search.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        std::vector<std::string> ids;
        bool answered = true;
        for (const auto& line : juce::StringArray::fromLines(search.readAllProcessOutput().trim()))
        {
            if (line.isEmpty())
                continue;
            if (! line.containsOnly("0123456789"))
                answered = false; // the X error's report
            ids.push_back(line.toStdString());
        }
        if (answered || std::chrono::steady_clock::now() > giveUp)
            return ids;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace tavo::testing
