#pragma once

#include "visuals/TavoVisualProjectionView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The projection window: titled, closable, minimisable and resizable, black, holding a projection view.
// Its close button only hides it (it keeps its content and title for the next showing). Full screen covers
// the display the window is on (DisplayFullScreen). Once a second it checks that its display is still there
// (JUCE reads the displays again only when their layout changed, see DisplayLayout); a window whose display
// went away moves to the main display (in full screen, it stays full screen there). Out of full screen it is placed
// by its frame, the window manager's title bar and borders included, so that the frame fits where it goes; a
// window manager reports the frame only once it has framed the window (a new window, or one just out of full
// screen, has none yet), so until then the window itself takes the frame's place and goes inside it once known.
// It never takes the keyboard itself: it is shown without being focused, and it asks for the focus neither when
// shown nor when clicked. A window manager may still give it the focus (a click on it, Alt+Tab): keys that reach it
// then go to onKeyNoControlUsed, so the main window's keys work there too, and their releases to onKeyReleased.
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

    // Shows the window, or raises it when it shows already, leaving the keyboard where it is.
    void showWithoutTakingTheKeyboard();

    // Keys pressed while the window has the keyboard; answers whether the key was used.
    std::function<bool(const juce::KeyPress&)> onKeyNoControlUsed;
    // A key released while the window has the keyboard.
    std::function<void()> onKeyReleased;

    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    int getDesktopWindowStyleFlags() const override;

private:
    void timerCallback() override;
    void coverDisplay(juce::Rectangle<int> displayArea);
    // A frame waiting to be placed until the window manager has framed the window, and, after full screen, has
    // left full screen (it puts the window back where it kept it then, once it gets to it).
    struct FrameToPlace
    {
        juce::Rectangle<int> frame;
        juce::Rectangle<int> placed; // the window's bounds when it began to wait
        bool afterFullScreen = false;
        int looks = 0;
    };

    void placeFrame(juce::Rectangle<int> frame);
    void waitForTheFrame(FrameToPlace toPlace);
    void placeFrameOnceReported();
    void stopWaitingForTheFrame();
    // The title bar and borders the window manager draws around the window; none until it has reported them (a
    // window first shown in full screen has had none yet).
    std::optional<juce::BorderSize<int>> reportedFrame() const;

    bool fullScreen = false;
    bool placed = false;
    juce::Rectangle<int> frameBeforeFullScreen;      // where leaving full screen puts the frame
    std::optional<FrameToPlace> frameToPlace;
    std::vector<long> lastLayout; // the display layout JUCE last read (DisplayLayout::signature)
};

} // namespace tavo
