/*
 * Checks movedElements with a table of moves on one four-element list, where both the source set
 * and the destination are offsets into the list before the move.
 */
#include "model/ListMove.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavo {
namespace {

TEST(ListMove, MovedElementsStandBeforeTheElementAtTheDestination)
{
    struct Case
    {
        std::string name;
        std::set<std::size_t> source;
        std::size_t destination;
        std::vector<int> result;
    };
    // Source 0 with destination 3 puts element 1 before the 4 that stood at offset 3, giving 2, 3,
    // 1, 4. So destinations 1 and 2 both leave the element at offset 1 where it is.
    const std::vector<Case> cases {
        { "first to the end of four", { 0 }, 4, { 2, 3, 4, 1 } },
        { "first before the fourth", { 0 }, 3, { 2, 3, 1, 4 } },
        { "last to the front", { 3 }, 0, { 4, 1, 2, 3 } },
        { "onto its own place", { 1 }, 1, { 1, 2, 3, 4 } },
        { "onto the next place", { 1 }, 2, { 1, 2, 3, 4 } },
        { "two keep their order", { 0, 2 }, 4, { 2, 4, 1, 3 } },
        { "two to the front", { 1, 3 }, 0, { 2, 4, 1, 3 } },
        { "offsets past the end are ignored", { 1, 9 }, 0, { 2, 1, 3, 4 } },
        { "a destination past the end is the end", { 0 }, 9, { 2, 3, 4, 1 } },
        { "nothing to move", {}, 0, { 1, 2, 3, 4 } },
    };
    const std::vector<int> list { 1, 2, 3, 4 };
    for (const auto& c : cases)
        EXPECT_EQ(movedElements(list, c.source, c.destination), c.result) << c.name;
}

} // namespace
} // namespace tavo
