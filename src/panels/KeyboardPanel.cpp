/*
 * Builds the keyboard card, wires its controls to the view model and lays everything out by hand.
 * A user's edit goes from a control's callback to the view model, and the panel follows the
 * observed state: showRange for the key range, followChannels for the strips. Values written back
 * into the slider and the picker are sent without notification, so an update from the state does
 * not return as a new edit. resized works out the label rectangles that paint later draws into, so
 * a change that alters a text's width has to run resized as well as repaint.
 */
#include "panels/KeyboardPanel.h"

#include "app/ContentViewModel.h"
#include "app/KeyboardRangeArithmetic.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr int sectionSpacing = 12;
constexpr int rangeSpacing = 12;
constexpr int controlSpacing = 4;
constexpr int sliderWidth = 80;
constexpr int pickerWidth = 60;
constexpr int pickerHeight = 22;
constexpr float titlePoints = 12.0f;

// The index is the pitch class handed to the view model, so the order must stay chromatic from C,
// with twelve entries for the loop that fills the picker.
const char* const pitchClassNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Shared by resized, which measures the labels, and paint, which draws them; a different font in
// either place would cut the text or leave gaps.
juce::Font labelFont()
{
    return TavoLookAndFeel::font(10.0f);
}

juce::Font countFont()
{
    return TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::bold);
}

} // namespace

KeyboardPanel::KeyboardPanel(ContentViewModel& viewModel)
    : model(viewModel), octave("Oct", "0", [this] { model.startNoteOctaveDown(); }, [this] { model.startNoteOctaveUp(); }),
      piano(Binding<std::uint8_t>::to(viewModel.appState.keyboardStartNote),
            Binding<std::uint8_t>::to(viewModel.appState.keyboardKeyCount),
            Binding<std::set<std::uint8_t>>::to(viewModel.appState.pressedNotes),
            Binding<std::optional<Uuid>>::to(viewModel.selectedChannelId),
            { TavoLookAndFeel::secondary(), TavoLookAndFeel::accent(), TavoLookAndFeel::grey(20) }),
      performance(viewModel, TavoLookAndFeel::grey(18))
{
    auto& state = model.appState;
    keyCount.setSliderStyle(juce::Slider::LinearHorizontal);
    keyCount.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The step of 1.0 keeps the slider on whole numbers, so the callback passes on whole key
    // counts.
    keyCount.setRange(KeyboardRangeArithmetic::lowestKeyCount, KeyboardRangeArithmetic::highestKeyCount, 1.0);
    keyCount.setColour(juce::Slider::trackColourId, TavoLookAndFeel::secondary());
    keyCount.setColour(juce::Slider::backgroundColourId, TavoLookAndFeel::grey(60));
    keyCount.setColour(juce::Slider::thumbColourId, TavoLookAndFeel::grey(225));
    keyCount.onValueChange = [this] { model.setKeyboardKeyCount(keyCount.getValue()); };
    addAndMakeVisible(keyCount);

    // A ComboBox uses id 0 for no selection, so item ids are the pitch class plus one: C is 1 and
    // B is 12. The callback ignores 0 and subtracts the one again.
    for (int i = 0; i < 12; ++i)
        pitchClass.addItem(pitchClassNames[i], i + 1);
    pitchClass.onChange = [this] {
        if (const int id = pitchClass.getSelectedId(); id > 0)
            model.setStartNotePitchClass(id - 1);
    };
    addAndMakeVisible(pitchClass);
    addAndMakeVisible(octave);

    // The piano reports gestures only through these callbacks, which pass them to the view model;
    // no state is changed here directly.
    piano.onSelectedChannelChanged = [this](const Uuid& id) { model.selectChannelFromKeyboard(id); };
    piano.onSplitMinChanged = [this](const Uuid& id, std::uint8_t note) { model.setChannelLowNoteFromKeyboard(id, note); };
    piano.onSplitMaxChanged = [this](const Uuid& id, std::uint8_t note) { model.setChannelHighNoteFromKeyboard(id, note); };
    piano.onNotePressed = [this](std::uint8_t note) { model.keyboardNoteOn(note); };
    piano.onNoteReleased = [this](std::uint8_t note) { model.keyboardNoteOff(note); };
    addAndMakeVisible(piano);
    addAndMakeVisible(performance);

    // The subscriptions are held in the last declared member, which is destroyed before the
    // controls that these callbacks touch.
    follows.push_back(state.keyboardStartNote.subscribe([this](const auto&) { showRange(); }));
    follows.push_back(state.keyboardKeyCount.subscribe([this](const auto&) { showRange(); }));
    // The labels are measured in the current language, so a switch needs a new layout before the
    // repaint.
    follows.push_back(state.language.subscribe([this](const auto&) { resized(); repaint(); }));
    follows.push_back(model.channelsViewVersion.subscribe([this](const auto&) { followChannels(); }));
    follows.push_back(model.channelsOrderVersion.subscribe([this](const auto&) { followChannels(); }));
    // The channels go in before the size is set, because preferredHeight asks the piano for its
    // height.
    piano.setChannels(model.audioEngine.channels());
    showRange();
    setSize(1000, preferredHeight());
}

KeyboardPanel::~KeyboardPanel() = default;

juce::String KeyboardPanel::title() const
{
    return PanelStyle::text(TextKey::keyboard, model.appState.language.get());
}

juce::String KeyboardPanel::keyCountText() const
{
    return juce::String(static_cast<unsigned>(model.appState.keyboardKeyCount.get()));
}

