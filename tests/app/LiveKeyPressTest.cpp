#include "app/LiveKeyPress.h"
#include "app/LiveKeyboardCaptureView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Kind = LiveKeyAction::Kind;

// Key presses as JUCE 7.0.5's X11 peer delivers them (key code, modifiers, typed character), through the key
// catcher's own reading into the key map. X11 types a key held with Ctrl as a control character: Ctrl+2 gives
// 0x00, Ctrl+3 to Ctrl+7 give 0x1B to 0x1F and Ctrl+8 gives 0x7F; the peer takes the key code of the first two
// kinds from the key itself, but passes 0x7F on as the key code.
TEST(LiveKeyPress, TheCatcherReadsEachKeyByItsKeyCodeAsTheLinuxPeerDeliversIt)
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
    std::vector<Case> cases {
        { "Ctrl+1 types 1", juce::KeyPress('1', ctrl, '1'), { Kind::toggleExclusiveSolo, 0 } },
        { "Ctrl+2 types 0x00", juce::KeyPress('2', ctrl, 0x00), { Kind::toggleExclusiveSolo, 1 } },
        { "Ctrl+8 types 0x7F, its key code too", juce::KeyPress(0x7f, ctrl, 0x7f), { Kind::toggleExclusiveSolo, 7 } },
        { "Ctrl+9 types 9", juce::KeyPress('9', ctrl, '9'), { Kind::toggleExclusiveSolo, 8 } },
        { "0", juce::KeyPress('0', 0, '0'), { Kind::toggleMasterMute } },
        { "P", juce::KeyPress('p', 0, 'p'), { Kind::panic } },
        { "Shift+P", juce::KeyPress('P', shift, 'P'), { Kind::panic } },
        { "Space", juce::KeyPress(juce::KeyPress::spaceKey, 0, ' '), { Kind::panic } },
        { "Up", juce::KeyPress(juce::KeyPress::upKey), { Kind::previousSong } },
        { "Down", juce::KeyPress(juce::KeyPress::downKey), { Kind::nextSong } },
        { "Shift+1 types !", juce::KeyPress('!', shift, '!'), {} },
        { "Ctrl+Shift+1 types !", juce::KeyPress('!', ctrl | shift, '!'), {} },
        { "Ctrl+Shift+8 types *", juce::KeyPress('*', ctrl | shift, '*'), {} },
        { "DEL without Ctrl is no digit", juce::KeyPress(0x7f, 0, 0x7f), {} },
        { "Alt+1", juce::KeyPress('1', alt, '1'), {} },
        { "Ctrl+Alt+8", juce::KeyPress(0x7f, ctrl | alt, 0x7f), {} },
        { "Ctrl+P types 0x10", juce::KeyPress('p', ctrl, 0x10), {} },
        { "Ctrl+Space types 0x00", juce::KeyPress(juce::KeyPress::spaceKey, ctrl, 0x00), {} },
        { "Alt+Up", juce::KeyPress(juce::KeyPress::upKey, alt, 0), {} },
        { "Escape (Ctrl+3's character, not its key)", juce::KeyPress(juce::KeyPress::escapeKey, ctrl, 0x1b), {} },
        { "Delete", juce::KeyPress(juce::KeyPress::deleteKey, ctrl, 0x7f), {} },
        { "F1", juce::KeyPress(juce::KeyPress::F1Key), {} },
        { "Return", juce::KeyPress(juce::KeyPress::returnKey, 0, '\r'), {} },
    };
    for (char digit = '1'; digit <= '9'; ++digit)
        cases.push_back({ std::string(1, digit), juce::KeyPress(digit, 0, digit), { Kind::toggleStripMute, digit - '1' } });
    for (char digit = '3'; digit <= '7'; ++digit)
        cases.push_back({ std::string("Ctrl+") + digit + " types a control character",
                          juce::KeyPress(digit, ctrl, static_cast<juce::juce_wchar>(0x1b + digit - '3')),
                          { Kind::toggleExclusiveSolo, digit - '1' } });

    LiveKeyboardCaptureView catcher;
    catcher.setEnabledForLiveMode(true);
    LiveKeyAction read;
    catcher.onKeyDown = [&read](const LiveKeyEvent& event) {
        read = liveKeyAction(event);
        return read.kind != Kind::notHandled;
    };
    for (const auto& c : cases)
    {
        read = {};
        EXPECT_EQ(catcher.keyPressed(c.key), c.action.kind != Kind::notHandled) << c.name;
        EXPECT_EQ(read, c.action) << c.name;
        EXPECT_EQ(liveKeyAction(liveKeyEventFor(c.key)), c.action) << c.name << ", read alone";
    }

    const auto ctrlP = liveKeyEventFor(juce::KeyPress('p', ctrl, 0x10));
    EXPECT_EQ(ctrlP.characters, std::optional<std::string>("p"));
    EXPECT_TRUE(ctrlP.command);
    EXPECT_FALSE(ctrlP.control) << "no key stands for the other platform's Control";
}

} // namespace
} // namespace tavo
