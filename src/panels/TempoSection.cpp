#include "panels/TempoSection.h"

#include "app/ContentViewModel.h"
#include "app/TapTempo.h"
#include "model/AppState.h"
#include "panels/BpmFieldEntry.h"
#include "panels/PanelStyle.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr int titleSpacing = 6;
constexpr int fieldTextWidth = 42;
constexpr int fieldHorizontalPadding = 5;
constexpr int fieldVerticalPadding = 3;
constexpr int labelSpacing = 4;
constexpr int stepperSpacing = 2;
constexpr int tapSpacing = 8;
constexpr int arrowWidth = 13;
constexpr int arrowHeight = 10;

juce::Font fieldFont()
{
    return TavoLookAndFeel::font(12.0f, TavoLookAndFeel::Weight::bold);
}

juce::Font bpmLabelFont()
{
    return TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::bold);
}

TavoIconButton::Style arrowStyle()
{
    return { 7.0f, TavoLookAndFeel::Weight::bold, juce::Colours::white, TavoLookAndFeel::grey(45), 2.0f };
}

PanelButton::Style tapStyle()
{
    PanelButton::Style style;
    style.points = 10.0f;
    style.background = TavoLookAndFeel::secondary().withAlpha(0.4f);
    style.cornerRadius = 2.0f;
    style.horizontalPadding = 8;
    style.verticalPadding = 4;
    return style;
}

int fieldHeight()
{
    return PanelStyle::lineHeight(fieldFont()) + 2 * fieldVerticalPadding;
}

int controlsHeight()
{
    return std::max(fieldHeight(), 2 * arrowHeight + 1);
}

} // namespace

TempoSection::TempoSection(ContentViewModel& viewModel)
    : model(viewModel), stepUp("tempo up", TavoIcons::Icon::chevronUp, arrowStyle()),
      stepDown("tempo down", TavoIcons::Icon::chevronDown, arrowStyle()), tap("TAP", tapStyle())
{
    auto& state = model.appState;
    field.setMultiLine(false);
    field.setReturnKeyStartsNewLine(false);
    field.setFont(fieldFont());
    field.setJustification(juce::Justification::centredRight);
    field.setIndents(fieldHorizontalPadding, fieldVerticalPadding);
    field.setColour(juce::TextEditor::backgroundColourId, TavoLookAndFeel::grey(26));
    field.setColour(juce::TextEditor::outlineColourId, TavoLookAndFeel::grey(62));
    field.setColour(juce::TextEditor::focusedOutlineColourId, TavoLookAndFeel::grey(62));
    field.setSelectAllWhenFocused(true);
    field.onFocusLost = [this] { commitField(); }; // also when the focus stays in this section
    field.addKeyListener(this); // every key before the field: it posts its own notices for later
    // The field's own notices, for a Return or Escape that reached it without passing the key listener (one
    // that did finds the work done).
    field.onReturnKey = [this] { commitField(); };
    field.onEscapeKey = [this] { showTempo(); };
    addAndMakeVisible(field);

    stepUp.onClick = [this] { step(1); };
    stepDown.onClick = [this] { step(-1); };
    addAndMakeVisible(stepUp);
    addAndMakeVisible(stepDown);

    tap.setTriggeredOnMouseDown(true);
    tap.onClick = [this] { tapAction(); };
    addAndMakeVisible(tap);
    tapLearn = std::make_unique<MidiLearnableModifier>(
        tap, MidiLearnableModifier::Bindings {
                 [this] { return model.appState.isMidiLearnMode.get(); },
                 [this] { return model.pendingMidiLearnTarget.get() == tapTempoTarget; },
                 [this] { model.selectMidiLearnTarget(tapTempoTarget); } });
    tapLearn->refreshOnChangesOf(state.isMidiLearnMode);
    tapLearn->refreshOnChangesOf(model.pendingMidiLearnTarget);

    follows.push_back(state.tempoBpm.subscribe([this](const auto&) {
        if (! field.hasKeyboardFocus(true))
            showTempo();
        refreshStepper();
    }));
    follows.push_back(state.language.subscribe([this](const auto&) { repaint(); }));
    showTempo();
    refreshStepper();
}

TempoSection::~TempoSection()
{
    field.removeKeyListener(this);
    // Taken out while the section is whole: a field that goes with the focus tells its parent, after the members
    // the parent would read are gone. A field out of the section commits nothing.
    removeChildComponent(&field);
}

