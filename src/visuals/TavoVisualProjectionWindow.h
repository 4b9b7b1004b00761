#pragma once

#include "visuals/TavoVisualProjectionView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

// The projection window: titled, closable, minimisable and resizable, black, holding a projection view.
// Its close button only hides it (it keeps its content and title for the next showing). Full screen covers
// the display the window is on (DisplayFullScreen). Once a second it checks that its display is still there
// (JUCE reads the displays again only when their layout changed, see DisplayLayout); a window whose display
// went away moves to the main display (in full screen, it stays full screen there).
// Thread: message thread.
class TavoVisualProjectionWindow final : public juce::DocumentWindow, private juce::Timer
{
public:
    explicit TavoVisualProjectionWindow(const juce::String& title);
    ~TavoVisualProjectionWindow() override;

    // The projection view shown, none when the window holds other content.
    TavoVisualProjectionView* projectionView() const;
    void setProjectionView(std::unique_ptr<TavoVisualProjectionView> view);

    bool isInFullScreen() const { return fullScreen; }
    void toggleFullScreen();
    // Places the window on a display's visible area; in full screen it covers that display instead.
    void placeOn(juce::Rectangle<int> visibleArea);
    // Whether the window has been placed since it was made (a new window has no place of its own yet).
    bool hasBeenPlaced() const { return placed; }
    // Moves the window to the main display when its display has gone (see ProjectionPlacement::rehome).
    void followDisplays();

    void closeButtonPressed() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void coverDisplay(juce::Rectangle<int> displayArea);
    void setFrameBounds(juce::Rectangle<int> frame);

    bool fullScreen = false;
    bool placed = false;
    juce::Rectangle<int> boundsBeforeFullScreen;
    std::vector<long> lastLayout; // the display layout JUCE last read (DisplayLayout::signature)
};

} // namespace tavo
