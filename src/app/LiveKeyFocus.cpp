/*
 * Registers for mouse, hierarchy, focus and window key events and turns them into calls on the
 * catcher. Clicks move the focus at once, focus changes go through the scheduler, and keys left
 * over in the window go to the catcher directly. The destructor unregisters from the content, so
 * the content must outlive this object.
 */
#include "app/LiveKeyFocus.h"

#include "app/ModifierKeysSync.h"

#include <utility>

namespace tavo {

LiveKeyFocus::LiveKeyFocus(juce::Component& contentComponent, LiveKeyboardCaptureView& keyCatcher,
                           MainScheduler& mainScheduler)
    : content(contentComponent), catcher(keyCatcher), scheduler(mainScheduler)
{
    // The true asks for events of all nested children too, not just the content's own.
    content.addMouseListener(this, true);
    content.addComponentListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    // The content may already be in a window, and the component listener reports only later
    // changes.
    followWindow();
}

LiveKeyFocus::~LiveKeyFocus()
{
    if (window != nullptr)
        window->removeKeyListener(this);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    content.removeComponentListener(this);
    content.removeMouseListener(this);
    // The scheduled lambda captures this, so it must not run after destruction.
    focusRequest.cancel();
}

void LiveKeyFocus::followWindow()
{
    auto* top = content.getTopLevelComponent();
    if (top == &content)
        top = nullptr; // not in a window: nothing above hears keys
    if (top == window.getComponent())
        return;
    // The SafePointer is null if the old window was deleted, so no listener is removed from a dead
    // component.
    if (window != nullptr)
        window->removeKeyListener(this);
    window = top;
    if (window != nullptr)
        window->addKeyListener(this);
}

void LiveKeyFocus::takeFocusSoon(LiveKeyboardCaptureView::FromTextField fromTextField)
{
    // One request at a time; a request to end a field's editing is kept until it has run.
    if (fromTextField == LiveKeyboardCaptureView::FromTextField::yes)
        pendingFromTextField = fromTextField;
    focusRequest = scheduler.after(MainScheduler::Duration { 0 }, [this] {
        // The exchange resets the stored choice, so a later plain request does not inherit the end
        // of a field's editing.
        catcher.takeFocus(std::exchange(pendingFromTextField, LiveKeyboardCaptureView::FromTextField::no));
    });
}

void LiveKeyFocus::handBackAfterClick(const juce::MouseEvent& event)
{
    if (! catcher.isEnabledForLiveMode())
        return;
    const auto* field = LiveKeyboardCaptureView::textFieldBeingEdited();
    // A click may land on a child component inside the field, which still counts as the field.
    const bool inTheField = field != nullptr
                            && (event.eventComponent == field || field->isParentOf(event.eventComponent));
    if (! inTheField)
        catcher.takeFocus(LiveKeyboardCaptureView::FromTextField::yes);
}

bool LiveKeyFocus::keyNoControlUsed(const juce::KeyPress& key)
{
    if (! catcher.isEnabledForLiveMode() || ! catcher.onKeyDown
        || LiveKeyboardCaptureView::textFieldBeingEdited() != nullptr)
        return false;
    return catcher.liveKeyPressed(key);
}

bool LiveKeyFocus::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return keyNoControlUsed(key);
}

bool LiveKeyFocus::keyStateChanged(bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        keyReleased();
    // False even after a release, so the event stays available to others.
    return false;
}

void LiveKeyFocus::globalFocusChanged(juce::Component* focusedComponent)
{
    // The keyboard may come back from a window that closed before the releases of Ctrl or Alt reached it.
    ModifierKeysSync::followServer();
    catcher.keysMayHaveBeenLetGo(); // and keys let go there
    // The catcher gaining the focus is reported here as well; without the comparison each request
    // would cause another.
    if (catcher.isEnabledForLiveMode() && focusedComponent != &catcher)
        takeFocusSoon();
}

} // namespace tavo
