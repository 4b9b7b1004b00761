#include "app/LiveKeyPress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Kind = LiveKeyAction::Kind;

// Key presses as JUCE delivers them on Linux (key code, modifiers, typed character), through the key map.
TEST(LiveKeyPress, CtrlIsCommandAltIsOptionAndLettersHeldWithCtrlReadAsLetters)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        std::string name;
        juce::KeyPress key;
        LiveKeyAction action;
    };
    const std::vector<Case> cases {
        { "1", juce::KeyPress('1', 0, '1'), { Kind::toggleStripMute, 0 } },
        { "Ctrl+3", juce::KeyPress('3', ctrl, '3'), { Kind::toggleExclusiveSolo, 2 } },
        { "Ctrl+Shift+1 types !", juce::KeyPress('!', ctrl | shift, '!'), {} },
        { "Alt+1", juce::KeyPress('1', alt, '1'), {} },
        { "Ctrl+Alt+1", juce::KeyPress('1', ctrl | alt, '1'), {} },
        { "P", juce::KeyPress('p', 0, 'p'), { Kind::panic } },
        { "Shift+P", juce::KeyPress('P', shift, 'P'), { Kind::panic } },
        { "Ctrl+P types a control character", juce::KeyPress('p', ctrl, 0x10), {} },
        { "Space", juce::KeyPress(juce::KeyPress::spaceKey, 0, ' '), { Kind::panic } },
        { "Down", juce::KeyPress(juce::KeyPress::downKey), { Kind::nextSong } },
        { "Up", juce::KeyPress(juce::KeyPress::upKey), { Kind::previousSong } },
        { "Alt+Up", juce::KeyPress(juce::KeyPress::upKey, alt, 0), {} },
        { "F1", juce::KeyPress(juce::KeyPress::F1Key), {} },
        { "Return", juce::KeyPress(juce::KeyPress::returnKey, 0, '\r'), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(liveKeyAction(liveKeyEventFor(c.key)), c.action) << c.name;

    const auto ctrlP = liveKeyEventFor(juce::KeyPress('p', ctrl, 0x10));
    EXPECT_EQ(ctrlP.characters, std::optional<std::string>("p"));
    EXPECT_TRUE(ctrlP.command);
    EXPECT_FALSE(ctrlP.control) << "no key stands for the other platform's Control";
}

} // namespace
} // namespace tavo
