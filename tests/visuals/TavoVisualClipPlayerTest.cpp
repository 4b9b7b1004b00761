/*
 * Checks a clip player's show, fade and preload behaviour with time moved by hand. Two things have
 * to be driven: the virtual scheduler, whose steps run when a test advances it, and the
 * main-thread inbox, through which preload callbacks arrive while a test pumps it. Decoding goes
 * on in real time, so tests wait for it with pumpUntil and never by advancing the scheduler. The
 * fixture builds players from generated clip files and hands them one shared context.
 */
#include "VisualClipFiles.h"

#include "model/VirtualScheduler.h"
#include "visuals/TavoVisualClipPlayer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace tavo {
namespace {

using testing::VisualClipFiles;

class TavoVisualClipPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and keeps the test body from running, so the tests can take
        // the clip files for granted.
        if (! VisualClipFiles::available())
            GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
    }

    // Returns null when make refuses the file. The player comes back unopened: call opened()
    // instead when a test needs frames or a settled status.
    std::shared_ptr<TavoVisualClipPlayer> player(const std::string& name, std::uint8_t note = 60)
    {
        return TavoVisualClipPlayer::make(VisualClipMapping(note, VisualClipFiles::path(name), VisualTriggerMode::hold),
                                          context);
    }

    // A player whose clip has opened (or failed to).
    std::shared_ptr<TavoVisualClipPlayer> opened(const std::string& name)
    {
        auto made = player(name);
        bool done = false;
        // The callback writes to a local of this function, so the wait has to come before the
        // return.
        made->preload([&] { done = true; });
        EXPECT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return done; }));
        return made;
    }

    // Members are built in the order declared, and context is initialised from the two above it,
    // so it has to stay last.
    VirtualScheduler scheduler;
    std::shared_ptr<MainThreadInbox> inbox = MainThreadInbox::create();
    TavoVisualClipPlayer::Context context { scheduler, inbox, {} };
};

TEST_F(TavoVisualClipPlayerTest, NoPlayerForAnEmptyPathOrAMissingFile)
{
    for (const std::string& path : { std::string(), VisualClipFiles::path("missing.mp4"), std::string("/no/such/dir/x.mov") })
        EXPECT_EQ(TavoVisualClipPlayer::make(VisualClipMapping(60, path, VisualTriggerMode::hold), context), nullptr)
            << path;
    // A new player starts dark: opacity 0, not visible and not playing, until show is called.
    auto made = player("red.mp4", 64);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->note, 64);
    EXPECT_EQ(made->filePath, VisualClipFiles::path("red.mp4"));
    EXPECT_EQ(made->opacity.get(), 0.0);
    EXPECT_FALSE(made->isVisible.get());
    EXPECT_FALSE(made->isPlaying());
}

TEST_F(TavoVisualClipPlayerTest, ShowPlaysTheClipsPixelsFromItsFirstFrameOnTheSchedulersClock)
{
    auto clip = opened("redblue.mp4");
    ASSERT_EQ(clip->status(), ClipDecoder::Status::ready);
    // Hidden, the clip waits at its first frame.
    auto frame = clip->frameForNow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->index, 0);

    // Show sets both published values at once, with no fade-in: opacity reads 1.0 without any
    // advance of the clock.
    clip->show();
    EXPECT_TRUE(clip->isVisible.get());
    EXPECT_EQ(clip->opacity.get(), 1.0);
    EXPECT_TRUE(clip->isPlaying());
    frame = clip->frameForNow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->index, 0);
    EXPECT_TRUE(VisualClipFiles::near(VisualClipFiles::centre(*frame), VisualClipFiles::red));

    scheduler.advance(0.6); // past the cut to blue
    frame = VisualClipFiles::frameFrom(*clip, 0.6);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(VisualClipFiles::near(VisualClipFiles::centre(*frame), VisualClipFiles::blue));

    // Showing a shown clip restarts it without publishing anything.
    int published = 0;
    // The subscriptions are held in locals so that they are still in force when show runs. The
    // expected count of 0 also means that subscribing does not report the current value.
    auto onOpacity = clip->opacity.subscribe([&](double) { ++published; });
    auto onVisible = clip->isVisible.subscribe([&](bool) { ++published; });
    clip->show();
    EXPECT_EQ(published, 0);
    EXPECT_EQ(clip->playbackSeconds(), 0.0);
    frame = clip->frameForNow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->index, 0);
}

