/*
 * Tests the projection from its content up to its window, with a real engine on a virtual
 * scheduler. The first fixture builds views directly and drives them through the engine's
 * activePlayers list, which decides between the stage and what is shown without clips. The second
 * adds a window controller and checks which of title, place, visibility and content each command
 * may change. Pixels are read from frames the view has drawn, and tests that need a screen skip
 * themselves where there is none.
 */
#include "StageTestSupport.h"
#include "VisualClipFiles.h"

#include "engine/EngineTestSupport.h"
#include "model/AppStateTestSupport.h"
#include "visuals/TavoVisualEngine.h"
#include "visuals/TavoVisualProjectionView.h"
#include "visuals/TavoVisualProjectionWindowController.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using testing::VisualClipFiles;
using Content = TavoVisualProjectionView::Content;
using Path = StageSurface::RenderPath;

class ProjectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! VisualClipFiles::available())
            GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
        engine = AudioEngine::create(scheduler, testing::offlineOptions());
        // Runs what is already due on the virtual scheduler, so that a test body starts after it.
        scheduler.runDue();
    }

    TavoVisualEngine& visuals() { return engine->visualEngine(); }

    // Only makes the clip and shows it: the caller still has to put it into activePlayers, and the
    // decoder may not have a picture yet, so tests that look at pixels poll for them.
    std::shared_ptr<TavoVisualClipPlayer> shownClip(const std::string& name)
    {
        auto clip = TavoVisualClipPlayer::make(VisualClipMapping(60, VisualClipFiles::path(name), VisualTriggerMode::hold),
                                               visuals().playerContext());
        clip->show();
        return clip;
    }

    // Declared before engine, which is created with it: members are destroyed in reverse order, so
    // the fixture lets go of the engine first.
    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
};

TEST_F(ProjectionTest, ShowsTheStageWhileClipsAreActiveElseTheBackgroundElseTheTitle)
{
    struct Case
    {
        const char* name;
        bool clipsActive;
        std::optional<std::string> background;
        Content content;
    };
    const std::string video = VisualClipFiles::path("blue.mp4");
    // The background is chosen by the setting alone: a path to a file that is not there still
    // gives background content and not the title.
    const std::vector<Case> cases {
        { "clips and a background", true, video, Content::stage },
        { "clips, no background", true, std::nullopt, Content::stage },
        { "a background", false, video, Content::background },
        { "a background that is not there", false, VisualClipFiles::path("missing.mp4"), Content::background },
        { "an empty background path", false, std::string(), Content::title },
        { "nothing", false, std::nullopt, Content::title },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        visuals().activePlayers = c.clipsActive ? std::vector { shownClip("red.mp4") }
                                                : std::vector<std::shared_ptr<TavoVisualClipPlayer>> {};
        // Built after activePlayers is set, so this checks the content a view starts with; the
        // next test checks how a living view follows the list.
        TavoVisualProjectionView view(visuals(), Language::english, VisualBlendMode::screen, c.background, Path::software);
        EXPECT_EQ(view.content(), c.content);
        if (c.content == Content::stage)
        {
            ASSERT_NE(view.stageView(), nullptr);
            EXPECT_EQ(view.stageView()->blendMode(), VisualBlendMode::screen);
            EXPECT_EQ(view.stageView()->players(), visuals().activePlayers.get());
        }
    }
    visuals().activePlayers = std::vector<std::shared_ptr<TavoVisualClipPlayer>> {};
}

