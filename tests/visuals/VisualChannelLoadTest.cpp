/*
 * Loads clips onto channels through the audio engine and follows the result into its visual
 * engine. The work has two stages: loadVisualInstrument changes the strip and runs the completion
 * before it returns, while the players are built in the background and appear after
 * finishPendingWork. The strip's status can change later still, once the clips have been tried.
 * Tests have to wait for the stage they check.
 */
#include "VisualClipFiles.h"

#include "engine/EngineTestSupport.h"
#include "visuals/TavoVisualEngine.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using testing::VisualClipFiles;

class VisualChannelLoad : public testing::EngineFixture
{
protected:
    void SetUp() override
    {
        if (! VisualClipFiles::available())
            GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
        // Comes after the availability check, which returns from SetUp on a skip, so no engine is
        // set up for a test that will not run.
        EngineFixture::SetUp();
    }
};

TEST_F(VisualChannelLoad, MakesAPluginStripAVisualChannelAndCompletesOnceBeforeReturning)
{
    auto strip = unityChannel("Strip");
    const std::string path = "aucd:1635085685:1:2";
    auto instrument = installSource(*strip, 0.5f, 2, path);
    // The playback and meter fields are given values unlike the ones expected later, so a field
    // that the load forgets to reset shows up.
    strip->playbackFilePath = std::string("/tmp/old.wav");
    strip->playbackLoop = true;
    strip->playbackStartTime = 1.0;
    strip->playbackEndTime = 2.0;
    strip->playbackStopMode = std::string("rangeEnd");
    strip->playbackMeterPeaks = std::vector<std::pair<float, float>> { { 0.5f, 0.5f } };
    strip->peakL = 0.7f;
    strip->peakR = 0.6f;
    strip->volume = 0.5f;

    // Out of note order and with a missing file, so that sorting or filtering the stored mappings
    // would be noticed.
    const std::vector mappings { VisualClipMapping(62, VisualClipFiles::path("blue.mp4"), VisualTriggerMode::toggle),
                                 VisualClipMapping(60, VisualClipFiles::path("red.mp4"), VisualTriggerMode::hold),
                                 VisualClipMapping(61, VisualClipFiles::path("missing.mp4"), VisualTriggerMode::hold) };
    int calls = 0;
    engine->loadVisualInstrument(strip, mappings, [&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
        EXPECT_EQ(strip->pluginPath.get(), "internal:visual") << "the strip is ready when the completion runs";
    });
    // Checked with no wait in between: the completion must already have run inside the call.
    EXPECT_EQ(calls, 1);

    EXPECT_EQ(strip->pluginPath.get(), "internal:visual");
    EXPECT_EQ(strip->pluginName.get(), "Tavo Visual");
    EXPECT_EQ(strip->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(strip->visualClipMappings.get(), mappings) << "kept as given, not sorted or filtered";
    EXPECT_EQ(strip->instrumentNode.get(), nullptr);
    EXPECT_FALSE(instrument->isAttached());
    // The old instrument is detached but not thrown away: its node goes to the pool under its
    // plugin path, where it can be reused.
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);
    EXPECT_EQ(strip->playbackFilePath.get(), "");
    EXPECT_FALSE(strip->playbackLoop.get());
    EXPECT_EQ(strip->playbackStartTime.get(), 0.0);
    EXPECT_EQ(strip->playbackEndTime.get(), 0.0);
    EXPECT_EQ(strip->playbackStopMode.get(), "toggle");
    EXPECT_TRUE(strip->playbackMeterPeaks.get().empty());
    EXPECT_EQ(strip->peakL.get(), 0.0f);
    EXPECT_EQ(strip->peakR.get(), 0.0f);
    EXPECT_FALSE(strip->meterTapInstalled.get());
    EXPECT_EQ(strip->volume.get(), 0.5f) << "the mix stays";
    EXPECT_EQ(renderedLevel().first, 0.0f) << "a visual channel feeds no audio";

    auto& visuals = engine->visualEngine();
    visuals.finishPendingWork();
    // Notes 62 and 60 get players; 61 stays in the mappings, but its missing file gives none.
    EXPECT_EQ(visuals.playersByChannelAndNote.size(), 2u);
    visuals.noteOn(62, *strip);
    ASSERT_EQ(visuals.activePlayers.get().size(), 1u);
    EXPECT_EQ(visuals.activePlayers.get()[0]->filePath, VisualClipFiles::path("blue.mp4"));

    // Loading again (the clip editor's Apply) replaces the clips; the shown one leaves at once. No completion.
    engine->loadVisualInstrument(strip, {});
    // Checked before any clock or message work: the old clip leaves the list during the call,
    // without waiting for its fade.
    EXPECT_TRUE(visuals.activePlayers.get().empty());
    visuals.finishPendingWork();
    EXPECT_TRUE(visuals.playersByChannelAndNote.empty());
    visuals.noteOn(62, *strip);
    EXPECT_TRUE(visuals.activePlayers.get().empty());
}

