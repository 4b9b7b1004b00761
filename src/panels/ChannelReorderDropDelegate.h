#pragma once

#include "controls/Binding.h"
#include "panels/ReorderDropRule.h"

#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace tavo {

// The drop handling of one channel strip: as the song rows' (SongReorderDropDelegate), but in live mode the strip
// refuses: entering moves nothing, and a drop clears both ids and reports failure.
// Thread: message thread only.
struct ChannelReorderDropDelegate
{
    Uuid item;                  // the strip's channel
    std::vector<Uuid> channels; // the channel ids in strip order
    bool isLiveMode = false;
    Binding<std::optional<Uuid>> draggedChannelId;
    Binding<std::optional<Uuid>> dropTargetChannelId;
    std::function<void(const std::set<int>&, int)> onMove;

    bool isInterested(std::string_view description) const;
    // Whether a drop here would move (false in live mode: the strip shows the drag as refused).
    bool allowsMove() const { return ! isLiveMode; }
    void dropEntered();
    void dropExited();
    bool performDrop();
};

} // namespace tavo
