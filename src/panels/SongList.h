#pragma once

#include "model/Observable.h"
#include "model/Uuid.h"
#include "panels/SongRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace tavo {

class ContentViewModel;

// The song list of the sidebar: one row per song of the setlist, in order, 1 point apart with 6 points of
// padding left and right, or the "No songs in setlist" line when there is none. Rows are kept by song id: a
// reorder, a rename or a new selection moves or redraws the existing rows, and only a song that leaves the list
// takes its row with it. Its height follows its rows (the sidebar scrolls it).
// Thread: message thread only.
class SongList final : public juce::Component
{
public:
    explicit SongList(ContentViewModel& model);
    ~SongList() override;

    // The rows in list order.
    std::vector<SongRow*> rows() const;
    SongRow* rowFor(const Uuid& songId) const;
    bool showsEmptyText() const;
    juce::String emptyText() const;
    int preferredHeight() const;

    // Called after the list's height changed, so its owner can lay it out again.
    std::function<void()> onHeightChanged;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void syncRows();
    void refreshRows();
    void layOut();

    ContentViewModel& model;
    std::map<Uuid, std::unique_ptr<SongRow>> rowsById;
    std::vector<Uuid> order;
    std::vector<Subscription> follows;
};

} // namespace tavo
