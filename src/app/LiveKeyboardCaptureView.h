#pragma once

#include "app/LiveKeyMap.h"
#include "app/LiveKeyRepeatFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

// The invisible key catcher of live mode, lying behind the main window's content. While enabled it holds the
// keyboard focus of its window, and every key press reaches onKeyDown, read by liveKeyEventFor, once per press:
// the keyboard's own repeat of a held key only gets the first press's answer (LiveKeyRepeatFilter). A key it
// does not consume goes on to the window (whose menu keys still work in live mode). It takes no clicks.
// Thread: message thread only.
class LiveKeyboardCaptureView final : public juce::Component
{
public:
    LiveKeyboardCaptureView();

    // Answers whether the key was consumed.
    std::function<bool(const LiveKeyEvent&)> onKeyDown;

    void setEnabledForLiveMode(bool enabled);
    bool isEnabledForLiveMode() const { return enabledForLiveMode; }

    enum class FromTextField
    {
        no,  // a text field the player is typing into keeps the keyboard
        yes, // the field's editing ends (entering live mode, a click elsewhere)
    };
    // Takes the keyboard focus while enabled, when its window has it: from a control of the window, or when no
    // component has it. Nothing while a modal component is up, while the view is not showing, or while another
    // window (a plug-in editor, the help) or another application has the keyboard.
    void takeFocus(FromTextField fromTextField = FromTextField::no);

    // The text field the player is typing into: an enabled, editable text editor with the keyboard focus.
    static juce::TextEditor* textFieldBeingEdited();

    // A key press for the live keys, from this view or from a window that passes its keys on: answers whether it
    // was consumed. Nothing while not enabled.
    bool liveKeyPressed(const juce::KeyPress& key);
    // A key was released, or the keyboard came back from another window: a key let go acts again when pressed.
    void keysMayHaveBeenLetGo() { repeats.forgetKeysLetGo(); }

    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;

private:
    bool enabledForLiveMode = false;
    LiveKeyRepeatFilter repeats;
};

} // namespace tavo
