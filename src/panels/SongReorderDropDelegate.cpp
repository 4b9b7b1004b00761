/*
 * Applies the reorder rule to the model's two drag ids through bindings, moving the song on entry
 * rather than on drop.
 */
#include "panels/SongReorderDropDelegate.h"

namespace tavo {

bool SongReorderDropDelegate::isInterested(std::string_view description) const
{
    const auto described = ReorderDropRule::describedItem(description, songs);
    // The first test matters: without it, an unknown description and no armed drag would compare
    // equal as two empty optionals.
    return described && described == draggedSongId.get();
}

void SongReorderDropDelegate::dropEntered()
{
    const auto move = ReorderDropRule::moveOnEnter(songs, draggedSongId.get(), item);
    if (! move)
        return;
    dropTargetSongId.set(item);
    if (onMove)
        onMove(move->source, move->destination);
}

void SongReorderDropDelegate::dropExited()
{
    dropTargetSongId.set(std::nullopt);
}

bool SongReorderDropDelegate::performDrop()
{
    dropTargetSongId.set(std::nullopt);
    draggedSongId.set(std::nullopt);
    return true;
}

} // namespace tavo
