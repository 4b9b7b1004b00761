#pragma once

#include "controls/CobaltNudgeControl.h"
#include "controls/PianoKeyboard.h"
#include "model/Observable.h"
#include "panels/KeyboardPerformanceControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tavo {

class ContentViewModel;

// The work area's keyboard controller panel, on a grey 25 card: the title and the range controls (key count
// 12…88, start note as pitch class and octave), the on-screen keyboard with a split lane per strip, and the
// performance indicators. A key pressed on screen is shown pressed and then played through the engine's MIDI
// routing like a key of a MIDI keyboard; a split handle moves its strip's range (never inverted). The controls
// stay available in live mode. Its height follows the number of split lanes; given less, its keys get shorter.
// Thread: message thread only.
class KeyboardPanel final : public juce::Component
{
public:
    static constexpr int padding = 12;

    explicit KeyboardPanel(ContentViewModel& model);
    ~KeyboardPanel() override;

    PianoKeyboard& keyboard() { return piano; }
    KeyboardPerformanceControls& performanceControls() { return performance; }
    juce::Slider& keyCountSlider() { return keyCount; }
    juce::ComboBox& pitchClassPicker() { return pitchClass; }
    CobaltNudgeControl& octaveNudge() { return octave; }
    juce::String keyCountText() const;
    juce::String title() const;
    // The height with the keys at their full 85 points, and the least the panel takes (keys at 40).
    int preferredHeight() const;
    int minimumHeight() const;

    // Called when the preferred height changed (a strip was added or removed).
    std::function<void()> onPreferredHeightChanged;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void showRange();
    void followChannels();
    int headerHeight() const;
    int heightAround(int keyboardHeight) const;

    ContentViewModel& model;
    juce::Slider keyCount;
    juce::ComboBox pitchClass;
    CobaltNudgeControl octave;
    PianoKeyboard piano;
    KeyboardPerformanceControls performance;
    juce::Rectangle<int> keysLabel, countLabel, startLabel, rangeDivider;
    std::vector<Subscription> follows;
};

} // namespace tavo
