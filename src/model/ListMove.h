#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tavo {

// The one rule for reordering a list by drag and drop (songs, strips, effect slots): the elements at the
// source offsets keep their relative order, are taken out, and are put back so that they stand before the
// element that was at the destination offset before the move (at the end when the destination is the count
// or beyond). Offsets past the end are ignored; an offset given twice moves its element once.
// Thread: any; pure.
template <typename T, typename Offsets>
std::vector<T> movedElements(const std::vector<T>& list, const Offsets& sourceOffsets, std::size_t destination)
{
    std::vector<bool> moving(list.size(), false);
    for (const auto offset : sourceOffsets)
        if (offset < list.size())
            moving[offset] = true;

    std::vector<T> before, moved, after;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (moving[i])
            moved.push_back(list[i]);
        else if (i < destination)
            before.push_back(list[i]);
        else
            after.push_back(list[i]);
    }
    before.insert(before.end(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    before.insert(before.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    return before;
}

} // namespace tavo
