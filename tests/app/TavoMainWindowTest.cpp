#include <gtest/gtest.h>

#include <cstdlib>

#include "app/TavoMainWindow.h"

namespace tavo {
namespace {

TEST(TavoMainWindow, OpensDarkAndTitledOnTheDisplay)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";

    TavoMainWindow window;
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
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, { 1024, 768 } },
        { { 0, 0, 1366, 768 }, { 1024, 768 } },
        { { 0, 32, 1366, 736 }, { 1024, 736 } }, // a laptop's screen under a desktop panel
        { { 0, 0, 800, 600 }, { 800, 600 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavoMainWindow::minimumSizeWithin(c.visibleArea), c.least) << c.visibleArea.toString();
}

} // namespace
} // namespace tavo
