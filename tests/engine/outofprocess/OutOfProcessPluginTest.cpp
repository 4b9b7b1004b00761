// Plug-ins in tavo-plugin-host processes, through the engine: real mda instruments and the tests' own
// instruments that crash or hang on a note.

#include "engine/PluginHostingTestSupport.h"

#include "controls/TavoLookAndFeel.h"
#include "engine/hosting/PluginEditorWindows.h"
#include "engine/hosting/PluginState.h"
#include "engine/outofprocess/PluginHostLauncher.h"
#include "engine/outofprocess/RemotePluginInstance.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/XdotoolDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <csignal>
#include <map>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace tavo {
namespace {

using testing::HostingFixture;

// The ids of the shown windows whose titles match the pattern (xdotool matches titles by regular expression).
std::vector<std::string> windowsTitled(const std::string& pattern)
{
    return testing::visibleWindows({ "--name", pattern });
}

// The colour most of a window's pixels have, as the X server shows them; transparent black when it cannot be read.
juce::Colour mostOfWindow(const juce::String& windowId)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto window = static_cast<::Window>(windowId.getLargeIntValue());
    std::map<unsigned long, int> counts;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
        if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap))
        {
            for (int y = 0; y < attributes.height; y += 2)
                for (int x = 0; x < attributes.width; x += 2)
                    ++counts[XGetPixel(image, x, y) & 0xffffff];
            XDestroyImage(image);
        }
    XCloseDisplay(display);
    if (counts.empty())
        return {};
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return juce::Colour(static_cast<juce::uint32>(0xff000000u | most->first));
}

constexpr int crashNote = 13;
constexpr int hangNote = 14;
constexpr int slowNote = 15;  // a tenth of a second over its block: many blocks' deadlines
constexpr int floodNote = 16; // the plug-in floods Tavo with notices from inside its host

class OutOfProcessPlugins : public HostingFixture
{
protected:
    OutOfProcessOptions outOfProcessOptions() const override { return pluginHosts(); }

    // Where the killed "Tavo" of AHostWhosePlugInHangsEndsWhenTavoIsKilled names its host: a copy of that test
    // run in a process of its own, which finds the file through this variable.
    static constexpr const char* hungHostFileVariable = "TAVO_TEST_HUNG_HOST_FILE";

    void SetUp() override
    {
        // Set before any host starts: hosts are spawned on other threads, and spawning reads the environment.
        if (std::getenv(hungHostFileVariable) == nullptr)
            hungHostFileNamed.emplace(hungHostFileVariable, hungHostFile().getFullPathName().toStdString());
        HostingFixture::SetUp();
        setMasterUnity();
        engine->pluginComponentResolver = [](const std::string& p) { return resolvePluginComponent(p, instruments); };
    }

    static juce::File hungHostFile() { return root.getChildFile("hung-host-" + std::to_string(getpid())); }

    std::shared_ptr<AudioChannel> strip(const std::string& name, const std::string& plugin,
                                        std::optional<std::string> state = std::nullopt)
    {
        auto channel = unityChannel(name);
        EXPECT_TRUE(loadAndWait(channel, instrument(plugin), std::move(state)));
        return channel;
    }

    static RemotePluginInstance* remote(const AudioChannel& channel)
    {
        auto* hosted = AudioEngine::hostedPlugin(channel.instrumentNode.get().get());
        return hosted != nullptr ? hosted->remotePlugin() : nullptr;
    }

    static juce::AudioProcessorParameter& parameterNamed(const AudioChannel& channel, const juce::String& name)
    {
        for (auto* parameter : hosted(channel).plugin().getParameters())
            if (parameter->getName(64) == name)
                return *parameter;
        ADD_FAILURE() << "no parameter " << name;
        return *hosted(channel).plugin().getParameters()[0];
    }

    // Peaks of each rendered block.
    std::vector<float> blockPeaks(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        std::vector<float> peaks;
        for (int i = 0; i < blocks; ++i)
        {
            engine->engine().renderOffline(buffer);
            peaks.push_back(buffer.getMagnitude(0, blockSize));
        }
        return peaks;
    }

    // Every plug-in refused in process, so effects load on their retry out of process.
    void refuseEffectsInProcess()
    {
        engine->pluginInstantiator = [real = engine->pluginInstantiator](
                                         const PluginComponent& c, AudioEngine::InstantiateOptions options, double rate,
                                         int block, juce::AudioPluginFormat::PluginCreationCallback callback) {
            if (options == AudioEngine::InstantiateOptions::inProcess)
                juce::MessageManager::callAsync([callback] { callback(nullptr, "refused"); });
            else
                real(c, options, rate, block, std::move(callback));
        };
    }

