#include "support/JackPortReader.h"
#include "support/JackServer.h"
#include "engine/AllocationCounter.h"
#include "engine/output/JackLooks.h"
#include "engine/EngineTestSupport.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace tavo::testing {
namespace {

// Runs after the engine's own callback on the device thread, and turns allocation counting on or off there.
class CountingSwitch final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        allocationCounter::countOnThisThread(counting.load());
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> counting { false };
};

// Pumps the message loop until the condition holds or the (generous) limit passes; the device renders on its
// own thread meanwhile.
template <typename Condition>
bool pumpUntil(Condition condition)
{
    for (int i = 0; i < 1000 && ! condition(); ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return condition();
}

// Whether the device renders more than `count` blocks from now on.
bool blocksAfter(const EngineGraph& graph, std::int64_t count)
{
    const auto mark = graph.renderedBlocks();
    return pumpUntil([&] { return graph.renderedBlocks() > mark + count; });
}

// An engine rendering on the JACK server of this process at 128 frames. On a loaded machine a JACK client can fail
// to open now and then: the engine is made again until it starts (the last one is returned either way).
std::shared_ptr<AudioEngine> runningJackEngine(VirtualScheduler& scheduler)
{
    EngineGraph::Options options;
    options.rendering = EngineGraph::Options::Rendering::device;
    options.deviceType = "JACK";
    options.blockSize = 128;
    std::shared_ptr<AudioEngine> engine;
    for (int attempt = 0; attempt < 5 && ! (engine && engine->engine().isRunning()); ++attempt)
    {
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
    }
    return engine;
}

TEST(JackDevice, TheEngineRendersAStripOnARealJackServer)
{
    std::string why;
    if (! jackServerReachable(why))
    {
        std::cout << "Skipping the JACK device test: " << why << std::endl;
        GTEST_SKIP() << why;
    }

    VirtualScheduler scheduler;
    auto engine = runningJackEngine(scheduler); // first start: opens the JACK client
    ASSERT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    ASSERT_NE(engine->engine().currentDevice(), nullptr);
    EXPECT_EQ(engine->engine().currentDevice()->getTypeName(), "JACK");
    EXPECT_EQ(engine->engine().sampleRate(), 48000.0);

    engine->masterChannel()->volume = 0.75f;
    auto strip = engine->addChannel("Tone");
    strip->volume = 0.5f; // -6 dB
    auto node = EngineNode::make<TestToneProcessor>(0.4f);
    engine->engine().attach(node);
    strip->instrumentNode = node;
    engine->rebuildChannelEffectChain(*strip); // a bracket: stops and restarts the running device graph
    EXPECT_TRUE(engine->engine().isRunning());

    const auto blocksBefore = engine->engine().renderedBlocks();
    ASSERT_TRUE(pumpUntil([&] { return engine->engine().renderedBlocks() > blocksBefore + 20; }))
        << "the JACK callback did not run";

    // What the device thread rendered, as the strip and master meters saw it.
    strip->takeRawMeterPeaks();
    engine->masterChannel()->takeRawMeterPeaks();
    const auto mark = engine->engine().renderedBlocks();
    ASSERT_TRUE(pumpUntil([&] { return engine->engine().renderedBlocks() > mark + 4; }));
    EXPECT_FLOAT_EQ(strip->takeRawMeterPeaks().first, 0.4f * 0.5011872f);
    EXPECT_FLOAT_EQ(engine->masterChannel()->takeRawMeterPeaks().first, 0.4f * 0.5011872f);

    // The device thread allocates and frees nothing while it renders, through mix changes and a graph change.
    CountingSwitch countingSwitch;
    engine->engine().deviceManager().addAudioCallback(&countingSwitch);
    const auto settle = engine->engine().renderedBlocks();
    ASSERT_TRUE(pumpUntil([&] { return engine->engine().renderedBlocks() > settle + 2; }));
    allocationCounter::reset();
    countingSwitch.counting = true;
    const auto start = engine->engine().renderedBlocks();
    strip->volume = 0.6f;
    strip->reverb = 0.4f;
    engine->rebuildChannelEffectChain(*strip);
    ASSERT_TRUE(pumpUntil([&] { return engine->engine().renderedBlocks() > start + 40; }));
    countingSwitch.counting = false;
    const auto stop = engine->engine().renderedBlocks();
    ASSERT_TRUE(pumpUntil([&] { return engine->engine().renderedBlocks() > stop + 2; }));
    engine->engine().deviceManager().removeAudioCallback(&countingSwitch);
    EXPECT_EQ(allocationCounter::allocations(), 0);
    EXPECT_EQ(allocationCounter::frees(), 0);
}

TEST(JackDevice, TheEngineFollowsTheServersBufferSizeWithoutAllocating)
{
    PrivateJackServer server;
    if (! server.ready())
    {
        std::cout << "Skipping the JACK buffer size test: " << server.why() << std::endl;
        GTEST_SKIP() << server.why();
    }

    VirtualScheduler scheduler;
    EngineGraph::Options options;
    options.rendering = EngineGraph::Options::Rendering::device;
    options.deviceType = "JACK";
    options.blockSize = 128;
    auto engine = AudioEngine::create(scheduler, options);
    scheduler.runDue();
    ASSERT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    auto strip = engine->addChannel("Tone");
    strip->volume = 0.5f;
    auto node = EngineNode::make<TestToneProcessor>(0.4f);
    engine->engine().attach(node);
    strip->instrumentNode = node;
    engine->rebuildChannelEffectChain(*strip);
    const auto& graph = engine->engine();
    const auto blocksAfter = [&](std::int64_t count) {
        const auto mark = graph.renderedBlocks();
        return pumpUntil([&] { return graph.renderedBlocks() > mark + count; });
    };
    ASSERT_TRUE(blocksAfter(10)) << "the JACK callback did not run";
    ASSERT_EQ(graph.blockSize(), 128);

    CountingSwitch countingSwitch;
    engine->engine().deviceManager().addAudioCallback(&countingSwitch);
    ASSERT_TRUE(blocksAfter(2));
    allocationCounter::reset();
    countingSwitch.counting = true;

    // Smaller blocks: served from the prepared ones at once, then the graph follows; a graph change at the new size.
    ASSERT_TRUE(server.setBufferSize(64));
    EXPECT_TRUE(pumpUntil([&] { return graph.blockSize() == 64; })) << "the graph did not follow the server";
    ASSERT_TRUE(blocksAfter(40));
    strip->reverb = 0.3f;
    engine->rebuildChannelEffectChain(*strip);
    ASSERT_TRUE(blocksAfter(40));
    // And back to larger ones.
    ASSERT_TRUE(server.setBufferSize(128));
    EXPECT_TRUE(pumpUntil([&] { return graph.blockSize() == 128; }));
    ASSERT_TRUE(blocksAfter(40));

    countingSwitch.counting = false;
    ASSERT_TRUE(blocksAfter(2));
    engine->engine().deviceManager().removeAudioCallback(&countingSwitch);
    EXPECT_EQ(allocationCounter::allocations(), 0);
    EXPECT_EQ(allocationCounter::frees(), 0);

    strip->reverb = 0.0f;
    engine->rebuildChannelEffectChain(*strip);
    ASSERT_TRUE(blocksAfter(4));
    strip->takeRawMeterPeaks();
    ASSERT_TRUE(blocksAfter(4));
    EXPECT_FLOAT_EQ(strip->takeRawMeterPeaks().first, 0.4f * 0.5011872f) << "the strip still sounds";
}

// A server that quits shuts its clients down: the engine says so once and keeps its running flag. When the server
// is back, choosing the same output again brings the sound back.
TEST(JackDevice, AServerThatQuitsIsReportedOnceAndChoosingTheOutputAgainReopensIt)
{
    PrivateJackServer server;
    if (! server.ready() || ! server.startedHere())
        GTEST_SKIP() << (server.ready() ? "the server is not this test's to stop" : server.why());

    VirtualScheduler scheduler;
    const auto engine = runningJackEngine(scheduler);
    auto& graph = engine->engine();
    ASSERT_TRUE(graph.isRunning()) << engine->lastEngineStartError().value_or("");
    ASSERT_TRUE(blocksAfter(graph, 10)) << "the JACK callback did not run";
    const auto uid = "JACK:" + graph.currentDevice()->getName().toStdString();
    engine->applyAudioSettings(128, uid); // the player's own choice, as the Audio Output menu applies it
    ASSERT_EQ(graph.options().outputDeviceName, graph.currentDevice()->getName());
    {
        const JackPortReader patchbay; // Tavo's ports as a patchbay lists them
        EXPECT_EQ(patchbay.outputPortsOf("Tavo"), (std::vector<std::string> { "Tavo:out_1", "Tavo:out_2" }));
    }

    ::testing::internal::CaptureStdout();
    server.stop();
    const bool closed = pumpUntil([&] { return ! graph.currentDevice()->isOpen(); });
    for (int turn = 0; turn < 10; ++turn) // a few turns of the device timer
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    const auto printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(closed) << "the server's shutdown did not reach the device";
    EXPECT_EQ(printed, "Audio output device stopped: " + uid + "\n");
    EXPECT_TRUE(graph.isRunning());
    EXPECT_EQ(engine->outputStatus(), AudioOutputStatus::stopped) << "the header shows the output stopped";

    // The server is back, and the player chooses the same output again: it opens and sounds. A server just
    // started on a busy machine can refuse a client now and then, which Tavo says; the player then chooses again.
    ASSERT_TRUE(server.startAgain()) << server.why();
    const std::string refused = "Failed to set audio output device: No JACK client running\n";
    std::string printedAgain;
    bool rendered = false;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        ::testing::internal::CaptureStdout();
        engine->applyAudioSettings(128, uid);
        rendered = blocksAfter(graph, 10);
        printedAgain = ::testing::internal::GetCapturedStdout();
        if (printedAgain != refused)
            break;
    }
    EXPECT_EQ(printedAgain, "");
    EXPECT_TRUE(rendered) << "choosing the output again did not reopen it";
    EXPECT_TRUE(graph.currentDevice() != nullptr && graph.currentDevice()->isOpen());
    EXPECT_EQ(engine->outputStatus(), AudioOutputStatus::open);
}

