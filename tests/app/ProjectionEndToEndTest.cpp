/*
 * Sends MIDI bytes into the audio engine and checks the colours that come out of the projection
 * window on an X display. The fixture supplies the app state, the engine and the menu controller
 * that opens the window, plus a helper that adds a strip whose clips answer to notes 60 and 62.
 * Results are read in two places: frames taken from the projection view itself, and grabs of the
 * screen where the window stands. The clip's player has to be ready before a note is sent,
 * otherwise the colour checks could meet a clip that is still loading.
 */
#include "app/NotificationCenter.h"
#include "app/TavoMenuController.h"

#include "ScreenGrab.h"

#include "engine/EngineTestSupport.h"
#include "model/AppStateTestSupport.h"
#include "visuals/StageTestSupport.h"
#include "visuals/ProjectionPlacement.h"
#include "visuals/TavoVisualEngine.h"
#include "visuals/TavoVisualProjectionWindowController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace tavo {
namespace {

using testing::SolidClips;

void saveScreenshot(const juce::Image& image, const std::string& name)
{
    const auto folder = std::filesystem::path(TAVO_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    juce::File file(juce::String((folder / name).string()));
    // A juce::FileOutputStream on an existing file starts writing at its end, so without this
    // delete a second run would append its PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

class ProjectionEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the engine
        // pointer, still null at this point, is never used by a skipped test.
        if (! testing::hasDisplay() || ! SolidClips::available())
            GTEST_SKIP() << "needs an X display (the test command runs this under Xvfb) and the ffmpeg tool";
        engine = AudioEngine::create(rig.scheduler, testing::offlineOptions());
        rig.scheduler.runDue();
        menu.install(state, engine);
        projection.renderPath = StageSurface::RenderPath::gpu; // OpenGL even where it is Mesa's software one
    }

    // A visual strip with a solid clip on note 60 and a test pattern on 62, its players built, as after loading a song.
    std::shared_ptr<AudioChannel> visualStrip(const std::string& clip)
    {
        auto strip = engine->addChannel("Visuals");
        engine->loadVisualInstrument(strip,
                                     { VisualClipMapping(60, SolidClips::path(clip), VisualTriggerMode::hold),
                                       VisualClipMapping(62, testing::VisualClipFiles::path("pattern.mp4"),
                                                         VisualTriggerMode::hold) },
                                     {});
        auto& visuals = engine->visualEngine();
        visuals.finishPendingWork();
        // The key joins the strip's id and the note, so the wait below is for this strip's solid
        // clip on note 60.
        const auto key = TavoVisualEngine::playerKey(strip->id.toString(), 60);
        // Each poll first runs what is queued for the main thread, then looks the player up
        // afresh, since the map may not hold it yet. The check is an EXPECT because the ASSERT
        // macros return without a value and cannot be used in a function that returns the strip.
        EXPECT_TRUE(testing::runUntil([&] {
            visuals.mainThreadInbox().runPending();
            const auto found = visuals.playersByChannelAndNote.find(key);
            return found != visuals.playersByChannelAndNote.end()
                   && found->second->status() == ClipDecoder::Status::ready;
        }));
        return strip;
    }

    // Declaration order matters in these members: state is started from rig, and menu keeps
    // company with center and projection, which must be constructed before it. Destruction runs
    // the other way, so menu goes first and rig last.
    testing::AppStateRig rig;
    std::shared_ptr<AppState> state = rig.start();
    std::shared_ptr<AudioEngine> engine;
    TavoVisualProjectionWindowController projection;
    NotificationCenter center;
    TavoMenuController menu { center, projection };
};

// The road of a note: MIDI routing → visual engine → projection view → OpenGL, on the real window.
TEST_F(ProjectionEndToEnd, ANoteOnAVisualStripShowsItsClipInTheVeryNextFrame)
{
    // Screen blending gives 1 - (1 - a)(1 - b) per colour channel, so it can only lighten; it
    // comes into play once note 62 sounds over note 60.
    state->visualBlendMode = VisualBlendMode::screen;
    visualStrip("a.mov");
    menu.openVisualProjection(0);
    auto* window = projection.window();
    ASSERT_NE(window, nullptr);
    auto* view = window->projectionView();
    ASSERT_TRUE(testing::runUntil([&] { return view->drawnFrames() > 0; })) << "the title is drawn first";
    ASSERT_EQ(view->renderPath(), StageSurface::RenderPath::gpu);
    EXPECT_EQ(view->content(), TavoVisualProjectionView::Content::title);

    struct Drawn
    {
        // Guards both fields below, as the capture callback may run on a different thread from the
        // one polling for the result.
        std::mutex lock;
        std::optional<juce::Image> pixels;
        std::uint64_t serial = 0;
    };
    // Shared ownership lets the callback keep the struct alive even if a failed assertion leaves
    // the test before the frame arrives.
    auto drawn = std::make_shared<Drawn>();
    const std::uint64_t beforeTheNote = view->preparedSerial();
    // The capture is requested before the note is sent, so the frame cannot slip past. If the last
    // prepared serial is 41, it asks for 42, and the check further down accepts no later frame.
    view->captureFrame(beforeTheNote + 1, [drawn](const juce::Image& pixels, std::uint64_t serial) {
        const std::lock_guard hold(drawn->lock);
        // Copying a juce::Image only shares its pixel data, so createCopy is needed to keep these
        // pixels apart from whatever the renderer does with its image next.
        drawn->pixels = pixels.createCopy();
        drawn->serial = serial;
    });
    engine->routeMIDI(0x90, 60, 100);
    // No message loop runs between the note and this check, so the content has to change inside
    // the routeMIDI call.
    EXPECT_EQ(view->content(), TavoVisualProjectionView::Content::stage) << "switched by the note itself";
    ASSERT_TRUE(testing::runUntil([&] {
        const std::lock_guard hold(drawn->lock);
        return drawn->pixels.has_value();
    }));

    const std::lock_guard hold(drawn->lock);
    EXPECT_EQ(drawn->serial, beforeTheNote + 1) << "the first frame prepared after the note";
    const auto centre = drawn->pixels->getBounds().getCentre();
    EXPECT_TRUE(testing::within(testing::pixelAt(*drawn->pixels, centre.x, centre.y), SolidClips::a, 2))
        << testing::pixelAt(*drawn->pixels, centre.x, centre.y);

    // What the screen shows: the real window's pixels (on a loaded machine the frame may take a while to get
    // there).
    juce::Image screen;
    // The grab goes into the outer variable, so when the wait fails, the message prints the middle
    // pixel of the last attempt.
    const auto screenShowsTheClip = [&] {
        screen = testing::screenArea(window->getScreenBounds());
        const auto middle = screen.getBounds().getCentre();
        return testing::within(testing::pixelAt(screen, middle.x, middle.y), SolidClips::a, 2);
    };
    EXPECT_TRUE(testing::runUntil(screenShowsTheClip))
        << testing::pixelAt(screen, screen.getWidth() / 2, screen.getHeight() / 2);

    // A 4:3 test pattern screened over it, saved for the README.
    engine->routeMIDI(0x90, 62, 100);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    ASSERT_TRUE(testing::nextDrawnFrame(*view).has_value());
    saveScreenshot(testing::screenArea(window->getScreenBounds()), "projection-window.png");

    // Status 0x80 is note-off on the first channel, matching the 0x90 note-ons above. Both notes
    // are released before time advances, as a held clip would keep the stage showing.
    engine->routeMIDI(0x80, 62, 0);
    engine->routeMIDI(0x80, 60, 0);
    rig.scheduler.advance(0.25);
    EXPECT_EQ(view->content(), TavoVisualProjectionView::Content::title) << "after the fade, the title again";
}

// Run by the test command on an X server with two screens joined into one desktop; skipped elsewhere.
TEST_F(ProjectionEndToEnd, OpensFullScreenOnTheSecondDisplayAndComesBackWhenItGoes)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.size() < 2)
        GTEST_SKIP() << "one display here (the two-display run has two)";
    // A copy rather than a reference, because JUCE rebuilds its display list when the set of
    // displays changes, which this test brings about later.
    const auto second = displays.getReference(1);
    menu.openVisualProjection(1);
    auto* window = projection.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isInFullScreen());
    EXPECT_EQ(window->getScreenBounds(), second.totalArea);

    visualStrip("b.mov");
    engine->routeMIDI(0x90, 60, 100);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    const auto image = testing::nextDrawnFrame(*window->projectionView());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(testing::within(testing::pixelAt(*image, image->getWidth() / 2, image->getHeight() / 2), SolidClips::b, 2));
    saveScreenshot(testing::screenArea(second.totalArea), "projection-second-display.png");

    // The display goes away (its screen no longer announces a work area): within a few of the window's
    // once-a-second checks, the window, still in full screen, covers the main display.
    const auto main = *juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The suffix picks screen 1 of the same X server: a DISPLAY of ":7" becomes ":7.1".
    const std::string secondScreen = std::string(std::getenv("DISPLAY")) + ".1";
    ASSERT_EQ(std::system(("xprop -display '" + secondScreen + "' -root -remove _NET_WORKAREA").c_str()), 0);
    EXPECT_TRUE(testing::runUntil([&] { return window->getScreenBounds() == main.totalArea; }, 30.0))
        << window->getScreenBounds().toString();
    EXPECT_TRUE(window->isInFullScreen());
    // The list is fetched again here and must have shrunk to one entry, which shows that JUCE
    // noticed the loss and the window did not merely move.
    EXPECT_EQ(juce::Desktop::getInstance().getDisplays().displays.size(), 1);
    EXPECT_TRUE(testing::runUntil([&] {
        const auto shown = testing::screenArea(main.totalArea);
        return testing::within(testing::pixelAt(shown, shown.getWidth() / 2, shown.getHeight() / 2), SolidClips::b, 2);
    })) << "the clip goes on showing there";
}

} // namespace
} // namespace tavo
