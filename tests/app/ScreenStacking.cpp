#include "ScreenStacking.h"

// Xlib's macros (Status, None, Bool) stay in this file.
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

namespace tavo::testing {

namespace {

// The window's ancestor that is a child of the root window; none when it has gone.
std::optional<::Window> topLevelOf(::Display* display, ::Window window)
{
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return std::nullopt;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
}

// Where the top-level window stands among the root's children, counted from the bottom.
std::optional<unsigned int> heightOf(::Display* display, ::Window topLevel)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<unsigned int> height;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] == topLevel)
            height = i;
    if (children != nullptr)
        XFree(children);
    return height;
}

::Window idOf(void* window)
{
    return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace

bool stackedAbove(void* upper, void* lower)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const auto upperTop = topLevelOf(display, idOf(upper));
    const auto lowerTop = topLevelOf(display, idOf(lower));
    const auto upperHeight = upperTop ? heightOf(display, *upperTop) : std::nullopt;
    const auto lowerHeight = lowerTop ? heightOf(display, *lowerTop) : std::nullopt;
    XCloseDisplay(display);
    return upperHeight && lowerHeight && *upperHeight > *lowerHeight;
}

} // namespace tavo::testing
