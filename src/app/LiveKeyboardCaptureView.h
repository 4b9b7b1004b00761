#pragma once

#include "app/LiveKeyMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

// The invisible key catcher of live mode, lying behind the main window's content. While enabled it takes
// the keyboard focus (also from a text field), and every key press reaches onKeyDown, read by liveKeyEventFor;
// a key it does not consume goes on to the window (whose menu keys still work in live mode). It takes no clicks.
// Thread: message thread only.
class LiveKeyboardCaptureView final : public juce::Component
{
public:
    LiveKeyboardCaptureView();

    // Answers whether the key was consumed.
    std::function<bool(const LiveKeyEvent&)> onKeyDown;

    void setEnabledForLiveMode(bool enabled);
    bool isEnabledForLiveMode() const { return enabledForLiveMode; }
    // Takes the keyboard focus while enabled (nothing while a modal dialog is up or the view is not showing).
    void takeFocus();

    bool keyPressed(const juce::KeyPress& key) override;

private:
    bool enabledForLiveMode = false;
};

} // namespace tavo