// Each sequence starts shown at time 0; then, at each listed time, a show or fade-out.
TEST_F(TavoVisualClipPlayerTest, TheHideStepActsOnlyIfNothingHappenedSinceItsFade)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, bool>> steps; // time, true = show, false = fadeOut
        double checkAt;
        bool visible;
        double opacity;
    };
    // The hide step is due 0.18 s after its fade-out. With fades at 0 and 0.1 and a show at 0.05,
    // the first step comes due at 0.18 and must do nothing, so the clip is still visible at 0.2.
    // The second is due at 0.1 + 0.18 = 0.28 and hides it.
    const std::vector<Case> cases {
        { "fade alone, just before the hide", { { 0.0, false } }, 0.17, true, 0.0 },
        { "fade alone, hidden", { { 0.0, false } }, 0.18, false, 0.0 },
        { "shown again within the fade", { { 0.0, false }, { 0.1, true } }, 1.0, true, 1.0 },
        { "off, on, off: the first hide step leaves the second fade", { { 0.0, false }, { 0.05, true }, { 0.1, false } }, 0.2, true, 0.0 },
        { "off, on, off: the second fade ends in full", { { 0.0, false }, { 0.05, true }, { 0.1, false } }, 0.28, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        // A clock per case starts the time at 0 and keeps one case's pending hide steps out of the
        // next.
        VirtualScheduler clock;
        TavoVisualClipPlayer::Context own { clock, inbox, {} };
        auto clip = TavoVisualClipPlayer::make(VisualClipMapping(60, VisualClipFiles::path("red.mp4"), VisualTriggerMode::hold), own);
        ASSERT_NE(clip, nullptr);
        clip->show();
        for (const auto& [time, show] : c.steps)
        {
            // The listed times are absolute while advance takes a difference: going from the step
            // at 0.05 to the one at 0.1 advances by 0.05.
            clock.advance(time - clock.uptimeSeconds());
            show ? clip->show() : clip->fadeOut();
        }
        // The extra nanosecond outweighs floating-point rounding, so a step due exactly at checkAt
        // has run before the checks.
        clock.advance(c.checkAt - clock.uptimeSeconds() + 1e-9);
        EXPECT_EQ(clip->isVisible.get(), c.visible) << c.name;
        // Opacity holds the fade's target, not a value on the way: it is 0.0 as soon as fadeOut
        // runs, while isVisible stays true until the hide step.
        EXPECT_EQ(clip->opacity.get(), c.opacity) << c.name;
        EXPECT_EQ(clip->isPlaying(), c.visible) << c.name;
        if (! c.visible)
        {
            EXPECT_EQ(clip->playbackSeconds(), 0.0) << c.name << ": paused at the start";
        }
    }
}

// A prepared player costs its first frame and no thread until it is shown; shown, it decodes ahead until
// its hide step.
TEST_F(TavoVisualClipPlayerTest, OnlyAShownOrFadingPlayerDecodesAhead)
{
    auto clip = opened("redblue.mp4");
    // The preload callback can come before the decoder has come to rest, so wait for that too
    // before checking the idle state.
    ASSERT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return ! clip->clipDecoder().isDecoding(); }));
    EXPECT_FALSE(clip->isDecodingAhead());
    EXPECT_EQ(clip->clipDecoder().headLength(), 1);

    clip->show();
    EXPECT_TRUE(clip->isDecodingAhead());
    EXPECT_TRUE(clip->clipDecoder().isDecoding());
    clip->fadeOut();
    // Two steps of 0.1 s fall on either side of the hide step at 0.18 s.
    scheduler.advance(0.1);
    EXPECT_TRUE(clip->isDecodingAhead()) << "still on screen while it fades";
    scheduler.advance(0.1);
    EXPECT_FALSE(clip->isDecodingAhead());
    EXPECT_EQ(clip->clipDecoder().headLength(), 1);
    // isDecodingAhead drops with the hide step itself, but the decoder comes to rest in real time,
    // so this is waited for.
    EXPECT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return ! clip->clipDecoder().isDecoding(); }));
}

