#pragma once

#include "controls/MidiLearnableModifier.h"
#include "model/MidiControlTarget.h"
#include "model/Observable.h"
#include "panels/PerformanceLine.h"
#include "panels/PerformanceSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class ContentViewModel;

// The four performance indicators under the on-screen keyboard: PITCH and MOD as tracks on the left (170 points),
// SUSTAIN above EXPRESSION as bars on the right. They show the last controller values the application state
// holds and never change them. In MIDI Learn mode each is a learn target: a click makes its performance control
// the pending target; outside learn mode clicks do nothing.
// Thread: message thread only.
class KeyboardPerformanceControls final : public juce::Component
{
public:
    static constexpr int leftGroupWidth = 170;

    KeyboardPerformanceControls(ContentViewModel& model, juce::Colour keyboardBaseColour);
    ~KeyboardPerformanceControls() override;

    PerformanceSlider& pitchIndicator() { return pitch; }
    PerformanceSlider& modulationIndicator() { return modulation; }
    PerformanceLine& sustainIndicator() { return sustain; }
    PerformanceLine& expressionIndicator() { return expression; }
    MidiLearnableModifier& learnDecoration(MidiControlKind kind);
    static int preferredHeight();

    void resized() override;

private:
    void showValues();
    void addLearnDecoration(juce::Component& indicator, MidiControlKind kind);

    ContentViewModel& model;
    PerformanceSlider pitch;
    PerformanceSlider modulation;
    PerformanceLine sustain;
    PerformanceLine expression;
    std::vector<std::pair<MidiControlKind, std::unique_ptr<MidiLearnableModifier>>> decorations;
    std::vector<Subscription> follows;
};

} // namespace tavo
