/*
 * Arbitrates keyboard focus for live mode and passes JUCE's key callbacks to the live key handler.
 * takeFocus grabs the keyboard only once each reason to leave it alone is ruled out; keyPressed
 * then goes through liveKeyPressed, where the repeat filter stands in front of onKeyDown.
 * keyStateChanged supplies the releases that filter depends on.
 */
#include "app/LiveKeyboardCaptureView.h"

#include "app/LiveKeyPress.h"

namespace tavo {

LiveKeyboardCaptureView::LiveKeyboardCaptureView()
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(false);
}

void LiveKeyboardCaptureView::setEnabledForLiveMode(bool enabled)
{
    // The flag is set first because takeFocus returns at once while it is false. Disabling does
    // not give the focus away.
    enabledForLiveMode = enabled;
    if (enabled)
        takeFocus(FromTextField::yes);
}

juce::TextEditor* LiveKeyboardCaptureView::textFieldBeingEdited()
{
    auto* field = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    return field != nullptr && field->isEnabled() && ! field->isReadOnly() ? field : nullptr;
}

void LiveKeyboardCaptureView::takeFocus(FromTextField fromTextField)
{
    if (! enabledForLiveMode || ! isShowing() || isCurrentlyBlockedByAnotherModalComponent()
        || hasKeyboardFocus(false))
        return;
    if (const auto* focused = juce::Component::getCurrentlyFocusedComponent())
    {
        if (focused->getTopLevelComponent() != getTopLevelComponent())
            return; // another window of ours has the keyboard
        if (fromTextField == FromTextField::no && textFieldBeingEdited() != nullptr)
            return;
    }
    else if (const auto* peer = getPeer(); peer == nullptr || ! peer->isFocused())
    {
        return; // another window or application is in front: the window gives the focus back when it returns
    }
    grabKeyboardFocus();
}

bool LiveKeyboardCaptureView::liveKeyPressed(const juce::KeyPress& key)
{
    if (! enabledForLiveMode || ! onKeyDown)
        return false;
    return repeats.press(key, [this, &key] { return onKeyDown && onKeyDown(liveKeyEventFor(key)); });
}

bool LiveKeyboardCaptureView::keyPressed(const juce::KeyPress& key)
{
    return liveKeyPressed(key);
}

bool LiveKeyboardCaptureView::keyStateChanged(bool isKeyDown)
{
    // JUCE does not say which key changed, so the filter has to find out for itself.
    if (! isKeyDown)
        keysMayHaveBeenLetGo();
    return false; // the window's listeners hear it too
}

} // namespace tavo