TEST_F(ProjectionTest, FollowsTheActiveClipsAndRestartsTheBackgroundAfterThem)
{
    if (! testing::hasDisplay())
        GTEST_SKIP() << "the background plays only on screen (the test command runs this under Xvfb)";
    TavoVisualProjectionView view(visuals(), Language::english, VisualBlendMode::normal,
                                  VisualClipFiles::path("blue.mp4"), Path::software);
    testing::OnDesktop shown(view, 320, 180);
    ASSERT_EQ(view.content(), Content::background);
    // The player does not have to be there as soon as the background view is, so wait for it
    // before keeping it for the comparison below.
    ASSERT_TRUE(testing::runUntil([&] { return view.backgroundView()->player() != nullptr; }));
    const auto firstBackground = view.backgroundView()->player();

    const auto clip = shownClip("red.mp4");
    visuals().activePlayers = std::vector { clip };
    // No waiting here: assigning the list has already switched the content when the assignment
    // returns.
    EXPECT_EQ(view.content(), Content::stage);
    EXPECT_EQ(view.backgroundView(), nullptr);
    EXPECT_EQ(view.stageView()->players().size(), 1u);

    visuals().activePlayers = std::vector<std::shared_ptr<TavoVisualClipPlayer>> {};
    ASSERT_EQ(view.content(), Content::background);
    ASSERT_TRUE(testing::runUntil([&] { return view.backgroundView()->player() != nullptr; }));
    // A different player is the sign of a restart; the same one would mean that the old playback
    // had been resumed.
    EXPECT_NE(view.backgroundView()->player(), firstBackground) << "a new player, from the beginning";
    // Polled, because frames can be drawn before the video has delivered its first picture. The
    // point is the middle of the 320 by 180 view, and the margin of 24 leaves room for colour
    // changes in encoding and decoding.
    EXPECT_TRUE(testing::runUntil([&] {
        const auto frame = testing::nextDrawnFrame(view);
        return frame.has_value() && testing::within(testing::pixelAt(*frame, 160, 90), { 0, 0, 255 }, 24);
    })) << "the background video is drawn";
}

TEST_F(ProjectionTest, TheTitleIsDimOnBlackAndAMissingBackgroundIsBlackWithOneLine)
{
    TavoVisualProjectionView title(visuals(), Language::english, VisualBlendMode::normal, std::nullopt, Path::software);
    title.setSize(640, 360);
    const auto image = testing::nextDrawnFrame(title);
    ASSERT_TRUE(image.has_value());
    // The title is white on black, so the red channel alone tells its brightness. White at 0.2
    // opacity gives 255 * 0.2 = 51; the upper bound of 52 leaves one step for rounding, and the
    // lower bound only asks that something is visible.
    int brightest = 0;
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            brightest = std::max(brightest, testing::pixelAt(*image, x, y).r);
    EXPECT_GT(brightest, 30) << "the title is drawn";
    EXPECT_LE(brightest, 52) << "white at 0.2 opacity";
    EXPECT_EQ(testing::pixelAt(*image, 5, 5), (testing::Rgb { 0, 0, 0 }));

    // A return and not a skip, since the title half of the test has already run and its result
    // should count.
    if (! testing::hasDisplay())
        return;
    // The process id keeps the name from matching a file that happens to exist.
    const std::string missing = VisualClipFiles::path("not-there-" + std::to_string(::getpid()) + ".mp4");
    // The view lives and dies inside the lambda, so its output from construction to destruction is
    // captured. A failed ASSERT leaves only the lambda; the count after it is still checked.
    const std::string output = testing::capturedOutput([&] {
        TavoVisualProjectionView view(visuals(), Language::english, VisualBlendMode::normal, missing, Path::software);
        testing::OnDesktop shown(view, 320, 180);
        const auto frame = testing::nextDrawnFrame(view);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(view.content(), Content::background);
        EXPECT_EQ(testing::pixelAt(*frame, 160, 90), (testing::Rgb { 0, 0, 0 })) << "black, not the title";
    });
    // Exactly one line: the missing file must be reported, but not again for every frame.
    EXPECT_EQ(testing::linesMentioning(output, missing), 1) << output;
}

