/*
 * Turns song or strip ids into list offsets by linear search, so that a hover becomes a move the
 * list can apply.
 */
#include "panels/ReorderDropRule.h"

#include <algorithm>

namespace tavo::ReorderDropRule {

namespace {

std::optional<int> positionOf(const std::vector<Uuid>& ids, const Uuid& id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end())
        return std::nullopt;
    return static_cast<int>(found - ids.begin());
}

} // namespace

std::optional<Move> moveOnEnter(const std::vector<Uuid>& ids, const std::optional<Uuid>& dragged, const Uuid& item)
{
    if (! dragged || *dragged == item)
        return std::nullopt;
    const auto from = positionOf(ids, *dragged);
    const auto to = positionOf(ids, item);
    if (! from || ! to)
        return std::nullopt;
    // In A B C D, dragging A onto C gives destination 3, because A still counts before the move;
    // dragging D onto B gives 1.
    return Move { { *from }, *from < *to ? *to + 1 : *to };
}

std::optional<Uuid> describedItem(std::string_view description, const std::vector<Uuid>& ids)
{
    for (const auto& id : ids)
        if (id.toString() == description)
            return id;
    return std::nullopt;
}

} // namespace tavo::ReorderDropRule
