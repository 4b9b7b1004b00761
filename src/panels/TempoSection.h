#pragma once

#include "controls/MidiLearnableModifier.h"
#include "controls/TavoIconButton.h"
#include "controls/TavoTextEditor.h"
#include "model/MidiControlTarget.h"
#include "model/Observable.h"
#include "panels/PanelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class ContentViewModel;

// The sidebar's tempo section: the title, the tempo field with "BPM" and the stepper (20 to 300, one beat per
// minute a step), and TAP. The field takes typed text strictly (BpmFieldEntry) when Return is pressed or the
// field loses the focus, only when it was edited; a rejected entry shows the tempo again. Return and Escape (which
// shows the tempo again) end the editing: the field gives the keyboard away, so in live mode the live keys have it
// again. TAP counts on the press (the moment a player taps the beat). In MIDI Learn mode TAP is a learn target
// instead: a click makes it the pending target and never changes the tempo. Everything here stays available in
// live mode.
// Thread: message thread only.
class TempoSection final : public juce::Component, private juce::KeyListener
{
public:
    static inline const MidiControlTarget tapTempoTarget { MidiControlKind::tapTempo, std::nullopt };

    explicit TempoSection(ContentViewModel& model);
    ~TempoSection() override;

    juce::TextEditor& bpmField() { return field; }
    juce::Button& tapButton() { return tap; }
    juce::Button& stepUpButton() { return stepUp; }
    juce::Button& stepDownButton() { return stepDown; }
    MidiLearnableModifier& tapLearnDecoration() { return *tapLearn; }
    juce::String title() const;
    int preferredHeight() const;

    // The stepper's setter: the tempo shown plus or minus one, kept within 20…300.
    void step(int delta);
    // Takes what the field holds (Return, or the field losing the focus).
    void commitField();

    void paint(juce::Graphics&) override;
    void resized() override;
    void focusOfChildComponentChanged(FocusChangeType) override;

private:
    void showTempo();
    void refreshStepper();
    void tapAction();
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override;

    ContentViewModel& model;
    TavoTextEditor field;
    TavoIconButton stepUp;
    TavoIconButton stepDown;
    PanelButton tap;
    std::unique_ptr<MidiLearnableModifier> tapLearn;
    bool fieldEdited = false;
    juce::String shownText;
    std::vector<Subscription> follows;
};

} // namespace tavo