// Copies the range from the state into the three controls, splitting the start note into pitch
// class and octave. resized is called directly because JUCE calls it only when the size changes,
// while the octave control's preferred width has to be read again here.
void KeyboardPanel::showRange()
{
    const int start = model.appState.keyboardStartNote.get();
    keyCount.setValue(model.appState.keyboardKeyCount.get(), juce::dontSendNotification);
    pitchClass.setSelectedId(KeyboardRangeArithmetic::pitchClass(start) + 1, juce::dontSendNotification);
    octave.setValueText(juce::String(KeyboardRangeArithmetic::shownOctave(start)));
    resized();
    repaint();
}

// Compares the piano's preferred height before and after it takes the channels, so the owner is
// told only of a real change. The callback runs first and may give the panel new bounds; the
// resized after it shares out the space again even when the bounds stayed the same.
void KeyboardPanel::followChannels()
{
    const int before = piano.preferredHeight();
    piano.setChannels(model.audioEngine.channels());
    if (piano.preferredHeight() != before)
    {
        if (onPreferredHeightChanged)
            onPreferredHeightChanged();
        resized();
    }
}

int KeyboardPanel::headerHeight() const
{
    return std::max({ PanelStyle::lineHeight(PanelStyle::titleFont(titlePoints)), pickerHeight,
                      CobaltNudgeControl::height });
}

// Must add up the same parts that resized takes away. The fixed gaps come to 48: 12 of padding at
// each end and 12 on either side of the keyboard. At preferredHeight, resized is then left with
// exactly the piano's preferred height.
int KeyboardPanel::heightAround(int keyboardHeight) const
{
    return padding + headerHeight() + sectionSpacing + keyboardHeight + sectionSpacing
           + KeyboardPerformanceControls::preferredHeight() + padding;
}

int KeyboardPanel::preferredHeight() const
{
    return heightAround(piano.preferredHeight());
}

int KeyboardPanel::minimumHeight() const
{
    return heightAround(piano.minimumHeight());
}

void KeyboardPanel::paint(juce::Graphics& g)
{
    g.setColour(TavoLookAndFeel::grey(25));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);
    // The same strip that resized takes for the range controls, so the title shares their line.
    const auto header = getLocalBounds().reduced(padding).removeFromTop(headerHeight());
    PanelStyle::drawTitle(g, title(), header.toFloat(), titlePoints);

    const auto language = model.appState.language.get();
    g.setFont(labelFont());
    g.setColour(PanelStyle::standardGrey());
    g.drawText(PanelStyle::text(TextKey::keyCount, language), keysLabel, juce::Justification::centredLeft, false);
    g.drawText(PanelStyle::text(TextKey::startNote, language), startLabel, juce::Justification::centredLeft, false);
    g.setFont(countFont());
    g.setColour(juce::Colours::white);
    g.drawText(keyCountText(), countLabel, juce::Justification::centredLeft, false);
    PanelStyle::drawDivider(g, rangeDivider);
}

void KeyboardPanel::resized()
{
    auto area = getLocalBounds().reduced(padding);
    auto header = area.removeFromTop(headerHeight());
    area.removeFromTop(sectionSpacing);

    // The range controls sit at the header's right, laid out right to left.
    const auto language = model.appState.language.get();
    octave.setSize(octave.preferredWidth(), CobaltNudgeControl::height);
    octave.setBounds(header.removeFromRight(octave.getWidth()).withSizeKeepingCentre(octave.getWidth(), octave.getHeight()));
    header.removeFromRight(controlSpacing);
    pitchClass.setBounds(header.removeFromRight(pickerWidth).withSizeKeepingCentre(pickerWidth, pickerHeight));
    header.removeFromRight(controlSpacing);
    startLabel = header.removeFromRight(PanelStyle::textWidth(labelFont(), PanelStyle::text(TextKey::startNote, language)));
    header.removeFromRight(rangeSpacing);
    // With rangeSpacing on both sides, the divider sits in a gap of 25: 12 + 1 + 12.
    rangeDivider = header.removeFromRight(1).withSizeKeepingCentre(1, 12);
    header.removeFromRight(rangeSpacing);
    // A fixed sample text sets the width, so the slider and its label stay in place while the
    // count changes.
    countLabel = header.removeFromRight(PanelStyle::textWidth(countFont(), "888"));
    header.removeFromRight(controlSpacing);
    keyCount.setBounds(header.removeFromRight(sliderWidth).withSizeKeepingCentre(sliderWidth, 20));
    header.removeFromRight(controlSpacing);
    keysLabel = header.removeFromRight(PanelStyle::textWidth(labelFont(), PanelStyle::text(TextKey::keyCount, language)));

    // Given less than it prefers, the panel shortens the keys; the lanes and the indicators keep their height.
    const int keyboardHeight = std::clamp(area.getHeight() - sectionSpacing - KeyboardPerformanceControls::preferredHeight(),
                                          piano.minimumHeight(), piano.preferredHeight());
    // std::clamp needs the piano's minimum height not to exceed its preferred one. In a panel
    // shorter than minimumHeight the keyboard is still given its minimum first, and since
    // removeFromTop takes no more than is left, the indicators get the remainder, down to nothing.
    piano.setBounds(area.removeFromTop(keyboardHeight));
    area.removeFromTop(sectionSpacing);
    performance.setBounds(area.removeFromTop(KeyboardPerformanceControls::preferredHeight()));
}

} // namespace tavo
