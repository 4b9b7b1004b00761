/*
 * Checks the stage's pixels against a table of colours worked out by hand, once for each render
 * path. The fixture opens four solid-colour clips; for each case the test shows some of them,
 * hands them to one shared stage, reads a drawn frame and then resets clips and stage for the next
 * case. Time is virtual, so fades stand exactly where a test puts them, while decoding is real and
 * has to be waited for. The tests after the table cover resizing, the timing of opacity changes
 * and the automatic choice of path.
 */
#include "StageTestSupport.h"

#include "model/VirtualScheduler.h"
#include "visuals/TavoVisualStageView.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using testing::Rgb;
using testing::SolidClips;
using Path = StageSurface::RenderPath;

// 64 by 36 is 16:9, so a 16:9 clip fills the stage, while a 4:3 clip is fitted to 48 by 36 with a
// bar of 8 pixels on either side.
constexpr int stageWidth = 64;
constexpr int stageHeight = 36;
const juce::Point<int> centre { 32, 18 };
const juce::Point<int> bar { 2, 18 };       // outside a 4:3 picture (it spans x 8 to 55)
const juce::Point<int> barEdge { 7, 18 };   // the last pixel outside it
const juce::Point<int> pictureEdge { 8, 18 }; // the first pixel inside it

struct Expected
{
    juce::Point<int> at;
    Rgb colour;
};

// One row of the table. Each layer is blended with the result below it, rounded to whole steps.
// Red of A and B multiplied: 200 * 60 / 255 = 47; with C on top 47 * 128 / 255 = 24. Screen gives
// 200 + 60 - 47 = 213, and add stops at 255.
struct Case
{
    const char* name;
    VisualBlendMode mode;
    std::vector<std::string> clips; // bottom to top
    std::vector<Expected> expected;
    // Half opacity is step 128 of 255. For add and screen the layer is scaled before it is
    // blended: red 60 becomes 30 and 200 + 30 = 230, whereas mixing halfway towards the clamped
    // 255 would give 228. Last and with a default, so that the other rows can leave it out.
    bool fadeTopHalfway = false;
};