    // The host renders as on a device: blocks it answers after their deadline are lost.
    static void renderInRealTime(AudioChannel& channel)
    {
        auto* plugin = remote(channel);
        ASSERT_NE(plugin, nullptr);
        plugin->setNonRealtime(false);
        plugin->prepareToPlay(48000.0, blockSize);
    }

    void waitForStatus(const AudioChannel& channel, const std::string& status)
    {
        pump([&] { return channel.status.get() == status; });
        ASSERT_EQ(channel.status.get(), status);
    }

private:
    std::optional<testing::ScopedEnvironmentVariable> hungHostFileNamed; // outlives the engine and its hosts
};

// A host program that ends as it starts (a broken install): instruments load in process, and the line printed
// says what ended the host.
class BrokenHostProgram : public OutOfProcessPlugins
{
protected:
    OutOfProcessOptions outOfProcessOptions() const override
    {
        auto options = pluginHosts();
        options.hostExecutable = "/bin/false"; // exits with status 1, whatever it is handed
        return options;
    }
};

TEST_F(BrokenHostProgram, InstrumentsLoadInProcessAndThePrintedReasonNamesTheEnd)
{
    for (const std::string name : { "Piano", "Piano 2" }) // the first may take the host started ahead of need
    {
        ::testing::internal::CaptureStdout();
        auto channel = strip(name, "MDA Piano");
        const auto printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(remote(*channel), nullptr) << name;
        EXPECT_EQ(channel->status.get(), "RUNNING");
        EXPECT_NE(printed.find("Plug-in host unavailable (exited with status 1), loading MDA Piano in process"),
                  std::string::npos)
            << printed;
    }
}

