/*
 * Records window sizes on a thread with its own X connection, which sleeps in short polls and
 * drains the events that arrive. The constructor returns once that thread is listening, the
 * destructor stops and joins it, and sizes can be asked for in between from another thread, since
 * the map is used only under the lock.
 */
#include "WindowGeometryLog.h"

// Xlib's macros (Status, None, Bool) stay in this file.
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace tavo::testing {

// The thread starts here and uses the flags, lock and map at once, so watcher must stay the last
// member declared.
WindowGeometryLog::WindowGeometryLog() : watcher([this] { watch(); })
{
    // The windows made from now on are the ones watched: wait until the watch has begun (a hang guard of a minute).
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // A display that cannot be opened sets ready too, so the wait ends early and the log stays
    // empty.
    while (! ready && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

WindowGeometryLog::~WindowGeometryLog()
{
    stopping = true;
    watcher.join();
}

std::vector<juce::Point<int>> WindowGeometryLog::sizesShown(const std::string& window) const
{
    const std::lock_guard<std::mutex> guard(lock);
    // Decimal only. Text that is no number reads as 0, which is no window's id, and gives an empty
    // list.
    const auto found = windows.find(std::strtoul(window.c_str(), nullptr, 10));
    return found != windows.end() ? found->second.shown : std::vector<juce::Point<int>> {};
}

void WindowGeometryLog::watch()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        ready = true;
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Makes sure the server has handled the selection before ready is set; otherwise a window
    // created right afterwards could be missed.
    XSync(display, False);
    ready = true;
    while (! stopping)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            const std::lock_guard<std::mutex> guard(lock);
            switch (event.type)
            {
            case CreateNotify:
                // Its own events, also once a window manager has taken it into a frame.
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
                windows[event.xcreatewindow.window].size = { event.xcreatewindow.width, event.xcreatewindow.height };
                break;
            case ConfigureNotify:
                if (auto found = windows.find(event.xconfigure.window); found != windows.end())
                {
                    const juce::Point<int> size { event.xconfigure.width, event.xconfigure.height };
                    // A child of the root is reported twice, through the root and through itself;
                    // comparing with the last size drops the repeat.
                    if (found->second.mapped && size != found->second.size)
                        found->second.shown.push_back(size);
                    // Kept while unmapped as well: created at 100 x 100, resized to 300 x 200 and
                    // then mapped, a window has shown only 300 x 200.
                    found->second.size = size;
                }
                break;
            case MapNotify:
                if (auto found = windows.find(event.xmap.window); found != windows.end() && ! found->second.mapped)
                {
                    found->second.mapped = true;
                    found->second.shown.push_back(found->second.size);
                }
                break;
            case UnmapNotify:
                // The next mapping then records the size again, even an unchanged one.
                if (auto found = windows.find(event.xunmap.window); found != windows.end())
                    found->second.mapped = false;
                break;
            default:
                break;
            }
        }
        // Wakes on new events or after 20 ms, which bounds how long the destructor waits on an
        // idle display.
        pollfd socket { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&socket, 1, 20);
    }
    XCloseDisplay(display);
}

} // namespace tavo::testing