// Colours of the clips: A (200, 100, 50), B (60, 120, 240), C (128, 200, 90); D (250, 250, 0) is 4:3.
// The expected values are the blend formulas worked out by hand in 8-bit steps.
const std::vector<Case> cases {
    { "one clip, multiply", VisualBlendMode::multiply, { "a" }, { { centre, { 200, 100, 50 } } } },
    { "one clip, screen", VisualBlendMode::screen, { "a" }, { { centre, { 200, 100, 50 } } } },
    { "one clip, add", VisualBlendMode::plusLighter, { "a" }, { { centre, { 200, 100, 50 } } } },
    { "one clip, normal", VisualBlendMode::normal, { "a" }, { { centre, { 200, 100, 50 } }, { bar, { 200, 100, 50 } } } },

    { "two, multiply", VisualBlendMode::multiply, { "a", "b" }, { { centre, { 47, 47, 47 } } } },
    { "two, screen", VisualBlendMode::screen, { "a", "b" }, { { centre, { 213, 173, 243 } } } },
    { "two, add", VisualBlendMode::plusLighter, { "a", "b" }, { { centre, { 255, 220, 255 } } } },
    { "two, normal", VisualBlendMode::normal, { "a", "b" }, { { centre, { 60, 120, 240 } } } },

    { "three, multiply", VisualBlendMode::multiply, { "a", "b", "c" }, { { centre, { 24, 37, 17 } } } },
    { "three, screen", VisualBlendMode::screen, { "a", "b", "c" }, { { centre, { 234, 237, 247 } } } },
    { "three, add", VisualBlendMode::plusLighter, { "a", "b", "c" }, { { centre, { 255, 255, 255 } } } },
    { "three, normal", VisualBlendMode::normal, { "a", "b", "c" }, { { centre, { 128, 200, 90 } } } },

    // A 4:3 clip under a 16:9 one: its black bars take part in the blend like its picture.
    { "4:3 under, multiply", VisualBlendMode::multiply, { "d", "a" },
      { { centre, { 196, 98, 0 } }, { bar, { 0, 0, 0 } } } },
    { "4:3 under, screen", VisualBlendMode::screen, { "d", "a" },
      { { centre, { 254, 252, 50 } }, { bar, { 200, 100, 50 } }, { barEdge, { 200, 100, 50 } }, { pictureEdge, { 254, 252, 50 } } } },
    { "4:3 under, add", VisualBlendMode::plusLighter, { "d", "a" },
      { { centre, { 255, 255, 50 } }, { bar, { 200, 100, 50 } } } },
    { "4:3 under, normal", VisualBlendMode::normal, { "d", "a" },
      { { centre, { 200, 100, 50 } }, { bar, { 200, 100, 50 } } } },

    // A 4:3 clip over a 16:9 one: in normal mode its black bars cover what lies below.
    { "4:3 over, multiply", VisualBlendMode::multiply, { "a", "d" },
      { { centre, { 196, 98, 0 } }, { bar, { 0, 0, 0 } } } },
    { "4:3 over, screen", VisualBlendMode::screen, { "a", "d" },
      { { centre, { 254, 252, 50 } }, { bar, { 200, 100, 50 } } } },
    { "4:3 over, add", VisualBlendMode::plusLighter, { "a", "d" },
      { { centre, { 255, 255, 50 } }, { bar, { 200, 100, 50 } } } },
    { "4:3 over, normal", VisualBlendMode::normal, { "a", "d" },
      { { centre, { 250, 250, 0 } }, { bar, { 0, 0, 0 } }, { barEdge, { 0, 0, 0 } }, { pictureEdge, { 250, 250, 0 } } } },

    // The top clip 0.08 s into its 0.16 s fade-out: half transparent.
    { "fading top, multiply", VisualBlendMode::multiply, { "a", "b" }, { { centre, { 123, 73, 48 } } }, true },
    { "fading top, screen", VisualBlendMode::screen, { "a", "b" }, { { centre, { 206, 136, 146 } } }, true },
    { "fading top, add", VisualBlendMode::plusLighter, { "a", "b" }, { { centre, { 230, 160, 170 } } }, true },
    { "fading top, normal", VisualBlendMode::normal, { "a", "b" }, { { centre, { 130, 110, 145 } } }, true },
};

// Runs the whole table for the render path given as parameter. The clips are opened once per path
// and shared by all cases, which is why the test has to reset them after each one.
class StagePixelTable : public ::testing::TestWithParam<Path>
{
protected:
    void SetUp() override
    {
        if (! SolidClips::available())
            GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
        if (GetParam() == Path::gpu && ! testing::hasDisplay())
            GTEST_SKIP() << "no X display for OpenGL (the test command runs this under Xvfb)";
        for (const char* name : { "a", "b", "c", "d" })
        {
            auto player = TavoVisualClipPlayer::make(
                VisualClipMapping(60, SolidClips::path(std::string(name) + ".mov"), VisualTriggerMode::hold), context);
            ASSERT_NE(player, nullptr);
            // Waits for any end of opening, not for ready: a clip that fails then stops the test
            // at the next line with its name instead of using up the wait.
            ASSERT_TRUE(testing::runUntil([&] { return player->status() != ClipDecoder::Status::opening; }));
            ASSERT_EQ(player->status(), ClipDecoder::Status::ready) << name;
            // The key is the name used in Case::clips. A failed ASSERT in SetUp keeps the test
            // body from running, so the body finds all four players here.
            players[name] = player;
        }
    }

    // The order matters: context is initialised from scheduler and inbox, and players, made with
    // that context, are destroyed first.
    VirtualScheduler scheduler;
    std::shared_ptr<MainThreadInbox> inbox = MainThreadInbox::create();
    TavoVisualClipPlayer::Context context { scheduler, inbox, {} };
    std::map<std::string, std::shared_ptr<TavoVisualClipPlayer>> players;
};

