#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavo {

class ContentView;
class TavoMenuBar;

// The main window: dark, titled "TAVO", at least 1024 × 768 (less only on a display whose visible area is
// smaller, such as a 768-high laptop screen under a desktop panel), first sized to the main display's visible
// area (1440 × 900 without a display), holding the main view under the menu bar. The menu bar's key equivalents
// reach the window's key listener when no control inside has used the key. Its close button, and the window
// manager's close, ask the application to quit (the save-before-quit handshake decides). It shows the tooltips
// of every window of the application while it is open.
// Thread: message thread only.
class TavoMainWindow final : public juce::DocumentWindow, private juce::Timer
{
public:
    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 768;

    // An empty window (tests of the window alone).
    TavoMainWindow();
    TavoMainWindow(std::unique_ptr<ContentView> content, TavoMenuBar* menuBar);
    ~TavoMainWindow() override;

    // The main view; nullptr for an empty window.
    ContentView* contentView() const;

    std::function<void()> onCloseRequest;
    void closeButtonPressed() override;

    // A key pressed in another window of Tavo's that has no use for it (the projection, a plug-in's editor, also
    // one a plug-in host shows), taken as if pressed here with no control using it: the live keys, then the menu
    // bar's key equivalents. Answers whether it was used. Keys passed on are taken in the order they were pressed:
    // a menu key's command runs once the key's own events are through, and the keys after it wait for it. A
    // pop-over open over this window (the effect rack) closes first, as the keyboard has left it. While a dialog of
    // its own blocks this window (a question, an alert, a panel), a key does nothing here, as in this window: the
    // dialog comes back in front with the keyboard.
    bool keyFromAnotherWindow(const juce::KeyPress& key);
    // The same for the menu bar's key equivalents alone (the help window, whose own keys scroll and close it).
    bool menuKeyFromAnotherWindow(const juce::KeyPress& key);
    // A key released there: a live key let go acts again when pressed.
    void keyReleasedInAnotherWindow();
    // Another window of Tavo's came to the front (a plug-in's editor took the keyboard or was clicked): a pop-over
    // open over this window (the effect rack the editor was opened from) closes, as when another program comes to
    // the front; a question, an alert or a panel comes back in front of everything with the keyboard, as when this
    // window is clicked.
    void anotherWindowCameToTheFront();

    // The size the window opens at: the main display's visible area, or 1440 × 900 without one.
    static juce::Rectangle<int> defaultBounds();
    // The least size of the window, frame included, on a display with that visible area.
    static juce::Point<int> minimumSizeWithin(juce::Rectangle<int> visibleArea);

    // Places the window so that its frame, the window manager's title bar and borders included, fills the area.
    // A window manager reports the frame only once the window shows, sometimes late: until then the window
    // itself fills the area, and once the frame is known it is placed again (see boundsOnceFrameKnown).
    void placeFrameWithin(juce::Rectangle<int> area);
    // Where a window put at `placed` to fill `area`, and now at `now`, goes once its window manager has reported
    // the frame: inside the frame that fills the area; none when the player has moved or resized it meanwhile.
    static std::optional<juce::Rectangle<int>> boundsOnceFrameKnown(juce::Rectangle<int> area,
                                                                    juce::Rectangle<int> placed,
                                                                    juce::Rectangle<int> now,
                                                                    juce::BorderSize<int> frame);

private:
    bool keyPassedOn(const juce::KeyPress& key, bool liveKeysToo);
    juce::Component* modalWindowOverThis() const;
    void bringBackDialogOverThis();
    void closePopOverOverThis();
    std::optional<juce::BorderSize<int>> reportedFrame() const;
    void timerCallback() override;

    TavoMenuBar* menus;
    int commandsPassedOnAndWaiting = 0; // menu keys from another window whose commands have not yet run
    juce::TooltipWindow tooltips;
    juce::Rectangle<int> areaToFill;    // while the window waits for its frame to be reported
    juce::Rectangle<int> placedInArea;
};

} // namespace tavo