// The same plug-in, state and notes in process and out of process give the same samples.
TEST_F(OutOfProcessPlugins, MdaInstrumentsSoundExactlyAsTheyDoInProcess)
{
    auto reference = AudioEngine::create(scheduler, testing::offlineOptions(blockSize));
    scheduler.runDue();
    reference->useInstalledPlugins(*scanner, OutOfProcessOptions::inProcessOnly());
    reference->masterChannel()->volume = 0.75f;

    for (const std::string name : { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" })
    {
        // A state of its own: the plug-in's first parameter moved, captured from an in-process instance.
        auto local = reference->addChannel(name);
        local->volume = 0.75f;
        std::optional<bool> loaded;
        reference->loadInstrument(local, instrument(name), std::nullopt, [&](bool ok) { loaded = ok; });
        pump([&] { return loaded.has_value(); });
        ASSERT_EQ(loaded, std::optional<bool>(true)) << name;
        auto& localPlugin = AudioEngine::hostedPlugin(local->instrumentNode.get().get())->plugin();
        localPlugin.getParameters()[0]->setValueNotifyingHost(0.3f);
        juce::AudioBuffer<float> scratch(2, blockSize);
        reference->engine().renderOffline(scratch);
        const auto state = PluginState::captureInstrumentState(localPlugin, name);
        ASSERT_TRUE(state.has_value());
        reference->unloadInstrument(*local);
        reference->removeChannel(local->id);

        // Both sides start afresh from that state and hear the same notes at the same blocks.
        auto renderWith = [&](AudioEngine& target) {
            auto channel = target.addChannel(name);
            channel->volume = 0.75f;
            std::optional<bool> done;
            target.loadInstrument(channel, instrument(name), state, [&](bool ok) { done = ok; });
            pump([&] { return done.has_value(); });
            EXPECT_EQ(done, std::optional<bool>(true)) << name;
            auto* node = AudioEngine::hostedPlugin(channel->instrumentNode.get().get());
            std::vector<float> samples;
            juce::AudioBuffer<float> buffer(2, blockSize);
            for (int block = 0; block < 120; ++block)
            {
                if (block == 2)
                    for (const int note : { 48, 60, 67 })
                        node->sendMidiEvent(0x90, static_cast<std::uint8_t>(note), 100);
                if (block == 70)
                    node->sendMidiEvent(0x80, 60, 0);
                target.engine().renderOffline(buffer);
                for (int c = 0; c < 2; ++c)
                    samples.insert(samples.end(), buffer.getReadPointer(c), buffer.getReadPointer(c) + blockSize);
            }
            const bool remoteNode = node->remotePlugin() != nullptr;
            target.unloadInstrument(*channel);
            target.removeChannel(channel->id);
            return std::make_pair(remoteNode, samples);
        };
        const auto [localIsRemote, inProcessSamples] = renderWith(*reference);
        const auto [isRemote, outOfProcessSamples] = renderWith(*engine);
        EXPECT_FALSE(localIsRemote);
        EXPECT_TRUE(isRemote) << name << " runs in a plug-in host";
        float peak = 0.0f;
        for (const float sample : outOfProcessSamples)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.01f) << name;
        EXPECT_TRUE(inProcessSamples == outOfProcessSamples) << name << ": the samples differ";
    }
    reference->pluginPoolQueue().drain();
    reference.reset();
}

TEST_F(OutOfProcessPlugins, StateTextsAreTheSameAsInProcessAndRoundTripThroughTheHost)
{
    auto channel = strip("Piano", "MDA Piano");
    ASSERT_NE(remote(*channel), nullptr);
    const auto initial = engine->captureInstrumentState(*channel);
    auto& muffle = *hosted(*channel).plugin().getParameters()[4];
    muffle.setValueNotifyingHost(0.9f);
    // The host applies the value on its own thread, and the plug-in's state follows it after a block.
    std::optional<std::string> captured;
    pump([&] {
        renderPeak(1);
        captured = engine->captureInstrumentState(*channel);
        return captured != initial;
    });
    ASSERT_TRUE(captured.has_value());
    ASSERT_NE(captured, initial);

    // The same setting in process gives the same text: a setlist does not care where a plug-in ran.
    std::unique_ptr<juce::AudioPluginInstance> local;
    scanner->createInstance(instrument("MDA Piano"), 48000.0, blockSize,
                            [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                                local = std::move(made);
                            });
    pump([&] { return local != nullptr; });
    ASSERT_NE(local, nullptr);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer none;
    local->prepareToPlay(48000.0, blockSize);
    local->getParameters()[4]->setValueNotifyingHost(0.9f);
    local->processBlock(buffer, none);
    EXPECT_EQ(PluginState::captureInstrumentState(*local, "Piano"), captured);

    // Into a fresh host: the host reports the restored value back.
    auto second = strip("Piano 2", "MDA Piano", captured);
    auto& restored = *hosted(*second).plugin().getParameters()[4];
    pump([&] { return std::abs(restored.getValue() - 0.9f) < 0.01f; });
    EXPECT_NEAR(restored.getValue(), 0.9f, 0.01f);
    EXPECT_EQ(engine->captureInstrumentState(*second), captured);
}

TEST_F(OutOfProcessPlugins, PoolPrewarmsInstancesInHostsAndALoadTakesAPrestartedHost)
{
    const auto piano = instrument("MDA Piano");
    const auto path = componentIdentifier(piano);
    pump([&] { return engine->pluginHosts()->idleCount() == 1; });
    EXPECT_EQ(engine->pluginHosts()->idleCount(), 1u) << "a host waits, started";

    engine->prewarmPlugin(path, piano);
    pump([&] { return ! engine->isPrewarming(path) && engine->pooledNodeCount(path) == 1; });
    ASSERT_EQ(engine->pooledNodeCount(path), 1u);
    const auto pooled = engine->takePooledNode(path);
    auto* pooledPlugin = AudioEngine::hostedPlugin(pooled.get());
    ASSERT_NE(pooledPlugin->remotePlugin(), nullptr) << "pre-warmed out of process";
    const auto hostPid = pooledPlugin->remotePlugin()->hostProcess().processId();
    EXPECT_NE(hostPid, getpid());
    engine->recyclePluginNode(pooled, path);

    auto channel = unityChannel();
    ASSERT_TRUE(loadAndWait(channel, piano));
    ASSERT_NE(remote(*channel), nullptr);
    EXPECT_EQ(remote(*channel)->hostProcess().processId(), hostPid) << "the load took the pooled instance";
    hosted(*channel).sendMidiEvent(0x90, 60, 100);
    EXPECT_GT(renderPeak(20), 0.01f);

    // A pre-warmed instance whose host dies leaves the pool.
    pump([&] { return engine->pooledNodeCount(path) == 1 && ! engine->isPrewarming(path); });
    ASSERT_EQ(engine->pooledNodeCount(path), 1u) << "refilled after the load";
    const auto refill = engine->takePooledNode(path);
    const auto refillPid = AudioEngine::hostedPlugin(refill.get())->remotePlugin()->hostProcess().processId();
    engine->recyclePluginNode(refill, path);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(::kill(refillPid, SIGKILL), 0);
    pump([&] { return engine->pooledNodeCount(path) == 0; });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine->pooledNodeCount(path), 0u);
}

