#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace tavo {

// Where the projection window goes when the displays change. Pure arithmetic on rectangles, so the rules
// can be checked without unplugging anything.
// Thread: any.
class ProjectionPlacement
{
public:
    struct Display
    {
        juce::Rectangle<int> totalArea; // the whole display
        juce::Rectangle<int> userArea;  // without panels and docks
        bool isMain = false;
    };

    // The displays JUCE knows now, main first as JUCE lists it.
    static std::vector<Display> currentDisplays();

    // The display a window lies on: the one it overlaps most; none when it overlaps none.
    static std::optional<Display> displayUnder(juce::Rectangle<int> window, const std::vector<Display>& displays);
    // The main display (else the first); none when there is none.
    static std::optional<Display> mainDisplay(const std::vector<Display>& displays);

    // Where the window must go now, or none when it can stay. A window that no longer lies on any display (its
    // display went away) goes to the main display: its user area, or its whole area in full screen. A window in
    // full screen also follows a change of its own display's size.
    static std::optional<juce::Rectangle<int>> rehome(juce::Rectangle<int> window, bool fullScreen,
                                                      const std::vector<Display>& displays);
};

} // namespace tavo
