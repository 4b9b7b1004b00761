#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavo::testing {

// Watches the display's top-level windows from a connection of its own, as the X server reports them (a window
// manager's reparenting included), and keeps every size a window showed at: its size each time it was mapped, and
// each new size while it was mapped. What a window shows for a moment, which a look at the screen can miss.
class WindowGeometryLog
{
public:
    WindowGeometryLog();
    ~WindowGeometryLog();
    WindowGeometryLog(const WindowGeometryLog&) = delete;
    WindowGeometryLog& operator=(const WindowGeometryLog&) = delete;

    // The sizes the window (as xdotool names it) showed at, in order.
    std::vector<juce::Point<int>> sizesShown(const std::string& window) const;

private:
    struct Window
    {
        juce::Point<int> size;
        bool mapped = false;
        std::vector<juce::Point<int>> shown;
    };

    void watch();

    std::atomic<bool> stopping { false };
    std::atomic<bool> ready { false };
    mutable std::mutex lock;
    std::map<unsigned long, Window> windows;
    std::thread watcher;
};

} // namespace tavo::testing
