/*
 * Drives the menu controller's projection commands and checks what they leave in the application
 * state, in the projection window and in the menu bar. Rebuilds of the bar are only counted: they
 * wait in the rig's scheduler until a test runs it, so a check of the count also empties the
 * queue. The file panel is replaced by a queue of prepared answers, so no dialog opens.
 */
#include "app/NotificationCenter.h"
#include "app/TavoMenuController.h"

#include "engine/EngineTestSupport.h"
#include "model/AppStateTestSupport.h"
#include "visuals/TavoVisualProjectionWindowController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

namespace tavo {
namespace {

// The projection commands over a real application state and engine, with a projection controller of the
// test's own and a scripted open panel.
class TavoMenuControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
        engine = AudioEngine::create(rig.scheduler, testing::offlineOptions());
        rig.scheduler.runDue();
        projection.renderPath = StageSurface::RenderPath::software;
        menu.onRebuildMenuBar = [this] { ++rebuilds; };
        // An empty queue answers like a cancelled panel. The front answer is copied before it is
        // popped.
        menu.chooseVideoFile = [this]() -> std::optional<std::string> {
            auto answer = panelAnswers.empty() ? std::nullopt : panelAnswers.front();
            if (! panelAnswers.empty())
                panelAnswers.pop_front();
            return answer;
        };
        menu.install(state, engine);
        // Drops what installing counted, so each test starts from zero.
        rebuilds = 0;
    }

    // Runs the queued work, then returns the count and resets it, so the next call reports only
    // later rebuilds.
    int rebuildsAfterTheQueue()
    {
        rig.scheduler.runDue();
        return std::exchange(rebuilds, 0);
    }

    static juce::Displays::Display mainDisplay()
    {
        return *juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    }

    // The order of these members matters: the state comes from the rig, and the menu is built from
    // the center and the projection, so it stands after them and is destroyed before them.
    testing::AppStateRig rig;
    std::shared_ptr<AppState> state = rig.start();
    std::shared_ptr<AudioEngine> engine;
    TavoVisualProjectionWindowController projection;
    NotificationCenter center;
    TavoMenuController menu { center, projection };
    int rebuilds = 0;
    std::deque<std::optional<std::string>> panelAnswers;
};

TEST_F(TavoMenuControllerTest, OpenOnADisplayBeyondTheListUsesTheMainDisplayInFullScreen)
{
    const int displays = juce::Desktop::getInstance().getDisplays().displays.size();
    // Display indices start at 0, so the number of displays is the first one past the end. A text
    // and an empty value are no index either.
    for (const juce::var& item : { juce::var(displays), juce::var(99), juce::var("2"), juce::var() })
    {
        // Closes the window of the pass before, so that each item has to open its own.
        menu.closeVisualProjection();
        menu.openVisualProjection(item);
        auto* window = projection.window();
        ASSERT_NE(window, nullptr) << item.toString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isInFullScreen()) << item.toString();
        EXPECT_EQ(window->getScreenBounds(), mainDisplay().totalArea) << item.toString();
    }
    EXPECT_EQ(rebuildsAfterTheQueue(), 0) << "opening the projection leaves the menu bar as it is";

    // Without the state or the engine, nothing opens.
    menu.closeVisualProjection();
    menu.install(nullptr, engine);
    menu.openVisualProjection(0);
    menu.toggleVisualProjectionFullscreen();
    EXPECT_EQ(projection.window(), nullptr);
}

TEST_F(TavoMenuControllerTest, ToggleFullScreenOpensAWindowWhereNoneIsAndToggles)
{
    menu.closeVisualProjection(); // none open: nothing happens
    EXPECT_EQ(projection.window(), nullptr);

    menu.toggleVisualProjectionFullscreen();
    ASSERT_NE(projection.window(), nullptr);
    EXPECT_TRUE(projection.window()->isInFullScreen());
    menu.toggleVisualProjectionFullscreen();
    EXPECT_FALSE(projection.window()->isInFullScreen());
    // Out of full screen the window stays open and fills the user area, which leaves out desktop
    // panels, unlike the total area.
    EXPECT_EQ(projection.window()->getScreenBounds(), mainDisplay().userArea);

    menu.closeVisualProjection();
    EXPECT_EQ(projection.window(), nullptr);
    EXPECT_EQ(rebuildsAfterTheQueue(), 0);
}

TEST_F(TavoMenuControllerTest, BlendModeIsStoredAndReachesAnOpenProjection)
{
    menu.openVisualProjection(0);
    auto* window = projection.window();
    EXPECT_EQ(window->projectionView()->blendMode, VisualBlendMode::plusLighter);
    // Kept to show that a new blend mode leaves the open window where it is.
    const auto bounds = window->getBounds();

    menu.selectVisualBlendMode("screen");
    EXPECT_EQ(state->visualBlendMode.get(), VisualBlendMode::screen);
    EXPECT_EQ(window->projectionView()->blendMode, VisualBlendMode::screen);
    EXPECT_EQ(window->getBounds(), bounds);
    EXPECT_EQ(rebuildsAfterTheQueue(), 1);

    // Names must match exactly, including case; "add" resembles the menu's title for plusLighter,
    // not its stored name.
    for (const juce::var& wrong : { juce::var("Screen"), juce::var("add"), juce::var(1), juce::var() })
    {
        menu.selectVisualBlendMode(wrong);
        EXPECT_EQ(state->visualBlendMode.get(), VisualBlendMode::screen) << wrong.toString();
    }
    EXPECT_EQ(rebuildsAfterTheQueue(), 0) << "a wrong item changes nothing and rebuilds nothing";
}

TEST_F(TavoMenuControllerTest, BackgroundVideoIsChosenOrClearedAndReachesAnOpenProjection)
{
    menu.openVisualProjection(0);
    // The first call picks a file, the second is cancelled and must keep that file.
    panelAnswers = { std::string("/videos/loop.mov"), std::nullopt };
    menu.chooseVisualBackgroundVideo();
    EXPECT_EQ(state->visualBackgroundVideoPath.get(), std::optional<std::string>("/videos/loop.mov"));
    EXPECT_EQ(projection.window()->projectionView()->backgroundVideoPath, state->visualBackgroundVideoPath.get());
    EXPECT_EQ(rebuildsAfterTheQueue(), 1);

    menu.chooseVisualBackgroundVideo(); // cancelled
    EXPECT_EQ(state->visualBackgroundVideoPath.get(), std::optional<std::string>("/videos/loop.mov"));
    EXPECT_EQ(rebuildsAfterTheQueue(), 0);

    menu.clearVisualBackgroundVideo();
    EXPECT_FALSE(state->visualBackgroundVideoPath.get().has_value());
    EXPECT_FALSE(projection.window()->projectionView()->backgroundVideoPath.has_value());
    EXPECT_EQ(rebuildsAfterTheQueue(), 1);

    // The projection reads the settings through the menu controller; once the state is gone, the defaults.
    state->visualBlendMode = VisualBlendMode::multiply;
    // The test lets go of its pointer and expects the state to be gone, so the menu controller
    // must not keep it alive. Multiply was stored just before, so plusLighter below can only be
    // the default.
    state.reset();
    menu.closeVisualProjection();
    // Shown directly, since the menu's own command opens nothing without a state.
    projection.show(*engine, Language::english, std::nullopt, false);
    EXPECT_EQ(projection.window()->projectionView()->blendMode, VisualBlendMode::plusLighter);
}

} // namespace
} // namespace tavo
