#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tavo {

// Tells a press of the player's from the keyboard's own repeat of a held key, so a live key acts once per press
// however long it is held. X11 repeats a held key as further presses (with no release between them: see
// DetectableKeyRepeat) and JUCE follows which keys are down from the server's own events: a press of a key that
// pressed before and has not been let go since is a repeat. A key counts as let go once JUCE no longer holds it
// down, looked at on every press, whenever a key is released in a window of Tavo's, and when the keyboard moves
// between windows (the server then tells JUCE what is held).
// Thread: message thread only.
class LiveKeyRepeatFilter
{
public:
    using IsKeyDown = std::function<bool(int keyCode)>;

    explicit LiveKeyRepeatFilter(IsKeyDown isKeyDown = &juce::KeyPress::isKeyCurrentlyDown);

    // A new press runs act, whose answer (whether the key was consumed) is kept for the key's repeats and
    // returned; a repeat returns that answer without acting.
    bool press(const juce::KeyPress& key, const std::function<bool()>& act);

    // Forgets the keys no longer down: a key was released, or the keyboard came from another window.
    void forgetKeysLetGo();

    // The key as JUCE asks whether it is down: Ctrl+8, which X11 types as DEL, is the 8 key, and a letter is its
    // key whether Shift is held or not.
    static int heldKeyCode(const juce::KeyPress& key);

private:
    struct HeldKey
    {
        int keyCode;
        bool consumed;
    };

    IsKeyDown isKeyDown;
    std::vector<HeldKey> held;
};

} // namespace tavo
