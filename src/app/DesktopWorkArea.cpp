#include "app/DesktopWorkArea.h"

#include "visuals/X11Connection.h"

#include <X11/Xatom.h>

namespace tavo::DesktopWorkArea {

namespace {

// The work areas are in the X server's pixels; JUCE's displays in its own (scaled) units.
std::optional<juce::Rectangle<int>> workAreaOnScreen(::Display* x11, int screen)
{
    const ::Window root = RootWindow(x11, screen);
    const auto areas = X11Connection::propertyItems(x11, root, XInternAtom(x11, "_NET_WORKAREA", True), XA_CARDINAL);
    const auto current =
        X11Connection::propertyItems(x11, root, XInternAtom(x11, "_NET_CURRENT_DESKTOP", True), XA_CARDINAL);
    return currentDesktopArea(areas, current.empty() ? std::nullopt : std::optional<unsigned long>(current[0]));
}

} // namespace

std::optional<juce::Rectangle<int>> currentDesktopArea(const std::vector<unsigned long>& workAreas,
                                                       std::optional<unsigned long> currentDesktop)
{
    const auto desktops = workAreas.size() / 4;
    if (desktops == 0)
        return std::nullopt;
    const auto desktop = currentDesktop.has_value() && *currentDesktop < desktops ? *currentDesktop : 0;
    const auto* values = workAreas.data() + 4 * desktop;
    return juce::Rectangle<int>(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                                static_cast<int>(values[3]));
}

juce::Rectangle<int> visibleArea(const juce::Displays::Display& display)
{
    ::Display* x11 = X11Connection::get();
    if (x11 == nullptr)
        return display.userArea;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Each X screen has its own root window and work area: the display lies on the screen whose area meets it.
    for (int screen = 0; screen < ScreenCount(x11); ++screen)
    {
        const auto area = workAreaOnScreen(x11, screen);
        if (! area.has_value() || area->isEmpty())
            continue;
        const auto visible = displays.physicalToLogical(*area, &display).getIntersection(display.totalArea);
        if (! visible.isEmpty())
            return visible;
    }
    return display.userArea;
}

} // namespace tavo::DesktopWorkArea