TEST_F(ProjectionTest, AVideoThatCannotBePlayedIsBlackWithOneLine)
{
    if (! testing::hasDisplay())
        GTEST_SKIP() << "the background plays only on screen (the test command runs this under Xvfb)";
    const testing::Rgb black { 0, 0, 0 };
    for (const char* name : { "text.mp4", "empty.mp4", "cut.mp4" })
    {
        SCOPED_TRACE(name);
        const std::string path = VisualClipFiles::path(name);
        const std::string background = testing::capturedOutput([&] {
            TavoVisualProjectionView view(visuals(), Language::english, VisualBlendMode::normal, path, Path::software);
            testing::OnDesktop shown(view, 320, 180);
            ASSERT_EQ(view.content(), Content::background);
            // Opening fails some time after the view is shown, and until then there may be no
            // player at all, hence the null check before the status is read.
            ASSERT_TRUE(testing::runUntil([&] {
                const auto player = view.backgroundView()->player();
                return player != nullptr && player->status() == ClipDecoder::Status::failed;
            }));
            const auto frame = testing::nextDrawnFrame(view);
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(testing::pixelAt(*frame, 160, 90), black) << "black, not the title";
        });
        EXPECT_EQ(testing::linesMentioning(background, path), 1) << background;

        // As a clip on the stage it is a black layer: screened over a clip it changes nothing, laid over it
        // normally it covers it.
        const std::string stage = testing::capturedOutput([&] {
            // Made inside this second capture, so that the line about its path is counted here and
            // not with the background's.
            const auto broken = shownClip(name);
            ASSERT_NE(broken, nullptr);
            ASSERT_TRUE(testing::runUntil([&] { return broken->status() == ClipDecoder::Status::failed; }));
            // The list runs from bottom to top: the broken clip lies over the red one.
            visuals().activePlayers = std::vector { shownClip("red.mp4"), broken };
            for (const auto mode : { VisualBlendMode::screen, VisualBlendMode::normal })
            {
                TavoVisualProjectionView view(visuals(), Language::english, mode, std::nullopt, Path::software);
                view.setSize(320, 180);
                const bool red = mode == VisualBlendMode::screen;
                // The red clip was not waited for, so the first frames may come before its
                // picture.
                EXPECT_TRUE(testing::runUntil([&] {
                    const auto frame = testing::nextDrawnFrame(view);
                    return frame.has_value()
                           && testing::within(testing::pixelAt(*frame, 160, 90), red ? testing::Rgb { 255, 0, 0 } : black, 24);
                })) << (red ? "screen" : "normal");
            }
            // The next name expects a background at the start of its round; with clips still
            // active its view would show the stage instead.
            visuals().activePlayers = std::vector<std::shared_ptr<TavoVisualClipPlayer>> {};
        });
        EXPECT_EQ(testing::linesMentioning(stage, path), 1) << stage;
    }
}

// Adds the controller and needs a real display, because these tests read positions, visibility and
// full screen state from an actual window.
class ProjectionWindowTest : public ProjectionTest
{
protected:
    void SetUp() override
    {
        if (! testing::hasDisplay())
            GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
        // A skip inside the base returns from that call only, so the line after it still runs; it
        // must not touch engine, which is then null.
        ProjectionTest::SetUp();
        // Set before the first show, so that the views the controller makes take the software
        // path.
        controller.renderPath = Path::software;
    }

    // Returns a copy, which stays valid if the desktop rebuilds its list of displays. The pointer
    // is dereferenced unchecked, which relies on the display check in SetUp.
    juce::Displays::Display mainDisplay() const { return *juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(); }

    // As a member of the derived class it is destroyed before the engine and the scheduler of the
    // base.
    TavoVisualProjectionWindowController controller;
};

TEST_F(ProjectionWindowTest, KeepsTheTitleOfItsFirstLanguageUntilTheCloseCommand)
{
    controller.show(*engine, Language::spanish, std::nullopt, false);
    auto* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Proyeccion visual");
    EXPECT_TRUE(window->isVisible());

    // Its own close button hides it; shown again in English it is the same window, still in Spanish.
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    controller.show(*engine, Language::english, std::nullopt, false);
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getName(), "Proyeccion visual");
    EXPECT_EQ(window->projectionView()->language, Language::english) << "the content follows the language passed";

    // Unlike the close button this discards the window, so the next show makes a new one and
    // titles it in the language given then. The pointer taken above must not be used after this,
    // hence controller.window() below.
    controller.closeWindow();
    EXPECT_EQ(controller.window(), nullptr);
    controller.show(*engine, Language::german, std::nullopt, false);
    EXPECT_EQ(controller.window()->getName(), "Visual-Projektion");
}

