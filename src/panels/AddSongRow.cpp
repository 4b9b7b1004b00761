/*
 * Ties a text field and a plus button to the app state. Typing writes the new song name into the
 * state, and changes to the name, the language or live mode come back through refresh(), which
 * brings both controls into line. The button calls addSong() without arguments, so the name
 * travels through the state.
 */
#include "panels/AddSongRow.h"

#include "app/ContentViewModel.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr int spacing = 4;
constexpr int fieldPadding = 4;

juce::Font fieldFont()
{
    return TavoLookAndFeel::font(11.0f);
}

PanelButton::Style plusStyle()
{
    PanelButton::Style style;
    style.points = 13.0f;
    style.cornerRadius = 2.0f;
    return style;
}

} // namespace

AddSongRow::AddSongRow(ContentViewModel& viewModel) : model(viewModel), add("+", plusStyle())
{
    auto& state = model.appState;
    field.setMultiLine(false);
    field.setReturnKeyStartsNewLine(false);
    // A JUCE editor applies its font to text inserted later, so this comes before the first
    // refresh().
    field.setFont(fieldFont());
    field.setIndents(fieldPadding, fieldPadding);
    field.setColour(juce::TextEditor::backgroundColourId, TavoLookAndFeel::grey(45));
    field.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.onTextChange = [this] { model.appState.newSongName = field.getText().toStdString(); };
    field.onReturnKey = [] {}; // only the button adds
    add.setFixedSize(24, 20);
    add.onClick = [this] { model.addSong(); };
    addAndMakeVisible(field);
    addAndMakeVisible(add);

    follows.push_back(state.newSongName.subscribe([this](const auto&) { refresh(); }));
    follows.push_back(state.language.subscribe([this](const auto&) { refresh(); }));
    follows.push_back(state.isLiveModeEnabled.subscribe([this](const auto&) { refresh(); }));
    refresh();
}

int AddSongRow::preferredHeight() const
{
    // The 20 matches the button's fixed height, so a small font cannot make the row too low for
    // it.
    return std::max(PanelStyle::lineHeight(fieldFont()) + 2 * fieldPadding, 20);
}

void AddSongRow::refresh()
{
    const auto& state = model.appState;
    const auto name = juce::String::fromUTF8(state.newSongName.get().c_str());
    // Typing also ends up here through the subscription. The text is then equal already, and
    // skipping setText leaves the caret alone. When it does differ, no notification is sent, so
    // the change is not written back to the state.
    if (field.getText() != name)
        field.setText(name, juce::dontSendNotification);
    field.setTextToShowWhenEmpty(PanelStyle::text(TextKey::addSong, state.language.get()), PanelStyle::standardGrey());
    const bool editable = ! state.isLiveModeEnabled.get();
    field.setEnabled(editable);
    add.setEnabled(editable);
    field.repaint();
}

void AddSongRow::resized()
{
    auto area = getLocalBounds();
    const auto button = area.removeFromRight(add.getWidth());
    // The button is placed first and the field gets the rest: a row 200 wide with a button 24 wide
    // leaves 172 after the gap.
    add.setBounds(button.withSizeKeepingCentre(add.getWidth(), add.getHeight()));
    area.removeFromRight(spacing);
    field.setBounds(area.withSizeKeepingCentre(area.getWidth(), PanelStyle::lineHeight(fieldFont()) + 2 * fieldPadding));
}

} // namespace tavo
