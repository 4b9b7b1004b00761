/*
 * Keeps a text editor and the song notes in the state in step, in both directions. Typing goes
 * through onTextChange to the view model, and a change of the stored notes comes back through
 * showNotes. Live mode is followed separately by refreshEditable, which locks the editor and dims
 * its text.
 */
#include "panels/PerformanceNotesSection.h"

#include "app/ContentViewModel.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

namespace tavo {

namespace {

constexpr int titleSpacing = 6;
constexpr float titlePoints = 11.0f;

} // namespace

PerformanceNotesSection::PerformanceNotesSection(ContentViewModel& viewModel) : model(viewModel)
{
    auto& state = model.appState;
    notes.setMultiLine(true, true);
    notes.setReturnKeyStartsNewLine(true);
    notes.setTabKeyUsedAsCharacter(false);
    notes.setScrollbarsShown(true);
    notes.setFont(TavoLookAndFeel::monoFont(18.0f));
    notes.setIndents(6, 4);
    notes.setColour(juce::TextEditor::backgroundColourId, TavoLookAndFeel::grey(25));
    // Both editor outlines are hidden because paintOverChildren draws the border itself, the same
    // with and without focus.
    notes.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    notes.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    notes.onTextChange = [this] {
        // Keeps a read-only editor from writing to the song.
        if (! notes.isReadOnly())
            model.setSongNotes(notes.getText().toStdString());
    };
    addAndMakeVisible(notes);

    follows.push_back(state.songNotes.subscribe([this](const auto&) { showNotes(); }));
    follows.push_back(state.isLiveModeEnabled.subscribe([this](const auto&) { refreshEditable(); }));
    follows.push_back(state.language.subscribe([this](const auto&) { repaint(); }));
    showNotes();
    refreshEditable();
}

juce::String PerformanceNotesSection::title() const
{
    return PanelStyle::text(TextKey::notesTitle, model.appState.language.get());
}

// Also runs after the user's own typing, once the stored text changes; the comparison then finds
// equal text and leaves the editor alone.
void PerformanceNotesSection::showNotes()
{
    const auto& text = model.appState.songNotes.get();
    const auto shown = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    if (notes.getText() != shown)
        notes.setText(shown, juce::dontSendNotification); // only a change from elsewhere moves the caret
}

void PerformanceNotesSection::refreshEditable()
{
    const bool live = model.appState.isLiveModeEnabled.get();
    notes.setReadOnly(live);
    notes.setCaretVisible(! live);
    notes.setColour(juce::TextEditor::textColourId, live ? TavoLookAndFeel::grey(170) : juce::Colours::white);
    // Setting the colour id alone does not recolour text already in the editor, so the new colour
    // is applied to it as well.
    notes.applyColourToAllText(notes.findColour(juce::TextEditor::textColourId));
}

void PerformanceNotesSection::paint(juce::Graphics& g)
{
    const auto titleHeight = PanelStyle::lineHeight(PanelStyle::titleFont(titlePoints));
    PanelStyle::drawTitle(g, title(), getLocalBounds().removeFromTop(titleHeight).toFloat(), titlePoints);
}

// Drawn after the children, since the editor's own background would cover a border painted in
// paint.
void PerformanceNotesSection::paintOverChildren(juce::Graphics& g)
{
    g.setColour(TavoLookAndFeel::grey(45));
    g.drawRect(notes.getBounds(), 1);
}

void PerformanceNotesSection::resized()
{
    auto area = getLocalBounds();
    // Takes the same title height as paint, so the editor starts below the title.
    area.removeFromTop(PanelStyle::lineHeight(PanelStyle::titleFont(titlePoints)) + titleSpacing);
    notes.setBounds(area);
}

} // namespace tavo