TEST_P(StagePixelTable, LayersBlendByTheFormulas)
{
    const Path path = GetParam();
    // The software path must match the hand-worked steps exactly; the GPU rounds in its own way
    // and may differ by 2.
    const int tolerance = path == Path::software ? 0 : 2;
    TavoVisualStageView stage(scheduler, path);
    // Only the GPU path has to be on screen; the software path draws with a size alone. Declared
    // after stage, so it is destroyed before it.
    std::optional<testing::OnDesktop> onScreen;
    if (path == Path::gpu)
        onScreen.emplace(stage, stageWidth, stageHeight);
    else
        stage.setSize(stageWidth, stageHeight);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TavoVisualClipPlayer>> list;
        for (const auto& name : c.clips)
        {
            list.push_back(players[name]);
            list.back()->show();
        }
        stage.setBlendMode(c.mode);
        stage.setPlayers(list);
        if (c.fadeTopHalfway)
        {
            // The stage has to take the layer in at full opacity first. Were the clip faded out
            // before any frame, the layer would enter already transparent and there would be no
            // ramp to stand halfway in.
            stage.advanceFrame(); // on screen for a frame, then fading
            list.back()->fadeOut();
            scheduler.advance(0.08);
        }

        const auto image = testing::nextDrawnFrame(stage);
        ASSERT_TRUE(image.has_value()) << "no frame was drawn";
        // Without this check a GPU run that fell back would pass by testing the software path
        // twice.
        EXPECT_EQ(stage.renderPath(), path) << "the surface fell back to another path";
        ASSERT_EQ(image->getWidth(), stageWidth);
        ASSERT_EQ(image->getHeight(), stageHeight);
        for (const auto& [at, colour] : c.expected)
            EXPECT_TRUE(testing::within(testing::pixelAt(*image, at.x, at.y), colour, tolerance))
                << "at " << at.x << "," << at.y << ": " << testing::pixelAt(*image, at.x, at.y) << " instead of " << colour;

        // An empty list makes the stage forget its layers, so a clip used again in the next case
        // enters afresh and does not go on with an old ramp.
        stage.setPlayers({});
        for (auto& [name, player] : players)
            player->fadeOut();
        // Far longer than the 0.16 s ramp, so no fade reaches into the next case.
        scheduler.advance(1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, StagePixelTable, ::testing::Values(Path::software, Path::gpu),
                         [](const auto& info) { return info.param == Path::software ? "software" : "gpu"; });

TEST(StageView, AnEmptyStageIsBlackAndEveryLayerFollowsTheSize)
{
    if (! SolidClips::available())
        GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
    VirtualScheduler scheduler;
    TavoVisualStageView stage(scheduler, Path::software);
    stage.setSize(40, 30);
    // With no players the stage must still draw a frame, and that frame is black.
    auto image = testing::nextDrawnFrame(stage);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(testing::pixelAt(*image, 20, 15), (Rgb { 0, 0, 0 }));

    TavoVisualClipPlayer::Context context { scheduler, MainThreadInbox::create(), {} };
    auto clip = TavoVisualClipPlayer::make(VisualClipMapping(60, SolidClips::path("a.mov"), VisualTriggerMode::hold), context);
    ASSERT_TRUE(testing::runUntil([&] { return clip->status() == ClipDecoder::Status::ready; }));
    clip->show();
    stage.setPlayers({ clip });
    // Each row is a size, a point in the picture and a point in a bar, where -1 stands for no bar.
    // At 100 by 100 the picture is about 56 high, leaving some 22 rows above it, so y 5 is in the
    // bar. At 200 by 50 it is about 89 wide, leaving some 55 columns on the left, so x 10 is.
    for (const auto& [width, height, inside, outside] :
         std::vector<std::tuple<int, int, juce::Point<int>, juce::Point<int>>> {
             { 160, 90, { 80, 45 }, { -1, -1 } },  // same proportions: no bars
             { 100, 100, { 50, 50 }, { 50, 5 } },  // square: bars above and below
             { 200, 50, { 100, 25 }, { 10, 25 } }, // wide: bars left and right
         })
    {
        stage.setSize(width, height);
        image = testing::nextDrawnFrame(stage);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->getWidth(), width);
        EXPECT_EQ(testing::pixelAt(*image, inside.x, inside.y), SolidClips::a) << width << "x" << height;
        if (outside.x >= 0)
        {
            EXPECT_EQ(testing::pixelAt(*image, outside.x, outside.y), (Rgb { 0, 0, 0 })) << width << "x" << height;
        }
    }
}

} // namespace
} // namespace tavo

