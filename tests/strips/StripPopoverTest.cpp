#include "strips/StripPopover.h"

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

// A popover inside a window under test: a test process is never the foreground application, and a loaded machine
// may stall a test for longer than JUCE's call-out launcher waits before closing its box in the background
// (200 ms). The popover stays until it is closed, however long the test takes.
TEST(StripPopover, APopoverInsideAComponentStaysOpenUntilClosed)
{
    juce::Component window;
    window.setSize(400, 300);
    juce::TextButton anchor("anchor");
    anchor.setBounds(20, 20, 80, 24);
    window.addAndMakeVisible(anchor);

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

} // namespace
} // namespace tavo::testing
