#pragma once

#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavo {

class ContentViewModel;

// What the left column shows until the setlist sidebar exists: the setlist's file name (with a dot while it
// has unsaved changes) and its songs, one row each; the selected song is highlighted and a click on another
// row selects it (a full song switch).
// Thread: message thread only.
class StandInSongList final : public juce::Component
{
public:
    static constexpr int titleHeight = 40;
    static constexpr int rowHeight = 30;

    explicit StandInSongList(ContentViewModel& model);

    // The song at a point of the list, if any.
    std::optional<int> songAt(juce::Point<int> position) const;

    void paint(juce::Graphics&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    ContentViewModel& model;
    std::vector<Subscription> subscriptions;
};

} // namespace tavo
