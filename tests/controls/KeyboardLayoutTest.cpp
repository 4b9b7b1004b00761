#include "controls/KeyboardLayout.h"
#include "controls/NoteName.h"
#include "controls/SplitLaneLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tavo {
namespace {

using Hit = KeyboardLayout::Hit;

TEST(KeyboardLayout, EightyEightKeysAcrossDifferentWidths)
{
    struct Case
    {
        double offered, white, keyboard;
    };
    const Case cases[] = {
        { 1040.0, 20.0, 1040.0 },
        { 400.0, 12.0, 624.0 },   // never narrower than 12 a key
        { 2600.0, 35.0, 1820.0 }, // never wider than 35 a key (left-aligned)
        { 0.0, 12.0, 624.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offered);
        const KeyboardLayout keys(21, 88, c.offered);
        EXPECT_EQ(keys.whiteCount(), 52);
        EXPECT_EQ(keys.blackCount(), 36);
        EXPECT_DOUBLE_EQ(keys.whiteWidth(), c.white);
        EXPECT_DOUBLE_EQ(keys.blackWidth(), c.white * 0.65);
        EXPECT_DOUBLE_EQ(keys.keyboardWidth(), c.keyboard);
    }

    const KeyboardLayout keys(21, 88, 1040.0);
    EXPECT_EQ(keys.firstNote(), 21);
    EXPECT_EQ(keys.lastNote(), 108);
    EXPECT_DOUBLE_EQ(keys.keyX(21), 10.0);
    EXPECT_DOUBLE_EQ(keys.keyX(22), 20.0); // a black key sits on the boundary after its white neighbour
    EXPECT_DOUBLE_EQ(keys.keyX(23), 30.0);
    EXPECT_DOUBLE_EQ(keys.keyX(108), 1030.0);
    EXPECT_DOUBLE_EQ(keys.keyX(109), 0.0); // not shown
    const auto black = keys.keyRect(22);
    EXPECT_DOUBLE_EQ(black.x, 13.5);
    EXPECT_DOUBLE_EQ(black.width, 13.0);
    EXPECT_DOUBLE_EQ(black.height, 51.0);

    std::vector<std::string> labels;
    for (int i = 0; i < keys.whiteCount(); ++i)
        if (keys.whiteNote(i) % 12 == 0)
            labels.push_back(noteName(keys.whiteNote(i)));
    EXPECT_EQ(labels, (std::vector<std::string> { "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8" }));
}

TEST(KeyboardLayout, AStartOnABlackKeyLeavesThatKeyUndrawn)
{
    const KeyboardLayout keys(22, 10, 120.0); // A#0 … G1
    EXPECT_EQ(keys.whiteCount(), 6);
    EXPECT_EQ(keys.blackCount(), 4);
    EXPECT_FALSE(keys.isBlackKeyDrawn(22));
    EXPECT_TRUE(keys.isBlackKeyDrawn(25));
    EXPECT_DOUBLE_EQ(keys.keyX(22), 0.0);
    EXPECT_EQ(keys.keyRect(22).width, 0.0);
    EXPECT_EQ(keys.hitTest(1.0, 5.0), (Hit { Hit::Kind::key, 23 })); // the white key, not the missing black one
}

// The start note and key count come from a file as bytes; whatever they hold, no key above 127 is shown.
TEST(KeyboardLayout, StartAndCountFromAFileAreLimitedToMidiNotes)
{
    struct Case
    {
        int start, count;
        int shown, first, whites;
    };
    const Case cases[] = {
        { 21, 88, 88, 21, 52 },
        { 100, 88, 28, 100, 17 }, // runs past 127: stops at G9
        { 127, 1, 1, 127, 1 },
        { 0, 255, 128, 0, 75 },
        { 128, 1, 0, 0, 0 },      // starts above the MIDI notes
        { 200, 50, 0, 0, 0 },
        { 255, 255, 0, 0, 0 },    // the byte sum would wrap around
        { 60, 0, 0, 0, 0 },       // no keys at all
        { 1, 1, 1, 1, 0 },        // a lone black key without its white neighbour
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.count);
        const KeyboardLayout keys(c.start, c.count, 1000.0);
        EXPECT_EQ(keys.shownNoteCount(), c.shown);
        EXPECT_EQ(keys.whiteCount(), c.whites);
        EXPECT_EQ(keys.isEmpty(), c.shown == 0);
        if (c.shown > 0)
        {
            EXPECT_EQ(keys.firstNote(), c.first);
            EXPECT_LE(keys.lastNote(), 127);
        }
        EXPECT_FALSE(keys.isShown(128));
        // Every point of the key area hits a MIDI note or nothing.
        for (double x = 0.0; x <= keys.keyboardWidth(); x += 3.0)
        {
            const auto hit = keys.hitTest(x, 40.0);
            if (hit.kind == Hit::Kind::key)
            {
                EXPECT_LE(hit.note, 127);
            }
        }
        EXPECT_LE(keys.nearestNote(5000.0), 127);
    }
}