// Shown from rest, the clip holds its first frame until the decoder has the next, then plays every frame
// in turn: it starts from its first frame, not from wherever the time has got to meanwhile.
TEST_F(TavoVisualClipPlayerTest, AShowFromRestPlaysOnFromTheFirstFrameWithoutSkipping)
{
    auto clip = opened("redblue.mp4");
    ASSERT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return ! clip->clipDecoder().isDecoding(); }));
    // The second round starts from a clip that has been played and hidden, which shows that hiding
    // brings back the same resting state as preload.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        clip->show();
        EXPECT_EQ(clip->frameForNow()->index, 0) << "the first frame at once";
        scheduler.advance(0.03); // a display frame or two, decoding not there yet
        ASSERT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return clip->clipDecoder().queuedUntil() > 0.0; }));
        EXPECT_EQ(clip->frameForNow()->index, 0) << "the clock starts with the next frame at hand";
        for (int k = 1; k < 8; ++k)
        {
            // Steps of one frame at 25 frames a second: after three of them the time is 0.12 s and
            // the frame index must be 3.
            scheduler.advance(1.0 / 25.0);
            const auto frame = VisualClipFiles::frameFrom(*clip, k / 25.0);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->index, k);
        }
        clip->fadeOut();
        // Goes past the hide step at 0.18 s, so the next round shows the clip from rest and not
        // from within its fade.
        scheduler.advance(0.2);
    }
}

TEST_F(TavoVisualClipPlayerTest, AReleasedPlayerIsNotTouchedByItsHideStep)
{
    auto clip = player("red.mp4");
    clip->show();
    clip->fadeOut();
    // Drops the test's reference while the hide step is still waiting in the scheduler.
    clip.reset();
    scheduler.advance(1.0); // must not reach the gone player
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TavoVisualClipPlayerTest, PreloadCallsBackOnceOnTheMainThreadForGoodAndBadFiles)
{
    for (const std::string name : { "red.mp4", "text.mp4", "empty.mp4", "sound-only.mp4", "cut.mp4" })
    {
        auto clip = player(name);
        ASSERT_NE(clip, nullptr) << name << ": a file that exists gives a player";
        int calls = 0;
        bool onMessageThread = false;
        clip->preload([&] {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        EXPECT_EQ(calls, 0) << name << ": never inside the call";
        ASSERT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return calls > 0; })) << name;
        // One more run of the inbox gives a second, unwanted callback the chance to show up before
        // the count is checked.
        inbox->runPending();
        EXPECT_EQ(calls, 1) << name;
        EXPECT_TRUE(onMessageThread) << name;
        // For these files a player exists and preload calls back, yet opening fails. The callback
        // therefore means "tried", not "ready", and callers have to look at the status.
        if (name != "red.mp4" && name != "cut.mp4")
        {
            EXPECT_EQ(clip->status(), ClipDecoder::Status::failed) << name;
            clip->show();
            EXPECT_EQ(clip->frameForNow(), nullptr) << name << ": shows nothing";
        }
    }

    // A player that goes before its clip has opened still calls back.
    int calls = 0;
    auto clip = player("red.mp4");
    clip->preload([&] { ++calls; });
    // The callback must outlive the player it was given to, or a caller counting finished preloads
    // would wait forever.
    clip.reset();
    ASSERT_TRUE(VisualClipFiles::pumpUntil(*inbox, [&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tavo
