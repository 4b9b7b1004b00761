/*
 * Checks liveKeyAction, which turns one key event into a live mode action, against a table of
 * named cases. Each row pairs an event built by key() with the action it should give, and a single
 * loop compares them. The function is called directly, with no window or message loop. Rows for
 * unmapped keys and modifier combinations matter as much as the mapped ones, since they pin down
 * what live mode must leave alone.
 */
#include "app/LiveKeyMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Kind = LiveKeyAction::Kind;
using Arrow = LiveKeyEvent::Arrow;

struct KeyCase
{
    std::string name;
    LiveKeyEvent event;
    // Left as {}, it stands for a key that live mode does not handle.
    LiveKeyAction action;
};

// The defaults describe a plain key press, so a row spells out only the modifiers or arrow it is
// about.
LiveKeyEvent key(std::optional<std::string> characters, bool command = false, bool control = false,
                 bool option = false, Arrow arrow = Arrow::none)
{
    return { std::move(characters), command, control, option, arrow };
}

TEST(LiveKeyMap, MapsEachKeyAsTheLiveModeTableSays)
{
    // Strip indexes count from zero, so "1" gives 0 and "9" gives 8, while "0" is the master and
    // has no solo. Characters are matched as typed: Shift+1 arrives as "!" and maps to nothing.
    const std::vector<KeyCase> cases {
        { "no characters", key(std::nullopt), {} },
        { "Cmd+1 solos strip 1", key("1", true), { Kind::toggleExclusiveSolo, 0 } },
        { "Cmd+9 solos strip 9", key("9", true), { Kind::toggleExclusiveSolo, 8 } },
        { "Cmd+0 is out of range", key("0", true), {} },
        { "Cmd+P is not a number", key("p", true), {} },
        { "Cmd with an empty key", key("", true), {} },
        { "Cmd+Shift+1 gives ! on a US layout", key("!", true), {} },
        { "Cmd+Control+1", key("1", true, true), {} },
        { "Cmd+Option+1", key("1", true, false, true), {} },
        { "Control+1", key("1", false, true), {} },
        { "Option+1", key("1", false, false, true), {} },
        { "Control+P", key("p", false, true), {} },
        { "P panics", key("p"), { Kind::panic } },
        { "Shift+P panics", key("P"), { Kind::panic } },
        { "Space panics", key(" "), { Kind::panic } },
        { "Down Arrow", key("", false, false, false, Arrow::down), { Kind::nextSong } },
        { "Up Arrow", key("", false, false, false, Arrow::up), { Kind::previousSong } },
        { "Option+Down Arrow", key("", false, false, true, Arrow::down), {} },
        { "0 mutes the master", key("0"), { Kind::toggleMasterMute } },
        { "1 mutes strip 1", key("1"), { Kind::toggleStripMute, 0 } },
        { "9 mutes strip 9", key("9"), { Kind::toggleStripMute, 8 } },
        { "Shift+1 gives !", key("!"), {} },
        { "another letter", key("q"), {} },
        { "two digits", key("12"), {} },
        { "Cmd with two digits", key("12", true), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(liveKeyAction(c.event), c.action) << c.name;
}

} // namespace
} // namespace tavo
