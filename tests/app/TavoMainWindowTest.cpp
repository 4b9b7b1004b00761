/*
 * Checks the main window in two ways: one test opens a real window and reads its title, size and
 * colour, while the others call static functions of the window class with plain rectangles. Those
 * table tests open no window and so need no display. Their rows stand for screen areas and for
 * what a player or a window manager may do to a window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/TavoMainWindow.h"

namespace tavo {
namespace {

TEST(TavoMainWindow, OpensDarkAndTitledOnTheDisplay)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";

    TavoMainWindow window;
    // Runs the message loop for 200 ms, so that the events of opening are handled before the
    // window is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

    EXPECT_EQ(window.getName(), "TAVO");
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_TRUE(window.isVisible());
    EXPECT_GE(window.getWidth(), TavoMainWindow::minimumWidth);
    EXPECT_GE(window.getHeight(), TavoMainWindow::minimumHeight);
    EXPECT_LT(window.getBackgroundColour().getBrightness(), 0.15f);
}

TEST(TavoMainWindow, ItsLeastSizeIs1024By768UnlessTheDisplayShowsLess)
{
    struct Case
    {
        juce::Rectangle<int> visibleArea;
        juce::Point<int> least;
    };
    // Width and height are limited separately: an area of 1366 by 736 keeps the width of 1024 and
    // lowers only the height, to 736.
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, { 1024, 768 } },
        { { 0, 0, 1366, 768 }, { 1024, 768 } },
        { { 0, 32, 1366, 736 }, { 1024, 736 } }, // a laptop's screen under a desktop panel
        { { 0, 0, 800, 600 }, { 800, 600 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavoMainWindow::minimumSizeWithin(c.visibleArea), c.least) << c.visibleArea.toString();
}

// A window placed before its window manager reported the frame is placed again once it has, so that the frame
// fills the area, unless the player has moved or resized it meanwhile.
TEST(TavoMainWindow, OnceItsFrameIsKnownAWindowThePlayerLeftAloneIsPlacedAgain)
{
    const juce::Rectangle<int> area { 0, 32, 1366, 736 };
    const juce::BorderSize<int> frame { 20, 1, 5, 1 }; // top, left, bottom, right
    // The frame takes 1 + 1 from the width and 20 + 5 from the height, so this is 1364 by 711 at
    // (1, 52).
    const auto fitted = frame.subtractedFrom(area);
    struct Case
    {
        const char* what;
        juce::Rectangle<int> now;
        std::optional<juce::Rectangle<int>> placedAgain;
    };
    const Case cases[] = {
        { "where it was put", area, fitted },
        { "its frame put where it was (most window managers)", area.translated(1, 20), fitted },
        { "moved by the player", area.translated(40, 60), std::nullopt },
        { "moved up and left by the frame's size (no window manager's doing)", area.translated(-1, -20), std::nullopt },
        { "resized by the player", area.withSizeKeepingCentre(1200, 700), std::nullopt },
        { "made narrower by the player", area.withWidth(1300), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavoMainWindow::boundsOnceFrameKnown(area, area, c.now, frame), c.placedAgain) << c.what;
}

} // namespace
} // namespace tavo
