#include "strips/EffectRackMoves.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using Move = EffectRackMoves::Move;

// Slots named by one letter; "-" is a slot without an effect (such slots may come from a setlist file).
std::vector<AudioPluginSlot> slotsOf(const std::string& letters)
{
    std::vector<AudioPluginSlot> slots;
    for (const char letter : letters)
    {
        if (letter == '-')
            slots.emplace_back("", "", "", std::nullopt);
        else
            slots.emplace_back(std::string("aucd:1:2:") + letter, std::string(1, letter), "", std::nullopt);
    }
    return slots;
}

std::string lettersOf(const std::vector<AudioPluginSlot>& slots)
{
    std::string letters;
    for (const auto& slot : slots)
        letters += slot.pluginName.empty() ? "-" : slot.pluginName;
    return letters;
}

TEST(EffectRackMoves, UpAndDownGiveListMoveDestinations)
{
    EXPECT_EQ(EffectRackMoves::up(1, 3), (Move { { 1 }, 0 }));
    EXPECT_EQ(EffectRackMoves::down(1, 3), (Move { { 1 }, 3 }));
    EXPECT_EQ(EffectRackMoves::up(2, 3), (Move { { 2 }, 1 }));
    EXPECT_EQ(EffectRackMoves::down(0, 3), (Move { { 0 }, 2 }));
    // The ends of the list, a single slot and stale positions past the end move nothing.
    EXPECT_FALSE(EffectRackMoves::up(0, 3));
    EXPECT_FALSE(EffectRackMoves::down(2, 3));
    EXPECT_FALSE(EffectRackMoves::up(0, 1));
    EXPECT_FALSE(EffectRackMoves::down(0, 1));
    EXPECT_FALSE(EffectRackMoves::up(5, 3));
    EXPECT_FALSE(EffectRackMoves::down(5, 3));
    EXPECT_FALSE(EffectRackMoves::down(0, 0));

    const auto abc = slotsOf("ABC");
    EXPECT_EQ(lettersOf(EffectRackMoves::apply(abc, *EffectRackMoves::up(1, 3))), "BAC");
    EXPECT_EQ(lettersOf(EffectRackMoves::apply(abc, *EffectRackMoves::down(1, 3))), "ACB");
}

// Up and down on every listed slot, with empty slots anywhere: the listed effects move exactly as in the rack,
// and the empty slots keep their places between them.
TEST(EffectRackMoves, MovesInTheRackCarryOverToTheFullSlotList)
{
    struct Case
    {
        std::string slots;
        std::size_t position;
        bool up;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "ABC", 1, true, "BAC" },
        { "ABC", 1, false, "ACB" },
        { "-ABC", 1, true, "-BAC" },   // an empty slot first: position 1 is B at index 2
        { "-ABC", 0, false, "-BAC" },
        { "A-BC", 1, true, "BA-C" },   // B lands before A
        { "A-BC", 0, false, "-BAC" },  // A lands after B
        { "AB-C", 1, false, "A-CB" },  // B after C; the gap keeps its place
        { "AB-C", 2, true, "ACB-" },   // C before B
        { "ABC-", 1, false, "ACB-" },  // the trailing empty slot stays last
        { "A--B", 1, true, "BA--" },
        { "--A--B--", 0, false, "----BA--" },
        { "--A--B--", 1, true, "--BA----" },
    };
    for (const auto& c : cases)
    {
        const auto slots = slotsOf(c.slots);
        const auto rack = EffectRackMoves::rackSlots(slots);
        const auto rackMove = c.up ? EffectRackMoves::up(c.position, rack.size())
                                   : EffectRackMoves::down(c.position, rack.size());
        ASSERT_TRUE(rackMove) << c.slots;
        const auto mapped = EffectRackMoves::toSlotIndices(*rackMove, slots);
        ASSERT_TRUE(mapped) << c.slots;
        const auto moved = EffectRackMoves::apply(slots, *mapped);
        // The rack's own view of the result is the move applied to its list.
        EXPECT_EQ(lettersOf(EffectRackMoves::rackSlots(moved)), lettersOf(EffectRackMoves::apply(rack, *rackMove)))
            << c.slots << (c.up ? " up " : " down ") << c.position;
        EXPECT_EQ(lettersOf(moved), c.expected) << c.slots << (c.up ? " up " : " down ") << c.position;
    }
}

TEST(EffectRackMoves, PositionsOutsideTheRackMapToNothing)
{
    const auto slots = slotsOf("A-B");
    EXPECT_FALSE(EffectRackMoves::toSlotIndices(Move { { 2 }, 0 }, slots));
    EXPECT_FALSE(EffectRackMoves::toSlotIndices(Move { { 0 }, 3 }, slots));
    EXPECT_FALSE(EffectRackMoves::toSlotIndices(Move { { 0 }, 0 }, slotsOf("--")));
    EXPECT_EQ(EffectRackMoves::rackSlots(slotsOf("-A--B-")).size(), 2u);
}

} // namespace
} // namespace tavo
