#pragma once

#include "app/LiveKeyboardCaptureView.h"
#include "model/MainScheduler.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// Keeps the live keys reaching the key map in live mode, whatever the player did with the mouse. The key
// catcher holds the keyboard; a text field the player is typing into holds it instead until Return, Escape (the
// field gives it away) or a click elsewhere. Three paths keep it so:
// - Every press and release of the mouse inside the content hands the keyboard back to the catcher at once,
//   after the clicked control has had it, unless the press is in the text field being edited. So a button,
//   knob, list or the window itself never keeps the focus that JUCE gives it on a click.
// - Any other move of the focus (a field that gives the focus away or is hidden, the window activated, a popup
//   or sheet closed) is seen when JUCE reports it, and the catcher takes the focus back on the next turn.
// - Until then, and whenever the focus is not on the catcher, a key that no control used reaches the window,
//   whose key listener hands it to the key map, unless a text field is being edited.
// Thread: message thread only.
class LiveKeyFocus final : private juce::MouseListener,
                           private juce::KeyListener,
                           private juce::FocusChangeListener,
                           private juce::ComponentListener
{
public:
    LiveKeyFocus(juce::Component& content, LiveKeyboardCaptureView& catcher, MainScheduler& scheduler);
    ~LiveKeyFocus() override;

    // On the next turn of the message loop, the catcher takes the focus (see LiveKeyboardCaptureView::takeFocus).
    void takeFocusSoon(LiveKeyboardCaptureView::FromTextField fromTextField = LiveKeyboardCaptureView::FromTextField::no);

    // A key that no control used, in the content's window or in another window of Tavo's that has none of its
    // own (the projection): the key map's, in live mode, when no text field is being edited. Answers whether it
    // was consumed.
    bool keyNoControlUsed(const juce::KeyPress& key);
    // A key released in such a window.
    void keyReleased() { catcher.keysMayHaveBeenLetGo(); }

private:
    void handBackAfterClick(const juce::MouseEvent& event);
    void followWindow();

    void mouseDown(const juce::MouseEvent& event) override { handBackAfterClick(event); }
    void mouseUp(const juce::MouseEvent& event) override { handBackAfterClick(event); }
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent) override;
    void globalFocusChanged(juce::Component* focusedComponent) override;
    void componentParentHierarchyChanged(juce::Component&) override { followWindow(); }

    juce::Component& content;
    LiveKeyboardCaptureView& catcher;
    MainScheduler& scheduler;
    juce::Component::SafePointer<juce::Component> window; // the top-level component that hears our keys
    MainScheduler::Handle focusRequest;
    LiveKeyboardCaptureView::FromTextField pendingFromTextField = LiveKeyboardCaptureView::FromTextField::no;
};

} // namespace tavo