TEST_F(OutOfProcessPlugins, AnEffectThatFailsInProcessRunsInAHostOnTheRetry)
{
    auto channel = strip("Piano", "MDA Piano");
    refuseEffectsInProcess();
    const Uuid slot;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(loadEffectAndWait(channel, slot, effect("MDA Delay")));
    ::testing::internal::GetCapturedStdout();
    auto* delay = AudioEngine::hostedPlugin(channel->effectNodes.get().at(slot).get());
    ASSERT_NE(delay->remotePlugin(), nullptr);
    EXPECT_EQ(delay->remotePlugin()->getTotalNumInputChannels(), 2) << "an effect's input crosses too";
    hosted(*channel).sendMidiEvent(0x90, 60, 100);
    EXPECT_GT(renderPeak(30), 0.01f) << "heard through the effect in its host";

    // Its host dies: the slot stays with the state the effect had, and the strip plays on without it.
    delay->plugin().getParameters()[0]->setValueNotifyingHost(0.8f);
    pump([&] { return std::abs(delay->plugin().getParameters()[0]->getValue() - 0.8f) < 0.01f; });
    renderPeak(2);
    const auto state = PluginState::captureAudioUnitState(delay->plugin());
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(::kill(delay->remotePlugin()->hostProcess().processId(), SIGKILL), 0);
    pump([&] { return channel->effectNodes.get().empty(); });
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Plug-in host stopped (MDA Delay)"), std::string::npos);
    ASSERT_EQ(channel->effectSlots.get().size(), 1u);
    EXPECT_EQ(channel->effectSlots.get()[0].stateBase64, state) << "kept for the next save or reload";
    EXPECT_EQ(channel->status.get(), "RUNNING");
    EXPECT_TRUE(engine->engine().isConnected(*channel->instrumentNode.get(), *channel->reverbNode.get()));
    hosted(*channel).sendMidiEvent(0x90, 64, 100);
    EXPECT_GT(renderPeak(30), 0.01f) << "the instrument is heard without the effect";
}

TEST_F(OutOfProcessPlugins, ACrashOnANoteLeavesTheOtherStripsSoundingAndReviveBringsBackItsState)
{
    auto piano = strip("Piano", "MDA Piano");
    auto crasher = strip("Crasher", "Tavo Test Crasher");
    ASSERT_NE(remote(*crasher), nullptr);
    auto& level = parameterNamed(*crasher, "Level");
    const auto initial = engine->captureInstrumentState(*crasher);
    level.setValueNotifyingHost(0.25f);
    // The host applies the value on its own thread, and the plug-in's state follows it after a block.
    std::optional<std::string> state; // what a save would keep
    pump([&] {
        renderPeak(1);
        state = engine->captureInstrumentState(*crasher);
        return state != initial;
    });
    ASSERT_TRUE(state.has_value());
    ASSERT_NE(state, initial);

    hosted(*piano).sendMidiEvent(0x90, 60, 100);
    const auto before = blockPeaks(10);
    ::testing::internal::CaptureStdout();
    hosted(*crasher).sendMidiEvent(0x90, crashNote, 100);
    const auto across = blockPeaks(40);
    waitForStatus(*crasher, "CRASHED");
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Plug-in host stopped (Tavo Test Crasher): killed by signal 11"), std::string::npos)
        << printed;
    for (const float peak : before)
        EXPECT_GT(peak, 0.01f);
    for (const float peak : across)
        EXPECT_GT(peak, 0.01f) << "the piano sounds through the crash, block after block";
    EXPECT_EQ(crasher->instrumentNode.get(), nullptr);
    EXPECT_EQ(crasher->meterNode.get(), nullptr);
    EXPECT_EQ(piano->status.get(), "RUNNING");
    EXPECT_EQ(engine->captureInstrumentState(*crasher), state) << "a save after the crash keeps its settings";

    // Revive: a new host, the state it had.
    std::optional<bool> revived;
    engine->reviveChannel(crasher, [&](bool ok) { revived = ok; });
    pump([&] { return revived.has_value(); });
    ASSERT_EQ(revived, std::optional<bool>(true));
    EXPECT_EQ(crasher->status.get(), "RUNNING");
    ASSERT_NE(remote(*crasher), nullptr);
    EXPECT_FALSE(remote(*crasher)->isHostLost());
    piano->mute = true;
    renderPeak(settleBlocks); // the piano's mute is heard whole
    hosted(*crasher).sendMidiEvent(0x90, 69, 100);
    EXPECT_NEAR(renderPeak(20), 0.25f, 0.01f) << "the level it had before the crash";
}

