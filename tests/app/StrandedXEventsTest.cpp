// Google Test first: Xlib's macros (None among them) would break its headers.
#include <gtest/gtest.h>

// JUCE's own X connection and Xlib, so the test can put a key on its way to a window of ours.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ModifierKeysSync.h"
#include "app/XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace tavo {
namespace {

struct KeyCounter : juce::Component
{
    int presses = 0;
    bool keyPressed(const juce::KeyPress&) override
    {
        ++presses;
        return true;
    }
};

bool pumpUntil(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a hang guard
    while (! condition() && std::chrono::steady_clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

// A window of ours, shown and settled (its exposure and first paint over), that counts the keys it gets.
struct ShownWindow
{
    KeyCounter window;

    ShownWindow()
    {
        window.setSize(120, 80);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        pumpUntil([&] { return window.isShowing(); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    }

    ::Window handle() const
    {
        return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window.getPeer()->getNativeHandle()));
    }
};

// Another client sends the window a key, and waits until the server has handled that: the key is then on JUCE's
// connection, ahead of the answer to any question JUCE's connection asks after this.
void sendKeyFromAnotherClient(::Window target)
{
    const std::unique_ptr<::Display, int (*)(::Display*)> sender(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(sender, nullptr);
    XEvent key {};
    key.xkey.type = 2; // Xlib's KeyPress, a name JUCE's headers take back for their own class
    key.xkey.display = sender.get();
    key.xkey.window = target;
    key.xkey.root = DefaultRootWindow(sender.get());
    key.xkey.time = CurrentTime;
    key.xkey.same_screen = True;
    key.xkey.keycode = XKeysymToKeycode(sender.get(), XK_3);
    ASSERT_NE(XSendEvent(sender.get(), target, False, KeyPressMask, &key), 0);
    XSync(sender.get(), False);
}

::Display* juceDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

// A key on its way to a window of ours when the sync asks the server what is held is still handed to the window,
// though nothing the server sends afterwards wakes the window's event reading (the window neither moves nor
// redraws): the live keys typed into a still projection went unread until something else happened.
TEST(ModifierKeysSync, AKeyOnItsWayWhenTheSyncAsksTheServerStillReachesItsWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    ShownWindow shown;
    ASSERT_TRUE(shown.window.isShowing());
    ASSERT_NO_FATAL_FAILURE(sendKeyFromAnotherClient(shown.handle()));

    ModifierKeysSync::followServer();
    EXPECT_TRUE(pumpUntil([&] { return shown.window.presses == 1; }))
        << "the key reached the window " << shown.window.presses << " times";
}

// The same for a round trip on JUCE's connection made by anyone (JUCE itself asks where the mouse is several times
// a second for its tooltips): while the watch lives, the key it took off the socket still reaches the window.
TEST(XEventQueueWatch, AKeyTakenOffTheSocketByAnyRoundTripStillReachesItsWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    ShownWindow shown;
    ASSERT_TRUE(shown.window.isShowing());
    const XEventQueueWatch watch;
    ASSERT_NO_FATAL_FAILURE(sendKeyFromAnotherClient(shown.handle()));

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync(juceDisplay(), False); // a round trip that reads the key into Xlib's queue
        ASSERT_GT(XEventsQueued(juceDisplay(), QueuedAlready), 0) << "the key waits in Xlib's queue";
    }
    EXPECT_TRUE(pumpUntil([&] { return shown.window.presses == 1; }))
        << "the key reached the window " << shown.window.presses << " times";
}

} // namespace
} // namespace tavo
