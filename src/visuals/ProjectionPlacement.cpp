/*
 * Decides whether a window must move after the displays change, working on a list of displays the
 * caller passes in. rehome first asks displayUnder which display still holds the window and turns
 * to mainDisplay only when none does. Nothing is moved here: an empty result means the window
 * keeps its place.
 */
#include "visuals/ProjectionPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

std::vector<ProjectionPlacement::Display> ProjectionPlacement::currentDisplays()
{
    std::vector<Display> result;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        result.push_back({ display.totalArea, display.userArea, display.isMain });
    return result;
}

std::optional<ProjectionPlacement::Display> ProjectionPlacement::displayUnder(juce::Rectangle<int> window,
                                                                              const std::vector<Display>& displays)
{
    std::optional<Display> best;
    long long bestArea = 0;
    for (const auto& display : displays)
    {
        const auto overlap = display.totalArea.getIntersection(window);
        const long long area = static_cast<long long>(overlap.getWidth()) * overlap.getHeight();
        // Strictly greater, so a display without overlap (area 0) cannot win and a tie keeps the
        // one listed first. With 600 columns of the window on one display and 400 on the next, the
        // first wins.
        if (area > bestArea)
        {
            bestArea = area;
            best = display;
        }
    }
    return best;
}

std::optional<ProjectionPlacement::Display> ProjectionPlacement::mainDisplay(const std::vector<Display>& displays)
{
    for (const auto& display : displays)
        if (display.isMain)
            return display;
    if (displays.empty())
        return std::nullopt;
    return displays.front();
}

std::optional<juce::Rectangle<int>> ProjectionPlacement::rehome(juce::Rectangle<int> window, bool fullScreen,
                                                                const std::vector<Display>& displays)
{
    if (const auto under = displayUnder(window, displays))
    {
        // The comparison makes the answer settle: once the window fills this area, asking again
        // gives no move.
        if (fullScreen && window != under->totalArea)
            return under->totalArea;
        return std::nullopt;
    }
    const auto main = mainDisplay(displays);
    if (! main.has_value())
        return std::nullopt; // nowhere to go: stay
    return fullScreen ? main->totalArea : main->userArea;
}

} // namespace tavo