// An instrument taken out of a song while it sounds goes to the pool with its host's answer to its last block still
// on its way; a strip that takes it from there (with the state the song saved, as a switch does) never plays that
// block of the old song's note: on a device, where an instrument renders one block ahead, it was heard at the next
// switch as a burst of the note cut off after one block.
TEST_F(OutOfProcessPlugins, AnInstrumentTakenFromThePoolNeverPlaysTheBlockItsHostRenderedBeforeItLeft)
{
    const auto path = componentIdentifier(instrument("MDA DX10"));
    auto old = strip("Old", "MDA DX10");
    ASSERT_NO_FATAL_FAILURE(renderInRealTime(*old));
    auto* instance = remote(*old);
    hosted(*old).sendMidiEvent(0x90, 36, 100);
    // On a busy machine a reply can miss its block's deadline and that block is silent: wait for the note.
    bool sounds = false;
    for (int i = 0; i < 400 && ! sounds; ++i)
        sounds = blockPeaks(1).back() > 0.01f;
    ASSERT_TRUE(sounds) << "the note sounds";
    const auto saved = engine->captureInstrumentState(*old);

    engine->removeChannel(old->id); // the note still sounds in its host
    pump([&] { return engine->pooledNodeCount(path) == 1; });
    auto taken = strip("New", "MDA DX10", saved);
    ASSERT_EQ(remote(*taken), instance) << "the strip takes the instrument from the pool";
    remote(*taken)->setNonRealtime(false); // rendering one block ahead, as on a device
    const auto peaks = blockPeaks(4);
    for (std::size_t i = 0; i < peaks.size(); ++i)
        EXPECT_EQ(peaks[i], 0.0f) << "block " << i << ": nothing sounds until the new strip is played";
}

// MIDI for a block the host is still too busy to take goes with the next block it takes, after what came
// before it and before what comes after; each block the strip loses counts once.
TEST_F(OutOfProcessPlugins, NotesSentWhileTheHostIsBusyReachItInOrderAndEachLostBlockCountsOnce)
{
    auto synth = strip("Sine", "Tavo Test Hanger");
    renderInRealTime(*synth);
    auto& node = hosted(*synth);
    auto* plugin = remote(*synth);
    std::uint64_t blocks = 0;
    // Renders one block; every block is either played from the host or lost, and counted once.
    const auto block = [&] {
        const auto before = plugin->renderedBlocks() + plugin->missedBlocks();
        juce::AudioBuffer<float> buffer(2, blockSize);
        engine->engine().renderOffline(buffer);
        EXPECT_EQ(plugin->renderedBlocks() + plugin->missedBlocks(), before + (blocks++ > 0 ? 1 : 0))
            << "block " << blocks;
        return buffer.getMagnitude(0, blockSize);
    };
    // Renders until the host has taken everything sent and the strip has been loud or quiet for 20 blocks.
    const auto settlesLoud = [&](bool loud) {
        int run = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (run < 20 && std::chrono::steady_clock::now() < limit)
            run = (block() > 0.01f) == loud && plugin->blockDelivered() ? run + 1 : 0;
        return run == 20;
    };

    node.sendMidiEvent(0x90, 69, 100);
    ASSERT_TRUE(settlesLoud(true));

    // A note-off while the host is busy: the note ends, it does not hang. A machine that holds this thread
    // up for longer than the host's tenth of a second lets the host finish first: then it is tried again.
    const auto missedBefore = plugin->missedBlocks();
    bool busy = false;
    for (int attempt = 0; attempt < 5 && ! busy; ++attempt)
    {
        if (attempt > 0)
        {
            node.sendMidiEvent(0x90, 69, 100);
            ASSERT_TRUE(settlesLoud(true));
        }
        node.sendMidiEvent(0x90, slowNote, 100);
        block();
        node.sendMidiEvent(0x80, 69, 0);
        block();
        busy = ! plugin->blockDelivered();
    }
    ASSERT_TRUE(busy) << "the host was never busy when the note-off came";
    EXPECT_TRUE(settlesLoud(false)) << "the note-off got lost: the note hangs";
    EXPECT_GT(plugin->missedBlocks(), missedBefore) << "the busy host lost blocks";

    // The strip shows the blocks it lost while it keeps losing them.
    scheduler.advance(AudioEngine::lostBlockWatchInterval);
    EXPECT_EQ(synth->lostBlocks.get(), plugin->missedBlocks());
    EXPECT_TRUE(synth->losingBlocks.get());
    scheduler.advance(AudioEngine::losingBlocksSeconds);
    EXPECT_FALSE(synth->losingBlocks.get()) << "nothing lost for a while";
    EXPECT_EQ(synth->lostBlocks.get(), plugin->missedBlocks());

    // A note-off and a note-on in two busy blocks: both arrive, the note-off first, so the note sounds.
    node.sendMidiEvent(0x90, slowNote, 100);
    block();
    node.sendMidiEvent(0x80, 62, 0);
    block();
    node.sendMidiEvent(0x90, 62, 100);
    block();
    EXPECT_TRUE(settlesLoud(true)) << "the note-on got lost, or came before the note-off";
}

