/*
 * Draws the setlist title and song rows straight from the application state, keeping no copy of
 * its own. Changes to the observed properties trigger a repaint, and a click goes through songAt
 * to the model's selectSong. paint and songAt must use the same titleHeight and rowHeight, or
 * clicks would land on a different row from the one drawn.
 */
#include "app/StandInSongList.h"

#include "app/ContentViewModel.h"
#include "controls/TavoLookAndFeel.h"
#include "model/AppState.h"

namespace tavo {

StandInSongList::StandInSongList(ContentViewModel& viewModel) : model(viewModel)
{
    auto& state = model.appState;
    const auto follow = [this](auto& property) {
        // The stored Subscription keeps the observer alive; the callback ignores the new value
        // because paint reads the state afresh.
        subscriptions.push_back(property.subscribe([this](const auto&) { repaint(); }));
    };
    follow(state.songs);
    follow(state.selectedSongIndex);
    follow(state.currentFilePath);
    follow(state.isDirty);
}

std::optional<int> StandInSongList::songAt(juce::Point<int> position) const
{
    // Needed before the division, which truncates towards zero: y = 20 would give -20 / 30 = 0 and
    // pick the first song.
    if (position.y < titleHeight)
        return std::nullopt;
    // y = 100 gives 60 / 30 = 2, the third song. The x position plays no part.
    const int index = (position.y - titleHeight) / rowHeight;
    if (index >= static_cast<int>(model.appState.songs.get().size()))
        return std::nullopt;
    return index;
}

void StandInSongList::paint(juce::Graphics& g)
{
    using Weight = TavoLookAndFeel::Weight;
    const auto& state = model.appState;
    g.fillAll(TavoLookAndFeel::grey(20));

    const auto& file = state.currentFilePath.get();
    auto name = file ? juce::String::fromUTF8(file->filename().string().c_str()) : juce::String("Untitled");
    if (state.isDirty.get())
        name << "  " << juce::String::charToString(0x2022); // a dot: unsaved changes
    g.setColour(TavoLookAndFeel::grey(200));
    g.setFont(TavoLookAndFeel::font(12.0f, Weight::bold));
    g.drawText(name, getLocalBounds().removeFromTop(titleHeight).reduced(12, 0),
               juce::Justification::centredLeft, true);

    const auto& songs = state.songs.get();
    const auto selected = state.selectedSongIndex.get();
    auto rows = getLocalBounds().withTrimmedTop(titleHeight);
    // Stops at the bottom edge, as there is no scrolling; a last row with too little room is drawn
    // at the height left.
    for (int i = 0; i < static_cast<int>(songs.size()) && ! rows.isEmpty(); ++i)
    {
        const auto row = rows.removeFromTop(rowHeight);
        const bool isSelected = selected == i;
        if (isSelected)
        {
            g.setColour(TavoLookAndFeel::accent().withAlpha(0.8f));
            g.fillRoundedRectangle(row.reduced(6, 2).toFloat(), 4.0f);
        }
        g.setColour(isSelected ? juce::Colours::white : TavoLookAndFeel::grey(210));
        g.setFont(TavoLookAndFeel::font(12.0f, isSelected ? Weight::bold : Weight::regular));
        const auto& song = songs[static_cast<std::size_t>(i)];
        g.drawText(juce::String::fromUTF8(song.name.data(), static_cast<int>(song.name.size())), row.reduced(14, 0),
                   juce::Justification::centredLeft, true);
    }
}

void StandInSongList::mouseUp(const juce::MouseEvent& event)
{
    // Letting go after a drag must not switch songs.
    if (event.mouseWasDraggedSinceMouseDown())
        return;
    if (const auto index = songAt(event.getPosition()))
        model.selectSong(*index);
}

} // namespace tavo
