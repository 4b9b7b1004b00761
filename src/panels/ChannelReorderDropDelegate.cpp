/*
 * Moves strips while the drag is still going on: entering a strip asks ReorderDropRule for a move
 * and passes it to onMove, so the drop itself just clears the shared ids.
 */
#include "panels/ChannelReorderDropDelegate.h"

namespace tavo {

bool ChannelReorderDropDelegate::isInterested(std::string_view description) const
{
    const auto described = ReorderDropRule::describedItem(description, channels);
    // The first test matters: without it, an unrecognised description would equal an unset dragged
    // id.
    return described && described == draggedChannelId.get();
}

void ChannelReorderDropDelegate::dropEntered()
{
    if (isLiveMode)
        return;
    const auto move = ReorderDropRule::moveOnEnter(channels, draggedChannelId.get(), item);
    if (! move)
        return;
    dropTargetChannelId.set(item);
    if (onMove)
        onMove(move->source, move->destination);
}

void ChannelReorderDropDelegate::dropExited()
{
    dropTargetChannelId.set(std::nullopt);
}

bool ChannelReorderDropDelegate::performDrop()
{
    dropTargetChannelId.set(std::nullopt);
    draggedChannelId.set(std::nullopt);
    return ! isLiveMode;
}

} // namespace tavo
