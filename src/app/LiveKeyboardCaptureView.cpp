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
    enabledForLiveMode = enabled;
    if (enabled)
        takeFocus();
}

void LiveKeyboardCaptureView::takeFocus()
{
    if (enabledForLiveMode && isShowing() && ! isCurrentlyBlockedByAnotherModalComponent() && ! hasKeyboardFocus(false))
        grabKeyboardFocus();
}

bool LiveKeyboardCaptureView::keyPressed(const juce::KeyPress& key)
{
    return enabledForLiveMode && onKeyDown && onKeyDown(liveKeyEventFor(key));
}

} // namespace tavo
