/*
 * Mirrors four controller values from the application state in four indicators and makes each
 * indicator a MIDI Learn target. A change of one value runs showValues, which sets all four and
 * leaves it to each indicator to skip a repaint when nothing changed. Learn mode takes a separate
 * path: each decoration reads the mode and the pending target from the view model and reports a
 * selection back to it.
 */
#include "panels/KeyboardPerformanceControls.h"

#include "app/ContentViewModel.h"
#include "controls/TavoLookAndFeel.h"
#include "model/AppState.h"
#include "panels/PerformanceIndicatorFill.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr int sidePadding = 2;
constexpr int groupSpacing = 12;
constexpr int sliderSpacing = 8;
constexpr int lineSpacing = 5;

} // namespace

KeyboardPerformanceControls::KeyboardPerformanceControls(ContentViewModel& viewModel, juce::Colour baseColour)
    : model(viewModel), pitch("PITCH", true), modulation("MOD", false),
      sustain("SUSTAIN", TavoLookAndFeel::rgb(250, 210, 60), baseColour),
      expression("EXPRESSION", TavoLookAndFeel::rgb(80, 220, 110), baseColour)
{
    for (auto* indicator : std::initializer_list<juce::Component*> { &pitch, &modulation, &sustain, &expression })
        addAndMakeVisible(*indicator);
    addLearnDecoration(pitch, MidiControlKind::performancePitchBend);
    addLearnDecoration(modulation, MidiControlKind::performanceModulation);
    addLearnDecoration(sustain, MidiControlKind::performanceSustain);
    addLearnDecoration(expression, MidiControlKind::performanceExpression);

    auto& state = model.appState;
    for (auto* value : { &state.pitchBendValue, &state.modulationValue, &state.sustainPedalValue, &state.expressionValue })
        follows.push_back(value->subscribe([this](const auto&) { showValues(); }));
    // Shows the values already in the state without waiting for the first change.
    showValues();
    setSize(600, preferredHeight());
}

KeyboardPerformanceControls::~KeyboardPerformanceControls()
{
    decorations.clear(); // before the indicators they decorate
}

void KeyboardPerformanceControls::addLearnDecoration(juce::Component& indicator, MidiControlKind kind)
{
    // Captured by value below, since this local is gone by the time the callbacks run. It is also
    // what the pending target is compared with, so both must leave the optional second field empty
    // to match.
    const MidiControlTarget target { kind, std::nullopt };
    auto decoration = std::make_unique<MidiLearnableModifier>(
        indicator, MidiLearnableModifier::Bindings {
                       [this] { return model.appState.isMidiLearnMode.get(); },
                       [this, target] { return model.pendingMidiLearnTarget.get() == target; },
                       [this, target] { model.selectMidiLearnTarget(target); } });
    decoration->refreshOnChangesOf(model.appState.isMidiLearnMode);
    decoration->refreshOnChangesOf(model.pendingMidiLearnTarget);
    decorations.emplace_back(kind, std::move(decoration));
}

// Searches the four entries made in the constructor. Another kind is a caller's mistake: it stops
// a debug build at the assertion, and otherwise yields the first entry, the one for pitch.
MidiLearnableModifier& KeyboardPerformanceControls::learnDecoration(MidiControlKind kind)
{
    for (auto& [k, decoration] : decorations)
        if (k == kind)
            return *decoration;
    jassertfalse;
    return *decorations.front().second;
}

void KeyboardPerformanceControls::showValues()
{
    const auto& state = model.appState;
    pitch.setValue(PerformanceIndicatorFill::pitchBendShown(state.pitchBendValue.get()));
    modulation.setValue(state.modulationValue.get());
    const float sustainValue = state.sustainPedalValue.get();
    const float expressionValue = state.expressionValue.get();
    sustain.setValue(sustainValue, PerformanceIndicatorFill::sustainLit(sustainValue));
    expression.setValue(expressionValue, PerformanceIndicatorFill::expressionLit(expressionValue));
}

int KeyboardPerformanceControls::preferredHeight()
{
    // The taller of the two groups decides; the shorter one is centred in resized.
    return std::max(PerformanceSlider::preferredHeight(), 2 * PerformanceLine::preferredHeight() + lineSpacing);
}

void KeyboardPerformanceControls::resized()
{
    auto area = getLocalBounds().reduced(sidePadding, 0);
    auto left = area.removeFromLeft(leftGroupWidth);
    // At the full group width of 170 each slider gets (170 - 8) / 2 = 81. The second takes
    // whatever is left, so an odd width loses no pixel.
    const int sliderWidth = (left.getWidth() - sliderSpacing) / 2;
    const int sliderHeight = PerformanceSlider::preferredHeight();
    pitch.setBounds(left.removeFromLeft(sliderWidth).withSizeKeepingCentre(sliderWidth, sliderHeight));
    left.removeFromLeft(sliderSpacing);
    modulation.setBounds(left.withSizeKeepingCentre(left.getWidth(), sliderHeight));

    area.removeFromLeft(groupSpacing);
    const int lineHeight = PerformanceLine::preferredHeight();
    // The block is exactly two lines and one gap high, so taking one line from the top and one
    // from the bottom leaves lineSpacing between them.
    auto right = area.withSizeKeepingCentre(area.getWidth(), 2 * lineHeight + lineSpacing);
    sustain.setBounds(right.removeFromTop(lineHeight));
    expression.setBounds(right.removeFromBottom(lineHeight));
}

} // namespace tavo
