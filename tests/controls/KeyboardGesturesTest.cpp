/*
 * Feeds lists of pointer positions to the key-playing and split-handle gestures and compares the
 * callbacks that fire, logged as strings, with the expected sequence. The helpers play and drag
 * each build a fresh gesture, so no state passes from one case to the next. There is no separate
 * press call: the first move stands for it. Expected notes follow from the KeyboardLayout
 * geometry, where 88 keys from note 21 across 1040 give white keys 20 wide.
 */
#include "controls/KeyboardPlayGesture.h"
#include "controls/SplitLaneGesture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavo {
namespace {

struct Point
{
    double x, y;
};

// Plays a gesture through the points and lifts it; the events it reported, in order.
std::vector<std::string> play(const KeyboardLayout& keys, const std::vector<Point>& points, bool lift = true)
{
    std::vector<std::string> events;
    KeyboardPlayGesture gesture;
    const KeyboardPlayGesture::Callbacks callbacks {
        [&](int note) { events.push_back("press " + std::to_string(note)); },
        [&](int note) { events.push_back("release " + std::to_string(note)); },
    };
    for (const auto& p : points)
        gesture.move(keys, p.x, p.y, callbacks);
    if (lift)
        gesture.end(callbacks);
    return events;
}

TEST(KeyboardPlayGesture, PressGlideLeaveReturnAndRelease)
{
    const KeyboardLayout keys(21, 88, 1040.0);
    using Events = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        Events events;
    };
    // Keys are 85 high and black ones end at 51. Note 23 covers x 20 to 40, but the black key 22
    // lies over it up to 26.5, so (26, 20) hits 22 and (30, 70) hits 23. A glide releases the old
    // note before it presses the new one. At x = 1040 the pointer is past the last key yet inside
    // the area, so a held note stays down.
    const Case cases[] = {
        { "press and lift", { { 30, 70 } }, { "press 23", "release 23" } },
        { "moving inside one key reports nothing", { { 30, 70 }, { 35, 80 }, { 28, 52 } }, { "press 23", "release 23" } },
        { "glide from a white key onto the black key above it",
          { { 30, 70 }, { 26, 20 } },
          { "press 23", "release 23", "press 22", "release 22" } },
        { "glide off the bottom and back",
          { { 30, 70 }, { 30, 90 }, { 30, 84 } },
          { "press 23", "release 23", "press 23", "release 23" } },
        { "past the last white key nothing changes", { { 1030, 70 }, { 1040, 70 } }, { "press 108", "release 108" } },
        { "a press off the keys plays nothing", { { -5, 40 }, { 1041, 40 } }, {} },
        { "a press past the end plays nothing until a key is reached", { { 1040, 40 }, { 1030, 40 } }, { "press 108", "release 108" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(keys, c.points), c.events);
    }
}

TEST(KeyboardPlayGesture, KeysAboveTheMidiRangeAreNeverPlayed)
{
    const KeyboardLayout keys(120, 40, 400.0); // from a file: 120 + 40 runs past 127
    std::vector<Point> sweep;
    // At y = 70 the sweep runs below the black keys, and it goes on well past the last shown key,
    // G9 (127).
    for (double x = 0.0; x <= 450.0; x += 2.0)
        sweep.push_back({ x, 70.0 });
    for (const auto& event : play(keys, sweep))
        EXPECT_LE(std::stoi(event.substr(event.find(' ') + 1)), 127) << event;
    EXPECT_TRUE(play(KeyboardLayout(200, 40, 400.0), { { 5, 70 }, { 50, 20 } }).empty());
}

struct LaneRun
{
    std::vector<std::string> events;
    std::optional<SplitLaneLayout::Handle> heldAtEnd;
};

LaneRun drag(const KeyboardLayout& keys, int channels, std::optional<SplitLaneGesture::Selection> selection,
             const std::vector<Point>& points)
{
    LaneRun run;
    SplitLaneGesture gesture;
    const SplitLaneGesture::Callbacks callbacks {
        [&](int note) { run.events.push_back("min " + std::to_string(note)); },
        [&](int note) { run.events.push_back("max " + std::to_string(note)); },
        [&](int row) { run.events.push_back("select " + std::to_string(row)); },
    };
    // The selection stays as passed in, even after a callback has reported a new note, so the
    // limits in each case are the starting ones.
    for (const auto& p : points)
        gesture.move(keys, channels, selection, p.x, p.y, callbacks);
    // Read before end, while the pointer still counts as down. The next line takes points.back(),
    // so the list must not be empty.
    run.heldAtEnd = gesture.heldHandle();
    gesture.end(channels, points.back().y, callbacks);
    return run;
}

TEST(SplitLaneGesture, HandlesMoveOnEveryStepAndLaneClicksSelect)
{
    const KeyboardLayout keys(21, 88, 1040.0); // keyX: 48 → 330, 72 → 610, 60 → 470
    const SplitLaneGesture::Selection second { 1, 48, 72 };
    using Events = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::optional<SplitLaneGesture::Selection> selection;
        std::vector<Point> points;
        Events events;
    };
    // Row 1 has its bar centred at y = 16, and a handle is grabbed within 12 across and 8 down. So
    // x = 325 catches the low handle at 330, and once held it follows even at y = 30. The note is
    // the nearest key: 472 lies closer to 60 (470) than to 61 (480). A gesture that grabbed a
    // handle selects no row when it ends.
    const Case cases[] = {
        { "the low handle follows the pointer, also to the same note",
          second, { { 330, 16 }, { 471, 16 }, { 472, 17 } }, { "min 48", "min 60", "min 60" } },
        { "the low handle stops at the high note", second, { { 330, 16 }, { 900, 16 } }, { "min 48", "min 72" } },
        { "the high handle stops at the low note", second, { { 610, 16 }, { 0, 16 } }, { "max 72", "max 48" } },
        { "a drag from elsewhere grabs the handle when it comes within reach",
          second, { { 200, 16 }, { 325, 16 }, { 470, 30 } }, { "min 48", "min 60" } },
        { "a click on a lane selects its row", second, { { 800, 15 } }, { "select 1" } },
        { "a click on the first row", second, { { 800, 3 } }, { "select 0" } },
        { "without a selected channel only the click selects", std::nullopt, { { 330, 16 } }, { "select 1" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drag(keys, 3, c.selection, c.points).events, c.events);
    }

    EXPECT_TRUE(drag(keys, 0, std::nullopt, { { 10, 5 } }).events.empty()); // no channels: nothing to select
    EXPECT_EQ(drag(keys, 3, second, { { 330, 16 } }).heldAtEnd, SplitLaneLayout::Handle::min);
}

} // namespace
} // namespace tavo