TEST(KeyboardLayout, HitTestsOnKeyEdges)
{
    const KeyboardLayout keys(21, 88, 1040.0); // white 20, black 13 × 51
    struct Case
    {
        double x, y;
        Hit hit;
    };
    const Case cases[] = {
        { 0.0, 0.0, { Hit::Kind::key, 21 } },
        { 13.5, 0.0, { Hit::Kind::key, 22 } },   // black key: left and top edges inside
        { 13.4, 10.0, { Hit::Kind::key, 21 } },
        { 26.5, 10.0, { Hit::Kind::key, 23 } },  // right edge outside: the white key below
        { 20.0, 50.9, { Hit::Kind::key, 22 } },
        { 20.0, 51.0, { Hit::Kind::key, 23 } },  // bottom edge outside
        { 19.9, 60.0, { Hit::Kind::key, 21 } },
        { 20.0, 60.0, { Hit::Kind::key, 23 } },  // white keys split at their boundary
        { 500.0, 85.0, { Hit::Kind::key, 64 } }, // the bottom edge of the key area is inside
        { 1040.0, 10.0, { Hit::Kind::pastEnd, -1 } }, // at the right edge: inside, past the last white key
        { 1040.1, 10.0, { Hit::Kind::outside, -1 } },
        { -0.1, 10.0, { Hit::Kind::outside, -1 } },
        { 500.0, -0.1, { Hit::Kind::outside, -1 } },
        { 500.0, 85.1, { Hit::Kind::outside, -1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(keys.hitTest(c.x, c.y), c.hit);
    }
}

TEST(KeyboardLayout, ShorterKeysInAShortViewNeverBelowForty)
{
    struct Case
    {
        double offered, white;
    };
    const Case cases[] = {
        { 120.0, 85.0 }, { 85.0, 85.0 }, { 60.0, 60.0 }, { 40.0, 40.0 }, { 10.0, 40.0 }, { -5.0, 40.0 },
        { std::numeric_limits<double>::quiet_NaN(), 85.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offered);
        const KeyboardLayout keys(21, 88, 1040.0, c.offered);
        EXPECT_DOUBLE_EQ(keys.whiteKeyHeight(), c.white);
        EXPECT_DOUBLE_EQ(keys.keyRect(21).height, c.white);
        EXPECT_DOUBLE_EQ(keys.keyRect(22).height, c.white * 0.6);
        // The key area ends with the white keys: a point just below them is off the keys.
        EXPECT_EQ(keys.hitTest(500.0, c.white), (Hit { Hit::Kind::key, 64 }));
        EXPECT_EQ(keys.hitTest(500.0, c.white + 0.1), (Hit { Hit::Kind::outside, -1 }));
        EXPECT_EQ(keys.hitTest(20.0, c.white * 0.6 - 0.1), (Hit { Hit::Kind::key, 22 }));
        EXPECT_EQ(keys.hitTest(20.0, c.white * 0.6), (Hit { Hit::Kind::key, 23 }));
    }
}

TEST(KeyboardLayout, NearestNoteTakesTheLowestOnATie)
{
    const KeyboardLayout keys(21, 88, 1040.0);
    EXPECT_EQ(keys.nearestNote(-50.0), 21);
    EXPECT_EQ(keys.nearestNote(20.0), 22);
    EXPECT_EQ(keys.nearestNote(25.0), 22); // between 22 (20) and 23 (30): the lower
    EXPECT_EQ(keys.nearestNote(5000.0), 108);
    EXPECT_EQ(KeyboardLayout(200, 10, 100.0).nearestNote(10.0), -1);
}

TEST(SplitLaneLayout, LaneHeightAndBars)
{
    EXPECT_DOUBLE_EQ(SplitLaneLayout::laneHeight(0), 16.0);
    EXPECT_DOUBLE_EQ(SplitLaneLayout::laneHeight(1), 16.0);
    EXPECT_DOUBLE_EQ(SplitLaneLayout::laneHeight(3), 32.0);

    const KeyboardLayout keys(21, 88, 1040.0);
    struct Case
    {
        int index, minNote, maxNote;
        std::optional<double> x, y, width;
    };
    const Case cases[] = {
        { 0, 0, 127, 10.0, 6.0, 1020.0 },
        { 1, 60, 60, 470.0, 14.0, 4.0 },    // one shown key: 4 wide from its centre
        { 2, 0, 20, std::nullopt, {}, {} }, // wholly below the shown keys
        { 2, 109, 127, std::nullopt, {}, {} },
        { 2, 48, 72, 330.0, 22.0, 280.0 },
        { 0, 100, 50, 930.0, 6.0, 4.0 },    // a reversed range from a file still draws a stub
        { 0, 100, 255, 930.0, 6.0, 100.0 }, // a high end past 127 stops at the last key
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minNote << "…" << c.maxNote);
        const auto bar = SplitLaneLayout::bar(keys, c.index, c.minNote, c.maxNote);
        ASSERT_EQ(bar.has_value(), c.x.has_value());
        if (bar)
        {
            EXPECT_DOUBLE_EQ(bar->x, *c.x);
            EXPECT_DOUBLE_EQ(bar->y, *c.y);
            EXPECT_DOUBLE_EQ(bar->width, *c.width);
            EXPECT_DOUBLE_EQ(bar->height, 4.0);
        }
    }
    EXPECT_FALSE(SplitLaneLayout::bar(KeyboardLayout(200, 10, 100.0), 0, 0, 127).has_value());
}

TEST(SplitLaneLayout, GrabbingHandlesAndSelectingRows)
{
    const KeyboardLayout keys(21, 88, 1040.0); // keyX: 48 → 330, 72 → 610, 60 → 470, 61 → 480
    using Handle = SplitLaneLayout::Handle;
    struct Case
    {
        int minNote, maxNote;
        double x, y;
        std::optional<Handle> handle;
    };
    const Case cases[] = {
        { 48, 72, 330.0, 16.0, Handle::min },
        { 48, 72, 342.0, 24.0, Handle::min }, // reach edges are inside
        { 48, 72, 342.1, 16.0, std::nullopt },
        { 48, 72, 330.0, 24.1, std::nullopt },
        { 48, 72, 610.0, 10.0, Handle::max },
        { 60, 61, 475.0, 16.0, Handle::min }, // both in reach: the low handle wins
        { 10, 72, 10.0, 16.0, std::nullopt }, // the low end is not a shown key: no low handle
        { 48, 200, 1030.0, 16.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minNote << "…" << c.maxNote << " at " << c.x << "," << c.y);
        EXPECT_EQ(SplitLaneLayout::grab(keys, 1, c.minNote, c.maxNote, c.x, c.y), c.handle);
    }

    EXPECT_EQ(SplitLaneLayout::handleNote(keys, Handle::min, 48, 72, 800.0), 72); // never past the high end
    EXPECT_EQ(SplitLaneLayout::handleNote(keys, Handle::max, 48, 72, 5.0), 48);
    EXPECT_EQ(SplitLaneLayout::handleNote(keys, Handle::max, 48, 72, 470.0), 60);

    struct Row
    {
        double y;
        int channels;
        std::optional<int> row;
    };
    const Row rows[] = {
        { 0.0, 3, 0 }, { 9.9, 3, 0 }, { 10.0, 3, 1 }, { 18.0, 3, 2 }, { 31.0, 3, 2 },
        { 500.0, 3, 2 }, { -20.0, 3, 0 }, { 5.0, 0, std::nullopt },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(SplitLaneLayout::rowAt(r.y, r.channels), r.row);
    }
}

} // namespace
} // namespace tavo