namespace tavo {
namespace {

// The engine appends a clip to the list and then shows it; the stage takes both as one step.
TEST(StageView, AClipAppendedAndShownInOneStepShowsAtFullOpacityAtOnceAndFadesAfterwards)
{
    if (! SolidClips::available())
        GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
    VirtualScheduler scheduler;
    TavoVisualClipPlayer::Context context { scheduler, MainThreadInbox::create(), {} };
    // Not waited for: this test reads only the opacities of the layers, which do not depend on a
    // decoded picture.
    auto clip = TavoVisualClipPlayer::make(VisualClipMapping(60, SolidClips::path("a.mov"), VisualTriggerMode::hold), context);
    TavoVisualStageView stage(scheduler, Path::software);
    stage.setSize(64, 36);

    stage.setPlayers({ clip }); // appended while still transparent
    clip->show();
    EXPECT_EQ(stage.layersForFrame().layers.at(0).opacity, 1.0f);

    clip->fadeOut();
    scheduler.advance(0.04);
    // The ramp counts from the fadeOut call, not from the next frame asked for: 0.04 of 0.16 s is
    // a quarter, leaving 0.75.
    EXPECT_FLOAT_EQ(stage.layersForFrame().layers.at(0).opacity, 0.75f);
    clip->show(); // back within the fade: ramps up from where it is
    scheduler.advance(0.08);
    // The way back takes a whole new 0.16 s whatever the distance: halfway from 0.75 to 1 is
    // 0.875. At the speed of a full fade it would already have reached 1.
    EXPECT_FLOAT_EQ(stage.layersForFrame().layers.at(0).opacity, 0.875f);
}

} // namespace
} // namespace tavo

namespace tavo {
namespace {

// The projection's own choice: OpenGL on a graphics card, its own compositing where OpenGL is only a software
// rasterizer (as under Xvfb here). Whichever it takes, the stage shows the same pixels.
TEST(StageView, TheAutomaticPathDrawsTheSamePixelsWhicheverWayItGoes)
{
    if (! SolidClips::available() || ! testing::hasDisplay())
        GTEST_SKIP() << "needs the ffmpeg tool and an X display";
    VirtualScheduler scheduler;
    TavoVisualClipPlayer::Context context { scheduler, MainThreadInbox::create(), {} };
    // The 4:3 clip, so that one frame shows both a picture and a bar.
    auto clip = TavoVisualClipPlayer::make(VisualClipMapping(60, SolidClips::path("d.mov"), VisualTriggerMode::hold), context);
    ASSERT_TRUE(testing::runUntil([&] { return clip->status() == ClipDecoder::Status::ready; }));
    clip->show();
    TavoVisualStageView stage(scheduler, Path::automatic);
    testing::OnDesktop shown(stage, 64, 36);
    stage.setPlayers({ clip });
    const auto image = testing::nextDrawnFrame(stage);
    ASSERT_TRUE(image.has_value());
    // Asked only after a frame was drawn, when the choice has been made.
    EXPECT_NE(stage.renderPath(), Path::automatic) << "settled on one path";
    // The margin of 2 is the one the GPU path gets in the table, since either path may have been
    // taken. The bar below is compared exactly, as plain black needs no rounding.
    EXPECT_TRUE(testing::within(testing::pixelAt(*image, 32, 18), SolidClips::d, 2));
    EXPECT_EQ(testing::pixelAt(*image, 2, 18), (Rgb { 0, 0, 0 }));
}

} // namespace
} // namespace tavo
