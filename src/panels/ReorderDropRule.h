#pragma once

#include "model/Uuid.h"

#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace tavo {

// The move-on-enter rule shared by the song rows and the strips: as soon as a drag enters another item, the
// dragged item moves to that item's place, so the list rearranges itself under the pointer. Items are known only
// by their ids, in list order.
// Pure; any thread.
namespace ReorderDropRule {

// A list move: the offsets to take out and the destination counted in the list before the move.
struct Move
{
    std::set<int> source;
    int destination;

    friend bool operator==(const Move&, const Move&) = default;
};

// The move for a drag of `dragged` entering `item`: none when nothing is dragged, when the item is the dragged
// one, or when either is missing from the list. A move downwards names the place after the hovered item.
std::optional<Move> moveOnEnter(const std::vector<Uuid>& ids, const std::optional<Uuid>& dragged, const Uuid& item);

// The id a drag description names when it is one of the list's ids (in its text form), else none: only a drag
// of this list's own items is taken.
std::optional<Uuid> describedItem(std::string_view description, const std::vector<Uuid>& ids);

} // namespace ReorderDropRule
} // namespace tavo
