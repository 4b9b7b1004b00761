#include "app/LiveKeyboardCaptureView.h"

namespace tavo {

LiveKeyboardCaptureView::LiveKeyboardCaptureView()
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(false);
}

void LiveKeyboardCaptureView::setEnabledForLiveMode(bool enabled)
{
    enabledForLiveMode = enabled;
    if (enabled)
        takeFocus();
}

void LiveKeyboardCaptureView::takeFocus()
{
    if (enabledForLiveMode && isShowing() && ! isCurrentlyBlockedByAnotherModalComponent() && ! hasKeyboardFocus(false))
        grabKeyboardFocus();
}

LiveKeyEvent LiveKeyboardCaptureView::liveKeyEvent(const juce::KeyPress& key)
{
    LiveKeyEvent event;
    const auto modifiers = key.getModifiers();
    event.command = modifiers.isCtrlDown();
    event.option = modifiers.isAltDown();
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
    {
        event.arrow = key.isKeyCode(juce::KeyPress::upKey) ? LiveKeyEvent::Arrow::up : LiveKeyEvent::Arrow::down;
        event.characters = std::string();
        return event;
    }
    // The key code of a printable key is the character it types with Shift alone (Ctrl+1 is "1", Shift+1 "!").
    const int code = key.getKeyCode();
    if (code >= 0x20 && code < 0x110000 && code != 0x7f) // extended keys (arrows, F-keys) lie far above
        event.characters = juce::String::charToString(static_cast<juce::juce_wchar>(code)).toStdString();
    return event;
}

bool LiveKeyboardCaptureView::keyPressed(const juce::KeyPress& key)
{
    return enabledForLiveMode && onKeyDown && onKeyDown(liveKeyEvent(key));
}

} // namespace tavo