// A device that stops calling back while it says it is open (an ALSA interface unplugged ends JUCE's device
// thread) is as lost as a closed one: said once; and said again when it goes on by itself.
TEST(JackDevice, ADeviceThatStopsCallingBackIsReportedOnceAndItsReturnClearsIt)
{
    PrivateJackServer server;
    if (! server.ready() || ! server.startedHere())
        GTEST_SKIP() << (server.ready() ? "the server is not this test's to hold" : server.why());

    VirtualScheduler scheduler;
    const auto engine = runningJackEngine(scheduler);
    auto& graph = engine->engine();
    ASSERT_TRUE(graph.isRunning()) << engine->lastEngineStartError().value_or("");
    ASSERT_TRUE(blocksAfter(graph, 10)) << "the JACK callback did not run";
    const auto uid = "JACK:" + graph.currentDevice()->getName().toStdString();
    const auto pumpFor = [](double ms) {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        while (juce::Time::getMillisecondCounterHiRes() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    };

    std::vector<AudioOutputStatus> statuses;
    engine->onOutputStatusChanged = [&](AudioOutputStatus status) { statuses.push_back(status); };
    ::testing::internal::CaptureStdout();
    server.hold();
    pumpFor(EngineGraph::deviceStallMs / 2);
    const bool lostTooSoon = graph.isDeviceLost();
    pumpFor(EngineGraph::deviceStallMs + 1000);
    const bool lost = graph.isDeviceLost();
    const bool stillOpen = graph.currentDevice()->isOpen();
    server.letGo();
    const bool heardAgain = blocksAfter(graph, 10);
    pumpFor(200); // a few turns of the device timer
    const auto printed = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(lostTooSoon);
    EXPECT_TRUE(lost);
    EXPECT_EQ(statuses, (std::vector<AudioOutputStatus> { AudioOutputStatus::stopped, AudioOutputStatus::open }))
        << "the header shows the output stopped, then its warning goes";
    EXPECT_TRUE(stillOpen) << "the device says it is open throughout";
    EXPECT_EQ(printed, "Audio output device stopped: " + uid + "\nAudio output device is back: " + uid + "\n");
    EXPECT_TRUE(heardAgain);
    EXPECT_FALSE(graph.isDeviceLost());
}


// A JACK call that never returns (a server held still; libjack holds a client's close up for good when other
// clients come and go just then) holds up the looks' thread only: the engine's end closes its output without
// waiting for it, one line says so, and once the server answers again the output opens and sounds.
TEST(JackDevice, AServerHeldStillHoldsUpNeitherTheOutputsCloseNorTheEnginesEnd)
{
    PrivateJackServer server;
    if (! server.ready() || ! server.startedHere())
        GTEST_SKIP() << (server.ready() ? "the server is not this test's to hold" : server.why());

    VirtualScheduler scheduler;
    auto engine = runningJackEngine(scheduler);
    ASSERT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    ASSERT_TRUE(blocksAfter(engine->engine(), 10)) << "the JACK callback did not run";

    // Lets the server go if the engine's end waits for it: a hang guard, which fails the test.
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false, hadToLetGo = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (! changed.wait_for(lock, std::chrono::seconds(120), [&] { return ended; }))
        {
            hadToLetGo = true;
            server.letGo();
        }
    });
    ::testing::internal::CaptureStdout();
    server.hold();
    engine.reset();
    {
        const std::lock_guard lock(mutex);
        ended = true;
    }
    changed.notify_all();
    guard.join();
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(hadToLetGo) << "the engine's end waited for the held server";
    EXPECT_EQ(printed, jackDoesNotAnswerLine());

    server.letGo();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60); // a hang guard
    while (JackLooks::stuck() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(JackLooks::stuck()) << "the close did not end once the server answered";
    engine = runningJackEngine(scheduler);
    ASSERT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    EXPECT_TRUE(blocksAfter(engine->engine(), 10)) << "the output did not sound again";
}

} // namespace
} // namespace tavo::testing
