// JUCE's X11 window system, whose connection holds Tavo's windows, and Xlib with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "engine/hosting/WindowStacking.h"

#include <cstdint>

namespace tavo::WindowStacking {

namespace {

::Window idOf(const juce::Component& window)
{
    const auto* peer = window.getPeer();
    return peer != nullptr ? static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle())) : 0;
}

// The window's ancestor among the root window's children: its frame, once a window manager has framed it.
::Window topLevelOf(::Display* display, ::Window window)
{
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

// Whether the first of two children of the root window is stacked above the second.
bool stackedAbove(::Display* display, ::Window upper, ::Window lower)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return false;
    int upperAt = -1, lowerAt = -1; // from the bottom
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == upper)
            upperAt = static_cast<int>(i);
        if (children[i] == lower)
            lowerAt = static_cast<int>(i);
    }
    if (children != nullptr)
        XFree(children);
    return upperAt > lowerAt && lowerAt >= 0;
}

} // namespace

void keepBehind(juce::Component& popOver, juce::Component& front)
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto popOverId = idOf(popOver);
    const auto frontId = idOf(front);
    if (display == nullptr || popOverId == 0 || frontId == 0)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto below = topLevelOf(display, popOverId);
    const auto above = topLevelOf(display, frontId);
    if (below == 0 || above == 0 || ! stackedAbove(display, below, above))
        return;
    XWindowChanges changes {};
    changes.sibling = above;
    changes.stack_mode = Below;
    XConfigureWindow(display, below, CWSibling | CWStackMode, &changes);
    XFlush(display);
}

} // namespace tavo::WindowStacking
