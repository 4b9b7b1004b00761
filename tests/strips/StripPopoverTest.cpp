#include "strips/StripPopover.h"

#include "StripTestSupport.h"
#include "strips/AudioEffectRack.h"
#include "strips/InstrumentPicker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo::testing {
namespace {

// Runs the message loop for a while (real time: what it waits out is a JUCE timer).
void runMessageLoop(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// A window with a button for popovers to point at.
struct WindowWithAnchor
{
    WindowWithAnchor()
    {
        window.setSize(400, 300);
        anchor.setBounds(20, 20, 80, 24);
        window.addAndMakeVisible(anchor);
    }
    juce::Component window;
    juce::TextButton anchor { "anchor" };
};

// A popover inside a window under test: a test process is never the foreground application, and a loaded machine
// may stall a test for longer than JUCE's call-out launcher waits before closing its box in the background
// (200 ms). The popover stays until it is closed, however long the test takes.
TEST(StripPopover, APopoverInsideAComponentStaysOpenUntilClosed)
{
    WindowWithAnchor test;
    auto& window = test.window;
    auto& anchor = test.anchor;

    StripPopover popover;
    auto content = std::make_unique<juce::Component>();
    content->setSize(120, 80);
    const juce::Component::SafePointer<juce::Component> shown(content.get());
    popover.open(anchor, std::move(content));
    ASSERT_TRUE(popover.isOpen());
    EXPECT_EQ(popover.content(), shown.getComponent());
    EXPECT_EQ(shown->getTopLevelComponent(), &window);

    runMessageLoop(600);
    EXPECT_TRUE(popover.isOpen());
    EXPECT_EQ(popover.content(), shown.getComponent());

    popover.close();
    EXPECT_FALSE(popover.isOpen());
    EXPECT_EQ(popover.content(), nullptr);
    runMessageLoop(50);
    EXPECT_EQ(shown, nullptr) << "the box and its content are deleted by the message loop";
}

// Content that counts its paints, standing in for a picker that paints from its strip's state.
class PaintCounter final : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colours::grey);
    }
    int paints = 0;
};

// The strip closes its popover as it goes, and the state the content paints from goes with it; the box itself is
// deleted later by the message loop. A repaint that was pending when the box closed must not reach the content.
TEST(StripPopover, APopoverClosedOnTheDesktopPaintsNothingMore)
{
    WindowWithAnchor test;
    auto& window = test.window;
    auto& anchor = test.anchor;
    window.addToDesktop(juce::ComponentPeer::windowHasDropShadow);
    window.setVisible(true);

    StripPopover popover;
    auto content = std::make_unique<PaintCounter>();
    content->setSize(120, 80);
    const juce::Component::SafePointer<PaintCounter> shown(content.get());
    popover.open(anchor, std::move(content));
    ASSERT_TRUE(popover.isOpen());
    ASSERT_NE(shown->getPeer(), nullptr) << "a popover of a window on the desktop is a window of its own";
    for (int i = 0; i < 2000 && shown != nullptr && shown->paints == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    ASSERT_NE(shown, nullptr);
    ASSERT_GT(shown->paints, 0);

    shown->repaint();
    const int paintsWhenClosed = shown->paints;
    popover.close();
    // A hidden window still paints, at the next vertical blank, the regions that were pending when it hid.
    EXPECT_EQ(shown->getPeer(), nullptr) << "the closed box left a window that can still paint its content";
    if (auto* peer = shown->getPeer())
        peer->performAnyPendingRepaintsNow();
    EXPECT_EQ(shown->paints, paintsWhenClosed);

    for (int i = 0; i < 2000 && shown != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(shown, nullptr) << "the box and its content are deleted by the message loop";
}

// A strip's popover keeps the keyboard in its search field: it has it as soon as the popover opens, and when the
// popover's window gets the keyboard back from the X server it goes there again, never to a button or the list,
// whatever had it before. JUCE gives a window that gets the keyboard back to the control that had it when the window
// last lost it, even where the player has clicked into the search since: the keys typed next were lost.
class StripPopoverKeyboard : public StripFixture
{
};

TEST_F(StripPopoverKeyboard, ThePickerAndTheRackKeepTheKeyboardInTheirSearchField)
{
    auto& state = *appState;
    AudioEffectRack::Actions noRackActions;
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::Component>()> make;
        std::function<juce::TextEditor&(juce::Component&)> field;
    };
    const std::vector<Case> cases {
        { "the instrument picker",
          [&] { return std::make_unique<InstrumentPicker>(state, InstrumentPicker::Actions {}); },
          [](juce::Component& c) -> juce::TextEditor& { return static_cast<InstrumentPicker&>(c).search().searchField(); } },
        { "the effect rack with an effect loaded",
          [&] {
              auto rack = std::make_unique<AudioEffectRack>("Effects", juce::Colours::orange,
                                                            Binding<std::string>::holding(""), noRackActions);
              rack->setSlots({ AudioPluginSlot("/lv2/delay", "Delay", "Maker", std::nullopt) });
              return rack;
          },
          [](juce::Component& c) -> juce::TextEditor& { return static_cast<AudioEffectRack&>(c).search().searchField(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WindowWithAnchor test;
        auto& window = test.window;
        window.addToDesktop(juce::ComponentPeer::windowHasDropShadow);
        window.setVisible(true);

        StripPopover popover;
        auto content = c.make();
        const juce::Component::SafePointer<juce::Component> shown(content.get());
        auto& field = c.field(*content);
        popover.open(test.anchor, std::move(content));
        ASSERT_TRUE(popover.isOpen());
        auto* boxWindow = shown->getPeer();
        ASSERT_NE(boxWindow, nullptr);
        for (int i = 0; i < 2000 && ! field.hasKeyboardFocus(false); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        EXPECT_TRUE(field.hasKeyboardFocus(false)) << "the search has the keyboard when the popover opens";

        // The popover's window loses the keyboard, the player clicks into the search, and the window's focus-in
        // event comes after.
        boxWindow->handleFocusLoss();
        field.grabKeyboardFocus();
        boxWindow->handleFocusGain();
        EXPECT_TRUE(field.hasKeyboardFocus(false)) << "the search keeps the keyboard";
        window.getPeer()->handleKeyPress(juce::KeyPress('z', 0, 'z'));
        EXPECT_EQ(field.getText(), "z") << "a key pressed while the blocked window has the X focus reaches the search";
        window.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        for (int i = 0; i < 2000 && popover.isOpen(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        EXPECT_FALSE(popover.isOpen()) << "Escape in the search closes the popover";
        popover.close();
        for (int i = 0; i < 2000 && shown != nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
}

} // namespace
} // namespace tavo::testing
