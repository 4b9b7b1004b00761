/*
 * Stacks the sidebar's sections, and draws the background, title and dividers behind them. Changes
 * to the file, dirty mark or language repaint only the header, while a change in the song list's
 * height comes back through onHeightChanged and resizes the list inside its viewport. resized
 * works out the divider positions that paint later uses.
 */
#include "panels/SetlistSidebar.h"

#include "app/ContentViewModel.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

namespace tavo {

namespace {

constexpr int sectionPadding = 12;
constexpr int headerSpacing = 8;
constexpr float titlePoints = 11.0f;

int titleHeight()
{
    return PanelStyle::lineHeight(PanelStyle::titleFont(titlePoints));
}

} // namespace

SetlistSidebar::SetlistSidebar(ContentViewModel& viewModel)
    : model(viewModel), indicator(viewModel.appState), addRow(viewModel), songs(viewModel), tempo(viewModel),
      notes(viewModel)
{
    auto& state = model.appState;
    addAndMakeVisible(indicator);
    addAndMakeVisible(addRow);
    // The false keeps ownership here: songs is a member, so the viewport must not delete it.
    songScroller.setViewedComponent(&songs, false);
    songScroller.setScrollBarsShown(true, false);
    songScroller.setScrollBarThickness(8);
    addAndMakeVisible(songScroller);
    addAndMakeVisible(tempo);
    addAndMakeVisible(notes);
    songs.onHeightChanged = [this] { layOutSongList(); };

    follows.push_back(state.isDirty.subscribe([this](const auto&) { repaint(headerArea()); }));
    follows.push_back(state.currentFilePath.subscribe([this](const auto&) { repaint(headerArea()); }));
    follows.push_back(state.language.subscribe([this](const auto&) { repaint(headerArea()); }));
    // The size is set last, because it triggers resized, which places the children added above.
    setSize(width, 700);
}

SetlistSidebar::~SetlistSidebar() = default;

juce::String SetlistSidebar::title(Language language, const std::optional<std::filesystem::path>& file, bool dirty)
{
    const auto name = file ? juce::String::fromUTF8(file->filename().string().c_str())
                           : juce::String(ContentViewModel::untitledSetlistFileName);
    return PanelStyle::text(TextKey::setlist, language) + " (" + name + (dirty ? " *" : "") + ")";
}

juce::String SetlistSidebar::title() const
{
    const auto& state = model.appState;
    return title(state.language.get(), state.currentFilePath.get(), state.isDirty.get());
}

int SetlistSidebar::headerHeight() const
{
    // This sum must match the steps resized takes through the header: a gap or child added in one
    // place only would cut off the add-song row or leave a hole.
    return sectionPadding + titleHeight() + headerSpacing + indicator.preferredHeight() + headerSpacing
           + addRow.preferredHeight() + sectionPadding;
}

juce::Rectangle<int> SetlistSidebar::headerArea() const
{
    return getLocalBounds().removeFromTop(headerHeight());
}

void SetlistSidebar::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    // This runs for a cancelled drag too, where no row gets a drop that would clear the ids.
    model.endSongDrag();
}

void SetlistSidebar::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(20));
    const auto titleArea = headerArea().reduced(sectionPadding).removeFromTop(titleHeight());
    PanelStyle::drawTitle(g, title(), titleArea.toFloat(), titlePoints);
    PanelStyle::drawDivider(g, firstDivider);
    PanelStyle::drawDivider(g, secondDivider);
}

void SetlistSidebar::resized()
{
    // The header is cut from the top, then the notes, a divider, the tempo section and another
    // divider from the bottom. The order of these cuts sets the order on screen, and the scroller
    // takes whatever height is left.
    auto area = getLocalBounds();
    auto header = area.removeFromTop(headerHeight()).reduced(sectionPadding);
    header.removeFromTop(titleHeight() + headerSpacing);
    indicator.setBounds(header.removeFromTop(indicator.preferredHeight()));
    header.removeFromTop(headerSpacing);
    addRow.setBounds(header.removeFromTop(addRow.preferredHeight()));

    notes.setBounds(area.removeFromBottom(PerformanceNotesSection::height).reduced(sectionPadding));
    secondDivider = area.removeFromBottom(1);
    tempo.setBounds(area.removeFromBottom(tempo.preferredHeight() + 2 * sectionPadding).reduced(sectionPadding));
    firstDivider = area.removeFromBottom(1);
    songScroller.setBounds(area);
    layOutSongList();
}

void SetlistSidebar::layOutSongList()
{
    // The width is the viewport's inner width, which leaves out a visible scroll bar. The height
    // is the list's own, so a list taller than the viewport scrolls.
    songs.setSize(songScroller.getMaximumVisibleWidth(), songs.preferredHeight());
}

} // namespace tavo