// Without a save or a capture since it was loaded, a crashed instrument comes back as the user last left it.
TEST_F(OutOfProcessPlugins, ReviveBringsBackTheStateThePlugInLastHadNotTheOneItWasLoadedWith)
{
    auto piano = strip("Piano", "MDA Piano");
    auto crasher = strip("Crasher", "Tavo Test Crasher");
    auto* plugin = remote(*crasher);
    // The host reports the plug-in's state by itself, soon after the load and after each change.
    pump([&] { return plugin->lastKnownState().has_value(); });
    ASSERT_TRUE(plugin->lastKnownState().has_value()) << "the host never reported the plug-in's state";
    const auto loaded = *plugin->lastKnownState();
    parameterNamed(*crasher, "Level").setValueNotifyingHost(0.25f);
    pump([&] {
        renderPeak(1);
        return plugin->lastKnownState() != loaded;
    });
    ASSERT_NE(plugin->lastKnownState(), loaded) << "the change never reached Tavo's copy of the state";

    ::testing::internal::CaptureStdout();
    hosted(*crasher).sendMidiEvent(0x90, crashNote, 100);
    renderPeak(4);
    waitForStatus(*crasher, "CRASHED");
    ::testing::internal::GetCapturedStdout();
    std::optional<bool> revived;
    engine->reviveChannel(crasher, [&](bool ok) { revived = ok; });
    pump([&] { return revived.has_value(); });
    ASSERT_EQ(revived, std::optional<bool>(true));
    piano->mute = true;
    renderPeak(settleBlocks); // the piano's mute is heard whole
    hosted(*crasher).sendMidiEvent(0x90, 69, 100);
    EXPECT_NEAR(renderPeak(20), 0.25f, 0.01f) << "the level it had when it crashed, not the one it was loaded with";
}

// A plug-in gone wrong inside its host can write to the host's socket: a flood of notices is misbehaviour.
TEST_F(OutOfProcessPlugins, AHostThatFloodsTavoWithNoticesIsTakenOutAsACrash)
{
    auto piano = strip("Piano", "MDA Piano");
    auto flooder = strip("Flooder", "Tavo Test Crasher");
    hosted(*piano).sendMidiEvent(0x90, 60, 100);
    ::testing::internal::CaptureStdout();
    hosted(*flooder).sendMidiEvent(0x90, floodNote, 100);
    pump([&] {
        renderPeak(1);
        return flooder->status.get() == AudioChannel::statusCrashed;
    });
    const auto printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(flooder->status.get(), AudioChannel::statusCrashed);
    EXPECT_NE(printed.find("Plug-in host stopped (Tavo Test Crasher): sent a flood of notices"), std::string::npos)
        << printed;
    EXPECT_EQ(piano->status.get(), AudioChannel::statusRunning);
    EXPECT_GT(renderPeak(10), 0.01f) << "the other strip plays on";
}

