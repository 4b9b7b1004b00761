/*
 * Checks when the audio graph runs: its first start, the brackets that stop it around a change,
 * and what remains after a failed start. Creation only queues the start, and the virtual scheduler
 * lets a test look at the engine before and after it runs. performGraphMutation stops a running
 * graph, runs the body and restarts the graph once the outermost bracket closes. A failed start is
 * printed with its reason and kept in lastEngineStartError until a start succeeds.
 */
#include "engine/EngineTestSupport.h"

#include "support/JackServer.h"
#include "visuals/TavoVisualEngine.h"

namespace tavo::testing {
namespace {

TEST(AudioEngineCreation, MasterExistsAtOnceAndTheFirstStartWaitsForTheMainQueue)
{
    VirtualScheduler scheduler;
    auto engine = AudioEngine::create(scheduler, offlineOptions());
    ASSERT_NE(engine->masterChannel(), nullptr);
    EXPECT_EQ(engine->masterChannel()->name.get(), "MASTER");
    EXPECT_EQ(engine->masterChannel()->status.get(), "No plugin");
    EXPECT_EQ(engine->masterChannel()->meterNode.get(), nullptr);
    EXPECT_EQ(engine->masterChannel()->reverbNode.get(), nullptr);
    EXPECT_TRUE(engine->channels().empty());
    EXPECT_TRUE(engine->visualEngine().activePlayers.get().empty());
    EXPECT_TRUE(engine->visualEngine().playersByChannelAndNote.empty());
    EXPECT_EQ(engine->pluginPoolQueue().label(), "tavo.plugin.pool");
    EXPECT_EQ(engine->playbackQueue().label(), "tavo.playback.player");
    EXPECT_EQ(engine->currentMidiPortName, "Disconnected");
    EXPECT_EQ(engine->hostTransport().tempo(), 120.0);
    EXPECT_FALSE(engine->engine().isRunning());

    // Runs the start that create queued; until here the graph was built but not running.
    scheduler.runDue();
    EXPECT_TRUE(engine->engine().isRunning());
    EXPECT_TRUE(engine->engine().isConnected(engine->engine().mainMixerNode(), engine->engine().outputNode()));
    EXPECT_FALSE(engine->lastEngineStartError().has_value());
}

TEST(AudioEngineCreation, TheScheduledStartDoesNothingOnceTheEngineIsGone)
{
    VirtualScheduler scheduler;
    std::weak_ptr<AudioEngine> weak;
    {
        auto engine = AudioEngine::create(scheduler, offlineOptions());
        weak = engine;
    }
    // The queued start must not own the engine, or it would still be alive here.
    EXPECT_TRUE(weak.expired());
    scheduler.runDue();
    scheduler.advance(1.0); // neither the start nor the decay timer touches the gone engine
}

TEST(AudioEngineCreation, AFailedFirstStartPrintsTheReasonAndStaysStopped)
{
    VirtualScheduler scheduler;
    auto options = offlineOptions();
    // Device rendering with a name that matches no device makes the start fail on a machine with
    // or without sound hardware.
    options.rendering = EngineGraph::Options::Rendering::device;
    options.deviceType = "ALSA";
    options.outputDeviceName = "no-such-device";
    auto engine = AudioEngine::create(scheduler, options);

    ::testing::internal::CaptureStdout();
    // The start happens inside this call, so the capture has to begin before it.
    scheduler.runDue();
    auto output = ::testing::internal::GetCapturedStdout();
    // The device manager's first look covers JACK too; on a busy machine that look can outrun its hang guard, and
    // Tavo rightly says so in a line of its own.
    const auto jackSaid = jackDoesNotAnswerLine();
    if (const auto at = output.find(jackSaid); at != std::string::npos)
        output.erase(at, jackSaid.size());
    EXPECT_EQ(output, "Audio engine start failed (initialization): no output device named \"no-such-device\" (ALSA)\n");
    EXPECT_FALSE(engine->engine().isRunning());
    EXPECT_TRUE(engine->lastEngineStartError().has_value());

    // The graph can still be built while stopped.
    auto strip = engine->addChannel("Strip");
    EXPECT_TRUE(strip->meterNode.get()->isAttached());
    EXPECT_FALSE(engine->ensureEngineRunning("panic"));
    EXPECT_FALSE(engine->ensureEngineRunning("routeMIDI"));
}

using GraphBracket = EngineFixture;

TEST_F(GraphBracket, StopsARunningGraphAroundTheOutermostBodyOnly)
{
    auto& graph = engine->engine();
    std::vector<std::string> seen;
    engine->performGraphMutation("outer", [&] {
        seen.push_back(std::string("outer running=") + (graph.isRunning() ? "yes" : "no") +
                       " depth=" + std::to_string(engine->graphMutationDepth()));
        // The nested bracket raises the depth to 2 but neither stops nor starts anything; the line
        // recorded after it shows that its end does not restart the graph early.
        engine->performGraphMutation("inner", [&] {
            seen.push_back(std::string("inner running=") + (graph.isRunning() ? "yes" : "no") +
                           " depth=" + std::to_string(engine->graphMutationDepth()));
        });
        seen.push_back(std::string("after inner running=") + (graph.isRunning() ? "yes" : "no"));
    });
    EXPECT_EQ(seen, (std::vector<std::string> { "outer running=no depth=1", "inner running=no depth=1",
                                                "after inner running=no" }));
    EXPECT_TRUE(graph.isRunning());
    EXPECT_EQ(engine->graphMutationDepth(), 0);
}

TEST_F(GraphBracket, LeavesAStoppedGraphStoppedAndTheErrorAlone)
{
    auto& graph = engine->engine();
    graph.stop();
    bool ran = false;
    engine->performGraphMutation("detachMeterNode", [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(graph.isRunning());
    EXPECT_FALSE(engine->lastEngineStartError().has_value());
    // Offline rendering could start here, so the refusal comes from the reason given: "panic" does
    // not start a stopped graph, while "initialization" does.
    EXPECT_FALSE(engine->ensureEngineRunning("panic"));
    EXPECT_TRUE(engine->ensureEngineRunning("initialization"));
}

TEST_F(GraphBracket, AFailedRestartPrintsTheLabelKeepsTheChangeAndStoresTheError)
{
    // With the master and the strip at unity, the source's 0.5 should arrive unchanged, which the
    // last line of this test relies on.
    setMasterUnity();
    auto strip = unityChannel();
    auto& graph = engine->engine();
    // The running graph is left as it is; the missing device matters only when the bracket stops
    // the graph and tries to start it again.
    graph.useDevice("ALSA", "no-such-device"); // the next start cannot open its device

    ::testing::internal::CaptureStdout();
    installSource(*strip, 0.5f); // rebuilds the chain inside the bracket "rebuildChannelEffectChain"
    const auto output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Audio engine restart failed after graph mutation (rebuildChannelEffectChain): "
                      "no output device named \"no-such-device\" (ALSA)\n");
    EXPECT_FALSE(graph.isRunning());
    ASSERT_TRUE(engine->lastEngineStartError().has_value());
    EXPECT_TRUE(graph.isConnected(*strip->meterNode.get(), graph.mainMixerNode())); // the change stands

    // A bracket on the stopped graph neither restarts it nor clears the error.
    graph.useOfflineRendering(48000.0, blockSize);
    engine->performGraphMutation("removeEffectSlot", [] {});
    EXPECT_FALSE(graph.isRunning());
    EXPECT_TRUE(engine->lastEngineStartError().has_value());

    // The next successful start clears it, and the strip sounds.
    EXPECT_TRUE(engine->ensureEngineRunning("initialization"));
    EXPECT_FALSE(engine->lastEngineStartError().has_value());
    EXPECT_FLOAT_EQ(renderedLevel().first, 0.5f);
}

TEST_F(GraphBracket, AStoppedGraphRendersSilence)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.5f);
    // Hearing the source first proves the chain is wired, so the silence below can only come from
    // the stop.
    EXPECT_FLOAT_EQ(renderedLevel().first, 0.5f);
    engine->engine().stop();
    EXPECT_EQ(renderedLevel().first, 0.0f);
}

} // namespace
} // namespace tavo::testing
