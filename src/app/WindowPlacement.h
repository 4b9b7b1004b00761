#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// Keeps a top-level window of Tavo's at the place it is shown at until the window manager has shown it there, and
// hands it the keyboard as it shows.
//
// JUCE on X11 reads a window's place back from the X server whenever the window manager reparents or configures the
// window, also while the server still holds an older place than the one JUCE last asked for (the window manager's
// new frame still at the screen's corner, the size an alert had before its buttons were added, the least size a
// window had as JUCE made it), and takes that as the window's bounds. On the window's first paint, and on a paint
// after a pause of a few seconds, JUCE asks for those bounds again, and the older place won: a dialog stayed at the
// screen's top-left corner, an alert without its buttons. Until the window shows at its place, mapped inside the
// window manager's frame, any other place JUCE takes is answered at once by asking for the right one again; from
// then on the window is the player's to move. A press of the player's on the window ends the watch early. Without a
// window manager nothing frames the window: it is kept at its place until the player presses on it.
// JUCE asks for the keyboard as a modal window shows, while the window is not mapped yet, which does nothing; once
// the window is mapped it is given the keyboard, if the window manager has not given it.
// Uses Tavo's own X connection.
// Thread: message thread.
class WindowPlacement final : private juce::ComponentListener, private juce::MouseListener, private juce::Timer
{
public:
    // Watches the window, which is on the desktop at its place (shown, or shown next).
    explicit WindowPlacement(juce::Component& window);
    ~WindowPlacement() override;
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // A window of this size centred over the component (the main window), inside the visible area of its display;
    // over the main display's visible area when there is no component showing.
    static juce::Rectangle<int> centredOver(const juce::Component* over, juce::Point<int> size);

    // Marks a window that is on the desktop and not yet shown as a dialog of the owner's window, as desktop dialogs
    // are: the window manager keeps it above that window, centres it there when it has no place of its own, and
    // gives it the focus (WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE_DIALOG). Nothing without an X connection.
    static void makeDialogOf(juce::Component& dialog, const juce::Component& owner);

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void timerCallback() override;

    void keepAtPlace();
    void finish();

    juce::Component::SafePointer<juce::Component> window;
    const juce::Rectangle<int> place;
    bool windowManager = false;
    int placesAskedAgain = 0;
    bool askingAgain = false;
    bool keyboardHandedOver = false;
    bool done = false;
};

} // namespace tavo