// Effects retried out of process are crossed one after another as the graph reaches them: however many hosts
// keep it waiting, the block's waits all end by one deadline within its period.
TEST_F(OutOfProcessPlugins, HostsCrossedOneAfterAnotherKeepTheBlockWithinItsPeriod)
{
    // The longest block a host takes, at a low rate: a period of 341 ms, beside which a busy machine's own
    // delays are small (six waits of half a block each would take three periods).
    constexpr int longBlock = 4096;
    constexpr int sampleRate = 12000;
    constexpr int effectCount = 6;
    engine->engine().useOfflineRendering(sampleRate, longBlock);
    auto channel = strip("Piano", "MDA Piano");
    refuseEffectsInProcess();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < effectCount; ++i)
        ASSERT_TRUE(loadEffectAndWait(channel, Uuid {}, effect("MDA Delay")));
    ::testing::internal::GetCapturedStdout();
    std::vector<pid_t> hosts;
    for (const auto& [slot, node] : channel->effectNodes.get())
    {
        auto* delay = AudioEngine::hostedPlugin(node.get())->remotePlugin();
        ASSERT_NE(delay, nullptr);
        delay->setNonRealtime(false);
        delay->prepareToPlay(sampleRate, longBlock);
        hosts.push_back(delay->hostProcess().processId());
    }
    ASSERT_EQ(hosts.size(), static_cast<std::size_t>(effectCount));

    for (const auto pid : hosts)
        ::kill(pid, SIGSTOP); // none of them answers any more
    juce::AudioBuffer<float> buffer(2, longBlock);
    const auto before = std::chrono::steady_clock::now();
    engine->engine().renderOffline(buffer);
    const auto took = std::chrono::steady_clock::now() - before;
    for (const auto pid : hosts)
        ::kill(pid, SIGCONT);
    const auto period = std::chrono::microseconds(1'000'000LL * longBlock / sampleRate);
    EXPECT_LT(took, period * 3 / 2) << "the six waits added up: "
                                    << std::chrono::duration<double, std::milli>(took).count() << " ms";
}

