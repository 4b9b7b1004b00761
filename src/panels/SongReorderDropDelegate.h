#pragma once

#include "controls/Binding.h"
#include "panels/ReorderDropRule.h"

#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace tavo {

// The drop handling of one song row: a drag of another song that enters the row moves that song to the row's
// place at once (ReorderDropRule); leaving the row clears the drop target; a drop clears both ids. It takes only
// an in-app drag whose description is the id of a song of its own list, and that song must be the one the drag
// source armed: a stale id or a drag of anything else changes nothing. Song rows keep reordering in live mode.
// Thread: message thread only.
struct SongReorderDropDelegate
{
    Uuid item;               // the row's song
    std::vector<Uuid> songs; // the song ids in setlist order
    Binding<std::optional<Uuid>> draggedSongId;
    Binding<std::optional<Uuid>> dropTargetSongId;
    std::function<void(const std::set<int>&, int)> onMove;

    bool isInterested(std::string_view description) const;
    void dropEntered();
    void dropExited();
    bool performDrop();
};

} // namespace tavo