TEST_F(ProjectionWindowTest, RefreshGivesNewContentWithoutShowingMovingOrRetitling)
{
    controller.refresh(*engine, Language::english);
    EXPECT_EQ(controller.window(), nullptr) << "no window: nothing";

    TavoVisualProjectionWindowController::Settings settings { VisualBlendMode::multiply, std::nullopt };
    // Captures settings by reference: assigning to the variable later changes what the next
    // refresh reads, without setting the source again.
    controller.settingsSource = [&] { return std::optional(settings); };
    controller.show(*engine, Language::french, mainDisplay(), false);
    auto* window = controller.window();
    EXPECT_EQ(window->projectionView()->blendMode, VisualBlendMode::multiply);
    // Moved and hidden by hand first, so that a refresh which placed or showed the window would be
    // noticed.
    window->setBounds(100, 120, 700, 400);
    window->closeButtonPressed();
    const auto* before = window->projectionView();

    settings = { VisualBlendMode::screen, std::string("/videos/loop.mov") };
    controller.refresh(*engine, Language::english);
    EXPECT_NE(window->projectionView(), before);
    EXPECT_EQ(window->projectionView()->blendMode, VisualBlendMode::screen);
    EXPECT_EQ(window->projectionView()->backgroundVideoPath, std::optional<std::string>("/videos/loop.mov"));
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(100, 120, 700, 400));
    EXPECT_FALSE(window->isVisible());
    // The title is still that of the French show, although the refresh asked for English.
    EXPECT_EQ(window->getName(), "Projection visuelle");

    // Without settings (the application state is gone): plusLighter and no background.
    controller.settingsSource = [] { return std::optional<TavoVisualProjectionWindowController::Settings> {}; };
    controller.refresh(*engine, Language::english);
    EXPECT_EQ(window->projectionView()->blendMode, VisualBlendMode::plusLighter);
    EXPECT_FALSE(window->projectionView()->backgroundVideoPath.has_value());
}

TEST_F(ProjectionWindowTest, PlacesItselfOnTheDisplayAndEntersFullScreenOnce)
{
    const auto display = mainDisplay();
    controller.show(*engine, Language::english, std::nullopt, false);
    auto* window = controller.window();
    EXPECT_EQ(window->getScreenBounds(), display.userArea) << "a window without a size goes to the main display";
    window->setBounds(50, 60, 800, 450);
    // Neither a display nor full screen is asked for, so the bounds set by hand count as the
    // user's choice.
    controller.show(*engine, Language::english, std::nullopt, false);
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(50, 60, 800, 450)) << "no display given: stays";

    controller.show(*engine, Language::english, display, true);
    EXPECT_TRUE(window->isInFullScreen());
    EXPECT_EQ(window->getScreenBounds(), display.totalArea);
    // Asks for a state the window is already in; a show that merely toggled full screen would
    // leave it here.
    controller.show(*engine, Language::english, display, true);
    EXPECT_TRUE(window->isInFullScreen()) << "opening again does not leave full screen";

    window->toggleFullScreen();
    EXPECT_FALSE(window->isInFullScreen());
    // It ends on the user area of the display that was given, not at the 50, 60 bounds set
    // earlier.
    EXPECT_EQ(window->getScreenBounds(), display.userArea);
}

TEST_F(ProjectionWindowTest, AWindowOffEveryDisplayComesBackToTheMainOne)
{
    controller.show(*engine, Language::english, mainDisplay(), false);
    auto* window = controller.window();
    // Starts 500 pixels past the right edge of the main display, so it overlaps no part of it.
    window->setBounds(mainDisplay().totalArea.getRight() + 500, 100, 800, 450); // where a display was
    // Called directly, since the test cannot unplug a display. The window takes the whole user
    // area and does not keep its 800 by 450 size.
    window->followDisplays();
    EXPECT_EQ(window->getScreenBounds(), mainDisplay().userArea);
}

} // namespace
} // namespace tavo