// Tavo killed outright (as a crash or a kill -9 would end it) while a plug-in hangs in its host: the host does
// not outlive it, whatever its plug-in is doing.
TEST_F(OutOfProcessPlugins, AHostWhosePlugInHangsEndsWhenTavoIsKilled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The killed "Tavo" is a copy of this test run in a process of its own; it names its host in this file.
    const auto file = hungHostFile();
    // Orphans of the killed process become this process's children, so it can see them end and reap them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    EXPECT_EXIT(
        {
            auto hanger = strip("Hanger", "Tavo Test Hanger");
            renderInRealTime(*hanger);
            hosted(*hanger).sendMidiEvent(0x90, hangNote, 100);
            auto* plugin = remote(*hanger);
            for (int i = 0; i < 100000 && plugin->missedBlocks() < 2; ++i)
                renderPeak(1); // its plug-in is stuck in its rendering
            juce::File(std::getenv(hungHostFileVariable)).replaceWithText(juce::String(plugin->hostProcess().processId()));
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    prctl(PR_SET_CHILD_SUBREAPER, 0);
    const auto host = static_cast<pid_t>(file.loadFileAsString().getIntValue());
    ASSERT_GT(host, 0) << "the killed process named no host";
    bool ended = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (! ended && std::chrono::steady_clock::now() < limit)
    {
        ended = waitpid(host, nullptr, WNOHANG) == host;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (! ended)
    {
        ::kill(host, SIGKILL);
        waitpid(host, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the host outlived the process that started it";
}

TEST_F(OutOfProcessPlugins, AHangCostsSilenceForItsStripOnlyAndEndsAsACrash)
{
    auto piano = strip("Piano", "MDA Piano");
    auto hanger = strip("Hanger", "Tavo Test Hanger");
    hosted(*piano).sendMidiEvent(0x90, 60, 100);
    renderPeak(4);

    ::testing::internal::CaptureStdout();
    hosted(*hanger).sendMidiEvent(0x90, hangNote, 100);
    const auto during = blockPeaks(12); // the first waits out the deadline, the rest are silent at once
    waitForStatus(*hanger, "CRASHED");
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Plug-in host stopped (Tavo Test Hanger): stopped answering"), std::string::npos)
        << printed;
    for (const float peak : during)
        EXPECT_GT(peak, 0.01f) << "the piano is not held up by the hung strip";
    for (const float peak : blockPeaks(10))
        EXPECT_GT(peak, 0.01f);
}

TEST_F(OutOfProcessPlugins, KillingAHostMidRenderIsACrashOfItsStripAlone)
{
    auto organ = strip("Sine", "Tavo Test Hanger"); // a held note that never decays (and no note that hangs it)
    auto piano = strip("Piano", "MDA Piano");
    hosted(*organ).sendMidiEvent(0x90, 69, 100);
    const auto pid = remote(*piano)->hostProcess().processId();

    // The graph renders on a thread of its own, as on a device, while the host is killed. Only blocks the graph
    // really rendered count (a graph change pauses rendering, as every change does): first those while the
    // piano's host is dead but its strip is still in place (the main thread does not run meanwhile), then
    // those after the main thread has taken the strip out.
    enum Phase { beforeKill, hostDead, stripCrashed };
    std::atomic<int> phase { beforeKill };
    std::atomic<bool> stop { false };
    std::array<std::atomic<int>, 3> blocks {}, loud {};
    auto& graph = engine->engine();
    std::thread renderer([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        while (! stop)
        {
            const int now = phase.load();
            const auto rendered = graph.renderedBlocks();
            graph.renderOffline(buffer);
            if (now != phase.load() || graph.renderedBlocks() == rendered)
                continue; // straddles a phase change, or a pause: counts for neither
            ++blocks[static_cast<std::size_t>(now)];
            if (buffer.getMagnitude(0, blockSize) > 0.01f)
                ++loud[static_cast<std::size_t>(now)];
        }
    });
    pump([&] { return blocks[beforeKill].load() > 100; });
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    phase = hostDead;
    // The main thread waits without running its loop, so the strip stays in place; the limit only guards
    // against a renderer held up for good (a busy machine can take its time over 50 blocks).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (blocks[hostDead].load() <= 50 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waitForStatus(*piano, "CRASHED");
    phase = stripCrashed;
    pump([&] { return blocks[stripCrashed].load() > 200; });
    stop = true;
    renderer.join();
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Plug-in host stopped (MDA Piano): killed by signal 9"), std::string::npos) << printed;
    EXPECT_EQ(organ->status.get(), "RUNNING");
    EXPECT_GT(blocks[hostDead].load(), 50) << "the dead host holds nothing up";
    EXPECT_EQ(loud[hostDead].load(), blocks[hostDead].load()) << "the other strip sounds while the piano's host is dead";
    EXPECT_GT(blocks[stripCrashed].load(), 200);
    EXPECT_EQ(loud[stripCrashed].load(), blocks[stripCrashed].load()) << "and on, once the strip has crashed";
}

// Under a display (Xvfb in the test command): the editor is a window of the host program.
TEST_F(OutOfProcessPlugins, TheEditorIsAHostWindowThatOpensAndClosesWithTheStrip)
{
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";
    // A name of its own: tests running side by side share the display, and windows are found by title.
    const auto name = "Keys " + std::to_string(getpid());
    auto channel = strip(name, "MDA Piano");
    const auto key = AudioEngine::instrumentEditorKey(*channel);
    const auto windowExists = [](const std::string& pattern) { return ! windowsTitled(pattern).empty(); };

    engine->openInstrumentEditor(channel);
    scheduler.runDue();
    auto* plugin = remote(*channel);
    pump([&] { return plugin->editorAnswered(); });
    ASSERT_TRUE(engine->editorWindows().isVisible(key));
    EXPECT_TRUE(plugin->isEditorGeneric()) << "mda plug-ins have no editor of their own";
    EXPECT_EQ(engine->editorWindows().windowFor(key), nullptr) << "no window in Tavo's own process";
    const std::string title = "^" + name + " - MDA Piano Editor \\(Generic\\)$";
    pump([&] { return windowExists(title); });
    EXPECT_TRUE(windowExists(title));

    engine->openInstrumentEditor(channel); // the second click closes it
    EXPECT_FALSE(engine->editorWindows().isVisible(key));
    pump([&] { return ! windowExists(title); });
    EXPECT_FALSE(windowExists(title));

    engine->openInstrumentEditor(channel);
    scheduler.runDue();
    pump([&] { return windowExists(title); });
    engine->removeChannel(channel->id); // the strip goes, and its editor with it
    EXPECT_EQ(engine->editorWindows().windowCount(), 0u);
    pump([&] { return ! windowExists(title); });
    EXPECT_FALSE(windowExists(title));
}

// The host's editor window wears Tavo's dark look, as editors in Tavo's own process do: the generic editor's
// background is Tavo's window grey, not JUCE's own blue-grey.
TEST_F(OutOfProcessPlugins, TheHostsEditorWindowWearsTavosLook)
{
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";
    const auto name = "Look " + std::to_string(getpid());
    auto channel = strip(name, "MDA Piano");
    engine->openInstrumentEditor(channel);
    scheduler.runDue();
    const std::string title = "^" + name + " - MDA Piano Editor \\(Generic\\)$";
    const auto tavoWindowGrey = TavoLookAndFeel::grey(20);
    juce::Colour shown;
    pump([&] {
        const auto windows = windowsTitled(title);
        shown = windows.empty() ? juce::Colour() : mostOfWindow(windows.front());
        return shown == tavoWindowGrey;
    });
    EXPECT_EQ(shown.toDisplayString(false), tavoWindowGrey.toDisplayString(false));
    engine->removeChannel(channel->id);
}

} // namespace
} // namespace tavo
