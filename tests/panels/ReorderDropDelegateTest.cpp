/*
 * Checks the rule that turns entering a list item during a drag into a list move, and the song and
 * strip delegates that apply it. A move holds a source index and a destination gap counted before
 * the source is taken out, so four items have gaps 0 to 4. The delegates share the dragged id and
 * the target id through bindings and report moves to a callback. That callback only records, so
 * the id list keeps its order throughout a test.
 */
#include "panels/ChannelReorderDropDelegate.h"
#include "panels/SongReorderDropDelegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Move = ReorderDropRule::Move;

// The tests rely on each default-constructed Uuid being a new, distinct value; equal ids could not
// tell the items apart.
std::vector<Uuid> fourIds()
{
    return { Uuid(), Uuid(), Uuid(), Uuid() };
}

// Applies the move the way the main view does (by the list-move rule) to the names A, B, C, D.
std::string afterMove(const Move& move)
{
    std::string names = "ABCD";
    const char moved = names[static_cast<std::size_t>(*move.source.begin())];
    std::string result;
    // Walks the five gaps and puts the moved name in at its destination before copying the item
    // behind that gap. For source 0 and destination 3, A is skipped, B and C are copied, A goes in
    // at gap 3 and D follows: "BCAD".
    for (int i = 0; i <= 4; ++i)
    {
        if (i == move.destination)
            result += moved;
        if (i < 4 && i != *move.source.begin())
            result += names[static_cast<std::size_t>(i)];
    }
    return result;
}

TEST(ReorderDropRule, EnteringAnotherItemMovesTheDraggedItemToItsPlace)
{
    const auto ids = fourIds();
    struct Case
    {
        int dragged, entered;
        Move move;
        std::string order;
    };
    // Moving down, the destination is the entered index plus one, because the source still counts:
    // 0 onto 2 gives 3. Moving up, it is the entered index itself: 3 onto 1 gives 1.
    for (const auto& c : { Case { 0, 2, { { 0 }, 3 }, "BCAD" }, Case { 3, 1, { { 3 }, 1 }, "ADBC" },
                           Case { 1, 2, { { 1 }, 3 }, "ACBD" }, Case { 1, 0, { { 1 }, 0 }, "BACD" },
                           Case { 0, 3, { { 0 }, 4 }, "BCDA" } })
    {
        const auto move = ReorderDropRule::moveOnEnter(ids, ids[static_cast<std::size_t>(c.dragged)],
                                                       ids[static_cast<std::size_t>(c.entered)]);
        ASSERT_TRUE(move.has_value());
        EXPECT_EQ(*move, c.move);
        EXPECT_EQ(afterMove(*move), c.order);
    }
}

TEST(ReorderDropRule, NoMoveForItsOwnPlaceNothingDraggedOrAnIdMissingFromTheList)
{
    const auto ids = fourIds();
    const Uuid stranger;
    EXPECT_FALSE(ReorderDropRule::moveOnEnter(ids, ids[1], ids[1]).has_value()) << "its own place";
    EXPECT_FALSE(ReorderDropRule::moveOnEnter(ids, std::nullopt, ids[1]).has_value()) << "nothing dragged";
    EXPECT_FALSE(ReorderDropRule::moveOnEnter(ids, stranger, ids[1]).has_value()) << "dragged item removed meanwhile";
    EXPECT_FALSE(ReorderDropRule::moveOnEnter(ids, ids[0], stranger).has_value()) << "entered item not in the list";
}

// One delegate's world: the ids of the two main-view fields and the moves it asked for.
struct DropWorld
{
    Binding<std::optional<Uuid>> dragged = Binding<std::optional<Uuid>>::holding(std::nullopt);
    Binding<std::optional<Uuid>> target = Binding<std::optional<Uuid>>::holding(std::nullopt);
    std::vector<Move> moves;
    std::function<void(const std::set<int>&, int)> onMove()
    {
        // The callback keeps a pointer to this object, so a DropWorld must stay in place and
        // outlive the delegates that use it.
        return [this](const std::set<int>& source, int destination) { moves.push_back({ source, destination }); };
    }
};

TEST(SongReorderDropDelegate, TakesOnlyADragOfItsOwnListsArmedSong)
{
    const auto ids = fourIds();
    DropWorld world;
    SongReorderDropDelegate row { ids[2], ids, world.dragged, world.target, world.onMove() };

    EXPECT_FALSE(row.isInterested(ids[0].toString())) << "a song no drag source armed";
    // Set after the row was built; the row sees it because both hold the same binding.
    world.dragged.set(ids[0]);
    EXPECT_TRUE(row.isInterested(ids[0].toString()));
    for (const std::string& foreign : { std::string("hello from another program"), Uuid().toString(), std::string(),
                                       ids[1].toString() /* a song, but not the armed one */ })
        EXPECT_FALSE(row.isInterested(foreign)) << foreign;

    // The move is asked for on entering, not on the drop, so the list follows the pointer during
    // the drag.
    row.dropEntered();
    ASSERT_EQ(world.moves.size(), 1u);
    EXPECT_EQ(world.moves[0], (Move { { 0 }, 3 }));
    EXPECT_EQ(world.target.get(), ids[2]);
    row.dropExited();
    EXPECT_FALSE(world.target.get().has_value());
    EXPECT_EQ(world.dragged.get(), ids[0]) << "leaving a row keeps the drag";

    // Entered again because dropExited() cleared the target, and performDrop() must be seen to
    // clear both ids.
    row.dropEntered();
    EXPECT_TRUE(row.performDrop());
    EXPECT_FALSE(world.dragged.get().has_value());
    EXPECT_FALSE(world.target.get().has_value());

    SongReorderDropDelegate own { ids[0], ids, world.dragged, world.target, world.onMove() };
    // The drop above emptied this id, so the song is armed again for its own row.
    world.dragged.set(ids[0]);
    own.dropEntered();
    EXPECT_FALSE(world.target.get().has_value()) << "the dragged song's own row is never the target";
}

TEST(ChannelReorderDropDelegate, LiveModeRefusesTheMoveAndStillClearsBothIds)
{
    const auto ids = fourIds();
    struct Case
    {
        bool live;
        std::size_t moves;
        bool dropped;
    };
    for (const auto& c : { Case { false, 1, true }, Case { true, 0, false } })
    {
        DropWorld world;
        world.dragged.set(ids[3]);
        ChannelReorderDropDelegate strip { ids[1], ids, c.live, world.dragged, world.target, world.onMove() };
        EXPECT_EQ(strip.allowsMove(), ! c.live);
        strip.dropEntered();
        EXPECT_EQ(world.moves.size(), c.moves) << c.live;
        // In live mode the list of moves is empty, so its first element may be read only here.
        if (c.moves == 1)
        {
            EXPECT_EQ(world.moves[0], (Move { { 3 }, 1 }));
        }
        // The refusal shows in the result alone; both ids are cleared either way, so no drag stays
        // armed.
        EXPECT_EQ(strip.performDrop(), c.dropped);
        EXPECT_FALSE(world.dragged.get().has_value());
        EXPECT_FALSE(world.target.get().has_value());
    }
}

} // namespace
} // namespace tavo