void TempoSection::focusOfChildComponentChanged(FocusChangeType)
{
    // At once when the focus leaves the section (a click elsewhere): the field's own notice comes a turn later,
    // after keys that may already have switched the song.
    if (field.getParentComponent() == this && ! field.hasKeyboardFocus(true))
        commitField();
}

bool TempoSection::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Handled here, at once: JUCE's text editor tells of a change, Return and Escape on a later turn of the
    // message loop, when keys typed meanwhile would have gone into the field, or the tempo shown again.
    if (key.isKeyCode(juce::KeyPress::returnKey))
        commitField();
    else if (key.isKeyCode(juce::KeyPress::escapeKey))
        showTempo();
    else
    {
        if (key.getTextCharacter() >= ' ' || key.isKeyCode(juce::KeyPress::backspaceKey)
            || key.isKeyCode(juce::KeyPress::deleteKey))
            fieldEdited = true; // typed into the field, which takes the key
        return false;
    }
    field.giveAwayKeyboardFocus();
    return true;
}

juce::String TempoSection::title() const
{
    return PanelStyle::text(TextKey::tempoTitle, model.appState.language.get());
}

int TempoSection::preferredHeight() const
{
    return PanelStyle::lineHeight(PanelStyle::titleFont(11.0f)) + titleSpacing + controlsHeight();
}

void TempoSection::showTempo()
{
    shownText = juce::String(model.appState.tempoBpm.get());
    field.setText(shownText, juce::dontSendNotification);
    fieldEdited = false;
}

void TempoSection::refreshStepper()
{
    const auto tempo = model.appState.tempoBpm.get();
    stepUp.setEnabled(tempo < BpmFieldEntry::highest);
    stepDown.setEnabled(tempo > BpmFieldEntry::lowest);
}

void TempoSection::step(int delta)
{
    const auto next = static_cast<std::int64_t>(model.appState.tempoBpm.get()) + delta;
    if (next < BpmFieldEntry::lowest || next > BpmFieldEntry::highest)
        return; // the stepper stops at its ends
    model.setTempo(static_cast<std::uint32_t>(next));
}

void TempoSection::commitField()
{
    // A text that differs from the one shown was edited too (pasted with the mouse, say).
    if (fieldEdited || field.getText() != shownText)
        if (const auto bpm = BpmFieldEntry::parse(field.getText().toStdString()))
            model.setTempo(*bpm);
    showTempo(); // the limited value, or the tempo again after a rejected entry
}

void TempoSection::tapAction()
{
    // The learn cover takes clicks in learn mode; a press that still reaches the button chooses it too.
    if (model.appState.isMidiLearnMode.get())
        model.selectMidiLearnTarget(tapTempoTarget);
    else
        model.tapTempo();
}

void TempoSection::paint(juce::Graphics& g)
{
    const auto titleHeight = PanelStyle::lineHeight(PanelStyle::titleFont(11.0f));
    PanelStyle::drawTitle(g, title(), getLocalBounds().removeFromTop(titleHeight).toFloat(), 11.0f);

    g.setFont(bpmLabelFont());
    g.setColour(juce::Colours::white);
    const auto label = juce::Rectangle<int>(field.getRight() + labelSpacing, field.getY(),
                                            PanelStyle::textWidth(bpmLabelFont(), "BPM"), field.getHeight());
    g.drawText("BPM", label, juce::Justification::centredLeft, false);
}

void TempoSection::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop(PanelStyle::lineHeight(PanelStyle::titleFont(11.0f)) + titleSpacing);
    auto row = area.removeFromTop(controlsHeight());
    field.setBounds(row.removeFromLeft(fieldTextWidth + 2 * fieldHorizontalPadding)
                        .withSizeKeepingCentre(fieldTextWidth + 2 * fieldHorizontalPadding, fieldHeight()));
    row.removeFromLeft(labelSpacing + PanelStyle::textWidth(bpmLabelFont(), "BPM") + stepperSpacing);
    auto arrows = row.removeFromLeft(arrowWidth).withSizeKeepingCentre(arrowWidth, 2 * arrowHeight + 1);
    stepUp.setBounds(arrows.removeFromTop(arrowHeight));
    stepDown.setBounds(arrows.removeFromBottom(arrowHeight));
    row.removeFromLeft(tapSpacing);
    const auto tapSize = tap.preferredSize();
    tap.setBounds(row.removeFromLeft(tapSize.getWidth()).withSizeKeepingCentre(tapSize.getWidth(), tapSize.getHeight()));
}

} // namespace tavo
