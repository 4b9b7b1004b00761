/*
 * Keeps one SongRow per song id and stacks the rows in setlist order. A change to the songs goes
 * through syncRows, which matches rows to songs; a change of selection, live mode, rename or drag
 * only refreshes the existing rows. Both paths end in layOut when heights may have changed, and
 * layOut tells the owner. The order vector and the row map must hold the same ids, since lookups
 * by order use at(), which throws on a missing id.
 */
#include "panels/SongList.h"

#include "app/ContentViewModel.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

namespace tavo {

namespace {

constexpr int rowSpacing = 1;
constexpr int sidePadding = 6;
constexpr int emptyTextPadding = 8;

juce::Font emptyFont()
{
    return TavoLookAndFeel::font(10.0f);
}

} // namespace

SongList::SongList(ContentViewModel& viewModel) : model(viewModel)
{
    auto& state = model.appState;
    follows.push_back(state.songs.subscribe([this](const auto&) { syncRows(); }));
    follows.push_back(state.language.subscribe([this](const auto&) { repaint(); }));
    follows.push_back(state.selectedSongIndex.subscribe([this](const auto&) { refreshRows(); }));
    follows.push_back(state.isLiveModeEnabled.subscribe([this](const auto&) { refreshRows(); }));
    for (auto* field : { &model.editingSongId, &model.draggedSongId, &model.dropTargetSongId })
        follows.push_back(field->subscribe([this](const auto&) { refreshRows(); }));
    syncRows();
}

SongList::~SongList() = default;

std::vector<SongRow*> SongList::rows() const
{
    std::vector<SongRow*> result;
    for (const auto& id : order)
        result.push_back(rowsById.at(id).get());
    return result;
}

SongRow* SongList::rowFor(const Uuid& songId) const
{
    const auto found = rowsById.find(songId);
    return found == rowsById.end() ? nullptr : found->second.get();
}

bool SongList::showsEmptyText() const
{
    return order.empty();
}

juce::String SongList::emptyText() const
{
    return PanelStyle::text(TextKey::noSongs, model.appState.language.get());
}

// Builds a new map by moving over the rows whose songs remain and making rows for new ids. Reusing
// a row keeps its open rename field and any drag that started on it.
void SongList::syncRows()
{
    const auto& songs = model.appState.songs.get();
    std::map<Uuid, std::unique_ptr<SongRow>> kept;
    order.clear();
    for (std::size_t i = 0; i < songs.size(); ++i)
    {
        const auto& song = songs[i];
        if (kept.count(song.id) != 0)
            continue; // ids are unique in a setlist; a repeated one gets no second row
        // The move leaves a null pointer in the old map. The check for repeats above keeps a
        // second song with the same id from picking up that null.
        auto row = rowsById.count(song.id) != 0 ? std::move(rowsById[song.id]) : nullptr;
        if (row)
            row->update(song, static_cast<int>(i));
        else
        {
            row = std::make_unique<SongRow>(model, song, static_cast<int>(i));
            addAndMakeVisible(*row);
        }
        order.push_back(song.id);
        kept[song.id] = std::move(row);
    }
    rowsById = std::move(kept); // rows of songs that left the list go here
    refreshRows();
    // Needed even when no height changed, since a reorder leaves the heights alone but moves the
    // rows.
    layOut();
}

void SongList::refreshRows()
{
    bool heightChanged = false;
    for (auto& [id, row] : rowsById)
        heightChanged = row->refresh() || heightChanged;
    if (heightChanged)
        layOut();
}

int SongList::preferredHeight() const
{
    if (order.empty())
        return PanelStyle::lineHeight(emptyFont()) * 2 + 2 * emptyTextPadding;
    int height = 0;
    for (const auto& id : order)
        height += rowsById.at(id)->preferredHeight();
    // Three rows have two gaps. The empty list has returned above, so size() - 1 cannot wrap
    // round.
    return height + rowSpacing * static_cast<int>(order.size() - 1);
}

void SongList::layOut()
{
    const int height = preferredHeight();
    if (getHeight() != height)
    {
        setSize(getWidth(), height);
        if (onHeightChanged)
            onHeightChanged();
    }
    // setSize does not call resized when the size stays the same, so the rows are placed here
    // explicitly.
    resized();
    repaint();
}

void SongList::resized()
{
    int y = 0;
    const int width = getWidth() - 2 * sidePadding;
    for (const auto& id : order)
    {
        auto& row = *rowsById.at(id);
        row.setBounds(sidePadding, y, width, row.preferredHeight());
        y += row.getHeight() + rowSpacing;
    }
}

void SongList::paint(juce::Graphics& g)
{
    if (! showsEmptyText())
        return;
    g.setFont(emptyFont());
    g.setColour(PanelStyle::standardGrey());
    g.drawFittedText(emptyText(), getLocalBounds().reduced(sidePadding + emptyTextPadding, emptyTextPadding),
                     juce::Justification::centredTop, 2);
}

} // namespace tavo
