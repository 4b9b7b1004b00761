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

} // namespace
} // namespace tavo
