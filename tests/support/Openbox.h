#pragma once

#include "support/CommandOutput.h"

#include <juce_graphics/juce_graphics.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavo::testing {

// The numbers of an xprop line ("_NET_WORKAREA(CARDINAL) = 0, 0, 1920, 1080"); none when it has no value.
inline std::vector<int> xpropNumbers(const std::string& line)
{
    std::vector<int> numbers;
    const auto equals = line.find(" = ");
    if (equals == std::string::npos)
        return numbers;
    std::stringstream values(line.substr(equals + 3));
    for (std::string value; std::getline(values, value, ',');)
        numbers.push_back(std::atoi(value.c_str()));
    return numbers;
}

// The work area of the display's first desktop (_NET_WORKAREA on the root window, set by a window manager):
// the screen without the room kept for panels. None without a window manager.
inline std::optional<juce::Rectangle<int>> workArea()
{
    const auto numbers = xpropNumbers(commandOutput("xprop -root _NET_WORKAREA 2>/dev/null"));
    if (numbers.size() < 4)
        return std::nullopt;
    return juce::Rectangle<int>(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// A top-level window's frame on the screen, as a player sees it: the window (xwininfo) with the title bar and
// borders its window manager drew around it (_NET_FRAME_EXTENTS). None until the window manager reports them.
inline std::optional<juce::Rectangle<int>> frameOnScreen(unsigned long window)
{
    const auto id = std::to_string(window);
    const auto extents = xpropNumbers(commandOutput("xprop -id " + id + " _NET_FRAME_EXTENTS 2>/dev/null"));
    if (extents.size() != 4)
        return std::nullopt;
    std::stringstream info(commandOutput("xwininfo -id " + id + " 2>/dev/null"));
    std::optional<int> x, y, width, height;
    const auto read = [](const std::string& line, const std::string& label, std::optional<int>& value) {
        if (const auto at = line.find(label); at != std::string::npos)
            value = std::atoi(line.c_str() + at + label.size());
    };
    for (std::string line; std::getline(info, line);)
    {
        read(line, "Absolute upper-left X:", x);
        read(line, "Absolute upper-left Y:", y);
        read(line, "Width:", width);
        read(line, "Height:", height);
    }
    if (! x || ! y || ! width || ! height)
        return std::nullopt;
    // Left, right, top, bottom.
    return juce::Rectangle<int>(*x - extents[0], *y - extents[2], *width + extents[0] + extents[1],
                                *height + extents[2] + extents[3]);
}

// Openbox started during a test, managing the windows of its X display, the ones already there included, until
// it goes (as a desktop whose window manager starts after the program). A window manager changes every window
// on its display, so such a test runs on a display of its own (TAVO_OWN_DISPLAY_TESTS in tests/CMakeLists.txt).
// Tests under a window manager from their start use tests/support/own-display.sh --window-manager instead.
class Openbox
{
public:
    // With margins, it keeps that room free at the screen's edges, as it would for a desktop panel: windows are
    // meant to fill the rest, its work area.
    explicit Openbox(std::optional<juce::BorderSize<int>> margins = std::nullopt)
    {
        std::string program = "openbox";
        std::string noSession = "--sm-disable";
        std::string configOption = "--config-file";
        std::vector<char*> arguments { program.data(), noSession.data() };
        if (margins.has_value())
        {
            config = juce::File::createTempFile(".xml");
            config.replaceWithText(configWithMargins(*margins));
            configPath = config.getFullPathName().toStdString();
            arguments.insert(arguments.end(), { configOption.data(), configPath.data() });
        }
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // It announces itself on the root window once it manages the display (a hang guard, not a speed check).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pid > 0 && ! managing() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    ~Openbox()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (config != juce::File())
            config.deleteFile();
    }

    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // Holds the window manager still, as a busy machine holds it up: what the windows ask of it waits until it goes
    // on.
    void pause()
    {
        if (pid > 0)
            ::kill(pid, SIGSTOP);
    }
    void resume()
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
    }

    // Has openbox look at its X connection again. Started a moment before a window maps, on a busy machine, it can
    // leave the window's requests in its queue until the server sends it something more, and the window stays
    // unmapped meanwhile: a property changed on the root window is that something.
    void wake() const
    {
        if (pid > 0)
            commandOutput("xprop -root -f _TAVO_TEST_WAKE 32c -set _TAVO_TEST_WAKE " + std::to_string(++wakes)
                          + " 2>/dev/null");
    }

    bool managing() const
    {
        return pid > 0
               && commandOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
    }

private:
    static juce::String configWithMargins(juce::BorderSize<int> margins)
    {
        return "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><margins>"
               "<top>" + juce::String(margins.getTop()) + "</top><bottom>" + juce::String(margins.getBottom())
               + "</bottom><left>" + juce::String(margins.getLeft()) + "</left><right>"
               + juce::String(margins.getRight()) + "</right></margins></openbox_config>\n";
    }

    pid_t pid = -1;
    mutable int wakes = 0;
    juce::File config;
    std::string configPath;
};

} // namespace tavo::testing