// A strip none of whose clips can play (every file moved away, or none a video that decodes) stays dark in live
// mode: once its clips have been tried it says "Load failed" rather than "RUNNING".
TEST_F(VisualChannelLoad, AStripNoneOfWhoseClipsCanPlaySaysLoadFailed)
{
    const auto clip = [](int note, const std::string& name) {
        return VisualClipMapping(static_cast<std::uint8_t>(note), VisualClipFiles::path(name), VisualTriggerMode::hold);
    };
    std::vector<VisualClipMapping> allMissing;
    for (int note = 60; note < 68; ++note)
        allMissing.push_back(clip(note, "moved-" + std::to_string(note) + ".mp4"));
    struct Case
    {
        const char* what;
        std::vector<VisualClipMapping> mappings;
        const char* status;
    };
    // Missing files give no player at all, while text.mp4 and cut.mp4 give players that fail
    // later, so the engine has to judge both kinds together. One clip that plays is enough for a
    // running strip, and so is having no clips, as nothing has failed.
    const std::vector<Case> cases {
        { "all 8 missing", allMissing, AudioChannel::statusLoadFailed },
        { "missing or undecodable", { clip(60, "moved.mp4"), clip(61, "text.mp4"), clip(62, "cut.mp4") },
          AudioChannel::statusLoadFailed },
        { "one of two plays", { clip(60, "moved.mp4"), clip(61, "red.mp4") }, AudioChannel::statusRunning },
        { "no clips", {}, AudioChannel::statusRunning },
    };
    auto& visuals = engine->visualEngine();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto strip = engine->addChannel("Clips");
        ::testing::internal::CaptureStdout();
        engine->loadVisualInstrument(strip, c.mappings);
        // The load itself reports success in all four cases, even with every file missing; the
        // verdict comes later.
        EXPECT_EQ(strip->status.get(), AudioChannel::statusRunning) << "until the clips have been tried";
        visuals.finishPendingWork();
        std::size_t opened = 0, players = 0;
        for (const auto& [key, player] : visuals.playersByChannelAndNote)
        {
            ++players;
            // A callback comes for failed files too, so the count reaches the number of players
            // whatever the outcome.
            player->preload([&opened] { ++opened; }); // after the engine's own report of the same opening
        }
        // With no players the condition holds at once (0 == 0), so in the case with all 8 files
        // missing the status has to be settled by finishPendingWork already.
        EXPECT_TRUE(VisualClipFiles::pumpUntil(visuals.mainThreadInbox(), [&] { return opened == players; }));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(strip->status.get(), c.status);
        EXPECT_EQ(strip->visualClipMappings.get(), c.mappings) << "the mappings stay as they were saved";
        // Takes the strip's players out of the map, which the next case counts from scratch.
        engine->removeChannel(strip->id);
    }
}

TEST_F(VisualChannelLoad, AChannelRemovedWhileItsClipsAreBuiltGetsNothing)
{
    auto strip = engine->addChannel("Strip");
    engine->loadVisualInstrument(strip, { VisualClipMapping(60, VisualClipFiles::path("red.mp4"), VisualTriggerMode::hold) });
    // Removing the channel and dropping the test's own reference both come before
    // finishPendingWork, so the finished build finds no channel to install into and must be
    // discarded.
    engine->removeChannel(strip->id);
    strip.reset();
    engine->visualEngine().finishPendingWork();
    EXPECT_TRUE(engine->visualEngine().playersByChannelAndNote.empty());
}

} // namespace
} // namespace tavo
