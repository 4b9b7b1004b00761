// The real Tavo program's menu bar under a window manager (openbox), driven with xdotool as a player would.
#include "TavoDriver.h"

#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace tavo::testing {
namespace {

constexpr int helpMenu = 6;

class MenusEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = whyNoWindowManagerRig())
            GTEST_SKIP() << *why;
    }

    void TearDown() override
    {
        if (HasFailure() && tavo != nullptr)
            std::printf("What Tavo printed:\n%s\n", readText(root / "tavo-output.txt").c_str());
        tavo.reset();
        std::filesystem::remove_all(root);
    }

    void start()
    {
        tavo = std::make_unique<TavoProcess>(root, root / "tavo-output.txt");
        ASSERT_TRUE(tavo->started());
        window = waitForMainWindow(*tavo);
        ASSERT_FALSE(window.empty()) << tavo->state();
    }

    std::filesystem::path root = makeUniqueTempFolder("tavo-menus-e2e").getFullPathName().toStdString();
    std::unique_ptr<TavoProcess> tavo;
    std::string window;
};

// Right after the start, while the output opens and the default setlist is built, the bar already shows its
// titles: one click on a title, as soon as the window shows, opens its menu, and the menu stays open for the
// keys that choose from it.
TEST_F(MenusEndToEnd, OneClickOnATitleAsSoonAsTheWindowShowsOpensItsMenu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return menuBarIsPainted(window); })) << pictureOfTheScreen();
    EXPECT_TRUE(menuBarShowsItsTitles(window)) << "the bar is painted with its titles: " << pictureOfTheScreen();
    const auto title = menuTitleCentre(helpMenu);
    xdotool("mousemove --window " + window + " " + std::to_string(title.x) + " " + std::to_string(title.y)
            + " click 1");
    ASSERT_TRUE(waitFor([&] { return menuShowsBelowItsTitle(window, helpMenu); }, std::chrono::seconds(30)))
        << "one click opens the menu; the screen: " << pictureOfTheScreen();
    xdotool("key Down Return"); // its first item: the help window
    EXPECT_TRUE(waitFor([&] { return windowsOf(tavo->id()).size() > 1; }, std::chrono::seconds(30)))
        << "the menu stayed open and its item was chosen; the screen: " << pictureOfTheScreen();
}

} // namespace
} // namespace tavo::testing
