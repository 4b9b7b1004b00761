/*
 * Drives a real audio engine with installed MDA plug-ins through loading, playing, pooling,
 * restoring and failing. Loads finish asynchronously, so a test starts one, pumps the message loop
 * until its callback has stored a result, and then reads the channel's status, slots and nodes.
 * Sound is judged by rendering blocks and comparing levels, wiring by asking the graph which nodes
 * are connected. The node pool, keyed by component path, links many of the steps: unloading fills
 * it, loading drains it. Because of that, pool counts are read at exact points, often before the
 * loop gets another turn.
 */
#include "engine/PluginHostingTestSupport.h"

#include "engine/hosting/PluginState.h"
#include "model/SongConfig.h"

#include <cmath>

namespace tavo {
namespace {

using testing::HostingFixture;

class PluginHosting : public HostingFixture
{
protected:
    // The load is checked with EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one. After a failed load the test therefore
    // carries on with the returned channel.
    std::shared_ptr<AudioChannel> pianoStrip()
    {
        setMasterUnity();
        auto channel = unityChannel("Piano");
        EXPECT_TRUE(loadAndWait(channel, instrument("MDA Piano")));
        return channel;
    }

    // Only the path varies between records, since the pre-warming test that uses them is about
    // which paths reach the pool. The other arguments are fixed filler.
    static ChannelConfig channelRecord(std::string path)
    {
        return ChannelConfig("Strip", 0.8f, 0.5f, 0.0f, false, false, std::move(path), std::nullopt,
                             { 1.0f, 0.33f, 0.0f }, 0, 127, 0, true, true, false, {}, "", false, 0.0, 0.0, "toggle",
                             {});
    }
};

TEST_F(PluginHosting, PianoPlaysANoteFromItsQueueAndTakesEffectsInAndOutOfItsChain)
{
    const auto piano = instrument("MDA Piano");
    auto channel = unityChannel("Piano");
    setMasterUnity();
    // The optional separates "callback not run yet" from "callback reported failure", so the pump
    // can wait for either result and the assertion afterwards tells them apart.
    std::optional<bool> outcome;
    engine->loadInstrument(channel, piano, std::nullopt, [&](bool ok) { outcome = ok; });
    EXPECT_EQ(channel->status.get(), "Loading...");
    pump([&] { return outcome.has_value(); });
    ASSERT_EQ(outcome, std::optional<bool>(true));
    EXPECT_EQ(channel->status.get(), "RUNNING");
    EXPECT_EQ(channel->pluginPath.get(), componentIdentifier(piano));
    EXPECT_EQ(channel->pluginName.get(), "MDA Piano");
    EXPECT_LT(renderPeak(8), 1e-6f) << "silent until a note arrives";

    // A note queued before a graph change waits for the next real block: the priming block leaves it queued.
    ASSERT_TRUE(hosted(*channel).sendMidiEvent(0x90, 60, 100));
    // Rebuilding the chain must not consume the queued note: the count is still 1 right after it
    // and drops to 0 only once real blocks are rendered. If the rebuild swallowed it, the
    // following peak would stay near silence.
    engine->rebuildChannelEffectChain(*channel);
    EXPECT_EQ(hosted(*channel).queuedMidiEvents(), 1);
    EXPECT_GT(renderPeak(20), 0.01f);
    EXPECT_EQ(hosted(*channel).queuedMidiEvents(), 0);
    auto* playHead = hosted(*channel).plugin().getPlayHead();
    ASSERT_NE(playHead, nullptr) << "the engine's tempo and transport reach the plug-in";
    EXPECT_EQ(playHead->getPosition()->getBpm(), juce::Optional<double>(120.0));

    const Uuid delaySlot, ambienceSlot;
    // Waiting for the delay before asking for the ambience fixes the slot order that the index
    // checks below rely on.
    ASSERT_TRUE(loadEffectAndWait(channel, delaySlot, effect("MDA Delay")));
    ASSERT_TRUE(loadEffectAndWait(channel, ambienceSlot, effect("MDA Ambience")));
    const auto& slots = channel->effectSlots.get();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].id, delaySlot);
    EXPECT_EQ(slots[0].pluginPath, componentIdentifier(effect("MDA Delay")));
    EXPECT_EQ(slots[1].pluginName, "MDA Ambience");
    EXPECT_EQ(slots[1].manufacturerName, effect("MDA Ambience").manufacturerName);
    // These copies keep the nodes reachable after their slots are removed, which the later check
    // that the delay is detached depends on.
    const auto delay = channel->effectNodes.get().at(delaySlot);
    const auto ambience = channel->effectNodes.get().at(ambienceSlot);
    auto& graph = engine->engine();
    EXPECT_TRUE(graph.isConnected(*channel->instrumentNode.get(), *delay));
    EXPECT_TRUE(graph.isConnected(*delay, *ambience));
    EXPECT_TRUE(graph.isConnected(*ambience, *channel->reverbNode.get()));
    hosted(*channel).sendMidiEvent(0x90, 64, 110);
    EXPECT_GT(renderPeak(20), 0.01f) << "heard through both effects";

    // The target is a position in the list as it stands before the move. With two slots, 2 means
    // past the last one, so index 0 lands behind index 1 and delay, ambience becomes ambience,
    // delay.
    engine->moveEffectSlots(*channel, { 0 }, 2);
    EXPECT_TRUE(graph.isConnected(*channel->instrumentNode.get(), *ambience));
    EXPECT_TRUE(graph.isConnected(*ambience, *delay));

    // Removing both slots must also close the gap: the instrument is wired straight to the reverb
    // again, and the note that follows proves the path still carries sound.
    engine->removeEffectSlot(*channel, delaySlot);
    engine->removeEffectSlot(*channel, ambienceSlot);
    EXPECT_TRUE(channel->effectSlots.get().empty());
    EXPECT_TRUE(channel->effectNodes.get().empty());
    EXPECT_FALSE(delay->isAttached());
    EXPECT_TRUE(graph.isConnected(*channel->instrumentNode.get(), *channel->reverbNode.get()));
    hosted(*channel).sendMidiEvent(0x90, 67, 110);
    EXPECT_GT(renderPeak(20), 0.01f);
}

// A burst queued while the audio thread was held up (or the graph stopped for a change) is more than an LV2
// host carries in one block: it reaches the piano over the next blocks, in order, and its note-offs end the notes.
TEST_F(PluginHosting, ABurstOfQueuedMidiReachesThePianoOverTheNextBlocksNoteOffsIncluded)
{
    auto channel = pianoStrip();
    auto& piano = hosted(*channel);
    for (std::uint8_t key = 40; key < 48; ++key)
        ASSERT_TRUE(piano.sendMidiEvent(0x90, key, 100));
    // These four blocks also empty the queue of the eight note-ons, so the count taken further
    // down covers only the pressures and note-offs.
    EXPECT_GT(renderPeak(4), 0.01f);

    // 400 channel-pressure messages followed by 8 note-offs make 408 queued events. The note-offs
    // sit at the very end, so dropping the overflow instead of carrying it over would leave the
    // notes sounding.
    constexpr int pressures = 400;
    // The remainder keeps the pressure inside the 0 to 127 range of a MIDI data byte: message 127
    // carries 127 and message 128 starts again at 0.
    for (int i = 0; i < pressures; ++i)
        ASSERT_TRUE(piano.sendMidiEvent(0xD0, static_cast<std::uint8_t>(i % 128), 0));
    for (std::uint8_t key = 40; key < 48; ++key)
        ASSERT_TRUE(piano.sendMidiEvent(0x80, key, 0));
    // Exactly one block is rendered so that the remainder can be predicted: 408 minus the
    // per-block limit. A larger remainder would mean the block took too few events, a smaller one
    // that it exceeded the limit.
    renderPeak(1);
    EXPECT_EQ(piano.queuedMidiEvents(), pressures + 8 - HostedPluginProcessor::maxMidiEventsPerBlock);
    // Three seconds of samples at 48 kHz, divided into whole blocks. That is enough both to drain
    // the remaining queue and to let the notes fade before the silence check.
    renderPeak(3 * 48000 / blockSize); // the release has passed
    EXPECT_EQ(piano.queuedMidiEvents(), 0);
    EXPECT_LT(renderPeak(8), 1e-4f) << "every note-off reached the piano";
}

TEST_F(PluginHosting, SavedStateIsRestoredIntoFreshAndPooledNodesAndIsHeard)
{
    auto channel = pianoStrip();
    const auto path = channel->pluginPath.get();
    auto& plugin = hosted(*channel).plugin();
    auto& parameter = *plugin.getParameters()[4]; // muffling filter
    const auto original = parameter.getValue();
    const auto saved = PluginState::captureInstrumentState(plugin, "Piano");
    ASSERT_TRUE(saved.has_value());

    // Jumping to the far end of the range moves the parameter by at least half: 0.3 goes to 1.0
    // and 0.7 goes to 0.0. The two states are then far enough apart for the 0.01 tolerance below
    // and for an audible difference.
    parameter.setValueNotifyingHost(original < 0.5f ? 1.0f : 0.0f);
    renderPeak(1); // the plug-in's state follows a parameter after one block
    const auto changed = PluginState::captureInstrumentState(plugin, "Piano");
    ASSERT_NE(changed, saved);

    // Unloads the piano, loads it again with the given state and plays one fixed note for 40
    // blocks. Key, velocity and length are the same in both runs, so the restored state is the
    // intended difference between the two recordings. The plug-in is looked up through the channel
    // again afterwards, because the earlier references belong to the node that was unloaded.
    const auto noteWith = [&](const std::optional<std::string>& state) {
        engine->unloadInstrument(*channel);
        EXPECT_TRUE(loadAndWait(channel, instrument("MDA Piano"), state));
        hosted(*channel).sendMidiEvent(0x90, 60, 100);
        return renderSamples(40);
    };

    // The unloaded node is pooled and taken again: its settings are whatever the restore gives it.
    EXPECT_FALSE(engine->hostTransport().timingNow().transportStateChanged);
    const auto withSaved = noteWith(saved);
    EXPECT_TRUE(engine->hostTransport().timingNow().transportStateChanged) << "a restored state marks the transport";
    EXPECT_NEAR(hosted(*channel).plugin().getParameters()[4]->getValue(), original, 0.01f);
    const auto withChanged = noteWith(changed);
    EXPECT_NEAR(hosted(*channel).plugin().getParameters()[4]->getValue(), original < 0.5f ? 1.0f : 0.0f, 0.01f);
    // Compares the recordings sample by sample. The summed difference must exceed 5% of the first
    // run's summed level, so a level of 200 needs a difference above 10. Requiring a level above 1
    // first keeps two nearly silent runs from passing on tiny noise.
    double difference = 0, energy = 0;
    for (std::size_t i = 0; i < withSaved.size(); ++i)
    {
        difference += std::abs(withSaved[i] - withChanged[i]);
        energy += std::abs(withSaved[i]);
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_GT(difference, energy * 0.05) << "the restored setting is heard";

    // A text that is not base64 installs the node as it was pooled and still counts as loaded.
    EXPECT_TRUE(loadAndWait(channel, instrument("MDA Piano"), std::string("not base64!")));
    EXPECT_EQ(channel->status.get(), "RUNNING");
    EXPECT_EQ(channel->pluginPath.get(), path);
}

TEST_F(PluginHosting, PoolKeepsTwoNodesPerPathHandsOutTheOldestAndPrewarmsOnce)
{
    const auto piano = instrument("MDA Piano");
    const auto path = componentIdentifier(piano);
    std::vector<std::shared_ptr<EngineNode>> made;
    // Each round waits for its node before going on, because the callback writes into a variable
    // local to the loop body. Returning the nodes one after another also fixes their age in the
    // pool, which the order of the takes below is checked against.
    for (int i = 0; i < 3; ++i)
    {
        std::shared_ptr<EngineNode> node;
        engine->instantiateOutOfProcess(piano, [&](auto n, auto) { node = n; });
        pump([&] { return node != nullptr; });
        ASSERT_NE(node, nullptr);
        // Holding the nodes here keeps all three alive, so the pointers taken from the pool can be
        // compared with them even though the pool let the third one go.
        made.push_back(node);
        engine->recyclePluginNode(node, path);
    }
    EXPECT_EQ(engine->pooledNodeCount(path), 2u) << "a third returned node is dropped";
    // First in, first out: the pool hands back the first and second nodes in the order they were
    // returned, then null once it is empty. The dropped node is the newest one, not the oldest.
    EXPECT_EQ(engine->takePooledNode(path), made[0]);
    EXPECT_EQ(engine->takePooledNode(path), made[1]);
    EXPECT_EQ(engine->takePooledNode(path), nullptr);
    made.clear();

    // Two requests in quick succession instantiate once; a path holding a node is not pre-warmed again.
    engine->prewarmPlugin(path, piano);
    engine->prewarmPlugin(path, piano);
    EXPECT_TRUE(engine->isPrewarming(path));
    pump([&] { return ! engine->isPrewarming(path); });
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);
    // With one node already pooled the request ends at once: no pre-warming is marked as running
    // and the count stays at 1.
    engine->prewarmPlugin(path, piano);
    EXPECT_FALSE(engine->isPrewarming(path));
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);

    // A load takes the pooled node (installed on the next main-thread turn) and asks for a refill.
    auto channel = unityChannel();
    // The refill starts from the path alone, so the engine needs this resolver to turn it back
    // into a component it can instantiate.
    engine->pluginComponentResolver = [](const std::string& p) { return resolvePluginComponent(p, instruments); };
    std::optional<bool> outcome;
    engine->loadInstrument(channel, piano, std::nullopt, [&](bool ok) { outcome = ok; });
    EXPECT_EQ(channel->status.get(), "Loading...");
    // The node leaves the pool during the call itself, while the status still says loading.
    // Reading the count before any pumping matters, since the refill brings it back to 1.
    EXPECT_EQ(engine->pooledNodeCount(path), 0u);
    // Running the scheduler's due work is enough to finish the load, with no pumping for a new
    // plug-in instance. This shows that the pooled node was used.
    scheduler.runDue();
    EXPECT_EQ(outcome, std::optional<bool>(true));
    EXPECT_EQ(channel->status.get(), "RUNNING");
    pump([&] { return engine->pooledNodeCount(path) == 1; });
    EXPECT_EQ(engine->pooledNodeCount(path), 1u) << "refilled through the resolver";
}

TEST_F(PluginHosting, PrewarmingSongsPoolsLegacyPathsUnderTheComponentPathAndSkipsBuiltIns)
{
    const auto epiano = instrument("MDA ePiano");
    const auto legacy = "au:" + epiano.manufacturerName + ":" + epiano.name;
    // Precondition for the rest: the older spelling must lead to this very component, otherwise an
    // empty pool further down would say nothing about pre-warming.
    ASSERT_EQ(resolvePluginComponent(legacy, instruments), std::optional(epiano));
    engine->prewarmPluginPool({}); // no resolver yet: nothing
    engine->pluginComponentResolver = [](const std::string& p) { return resolvePluginComponent(p, instruments); };

    std::vector<ChannelConfig> channels;
    // The older path appears twice in the song and the song is passed twice, so four mentions must
    // lead to one pooled node. The empty and internal paths name no hosted plug-in and must leave
    // no entry.
    for (const auto& p : { legacy, legacy, std::string(), std::string("internal:playback"), std::string("internal:visual") })
        channels.push_back(channelRecord(p));
    const SongConfig song("Song", 120, "", 21, 88, channels, { 1.0f, 1.0f, 1.0f }, {}, {});
    engine->prewarmPluginPool({ song, song });
    const auto path = componentIdentifier(epiano);
    // Waiting for the pre-warming mark to clear, and not just for a first node, makes the count of
    // 1 a check on the finished state.
    pump([&] { return engine->pooledNodeCount(path) > 0 && ! engine->isPrewarming(path); });
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);
    EXPECT_EQ(engine->pooledNodeCount(legacy), 0u);
    for (const auto* p : { "", "internal:playback", "internal:visual" })
        EXPECT_EQ(engine->pooledNodeCount(p), 0u) << p;

    auto channel = unityChannel();
    std::optional<bool> outcome;
    // The load names the component directly while the songs used the older spelling. It finds the
    // node only because the pool files it under the component path. The count is read before
    // pumping, when a refill cannot have arrived yet.
    engine->loadInstrument(channel, epiano, std::nullopt, [&](bool ok) { outcome = ok; });
    EXPECT_EQ(engine->pooledNodeCount(path), 0u) << "the load found the pre-warmed node";
    pump([&] { return outcome.has_value(); });
    EXPECT_EQ(channel->pluginPath.get(), path);
}

TEST_F(PluginHosting, EffectThatFailsInProcessIsLoadedOnTheRetryAndTwoFailuresLeaveTheSlotsAlone)
{
    auto channel = pianoStrip();
    std::vector<AudioEngine::InstantiateOptions> attempts;
    bool refuseBoth = false;
    // Installed after the piano has loaded, so only effect attempts are recorded. In-process
    // requests are refused, and the others go to the real scanner until refuseBoth is set. The
    // refusal is posted to the message loop, so it arrives after the call has returned, as a real
    // asynchronous creation would.
    engine->pluginInstantiator = [&](const PluginComponent& c, AudioEngine::InstantiateOptions options, double rate,
                                     int block, juce::AudioPluginFormat::PluginCreationCallback callback) {
        attempts.push_back(options);
        if (options == AudioEngine::InstantiateOptions::inProcess || refuseBoth)
            juce::MessageManager::callAsync([callback] { callback(nullptr, "refused"); });
        else
            scanner->createInstance(c, rate, block, std::move(callback));
    };

    const auto delay = effect("MDA Delay");
    ::testing::internal::CaptureStdout();
    const Uuid slot;
    EXPECT_TRUE(loadEffectAndWait(channel, slot, delay));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Failed to load effect plugin in-process (" + delay.manufacturerName + " - MDA Delay): refused\n");
    EXPECT_EQ(attempts, (std::vector { AudioEngine::InstantiateOptions::inProcess,
                                       AudioEngine::InstantiateOptions::outOfProcess }));
    EXPECT_EQ(channel->effectNodes.get().count(slot), 1u);

    refuseBoth = true;
    // A copy taken before the doomed load, so the comparison at the end detects a slot added,
    // removed or altered by the failure.
    const auto before = channel->effectSlots.get();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(loadEffectAndWait(channel, Uuid {}, delay));
    // Fetching the captured output ends the capture, so it is stored once and searched twice.
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Failed to load effect plugin in-process ("), std::string::npos);
    EXPECT_NE(printed.find("Failed to load effect plugin out-of-process (" + delay.manufacturerName +
                           " - MDA Delay): refused\n"),
              std::string::npos);
    // Two attempts from the first load plus two from the second make four.
    EXPECT_EQ(attempts.size(), 4u) << "no third attempt";
    EXPECT_EQ(channel->effectSlots.get(), before);
}

TEST_F(PluginHosting, RestoreLoadsResolvedSlotsWithTheirStatesAndRewiresOnce)
{
    auto channel = pianoStrip();
    const auto delay = effect("MDA Delay");
    const Uuid old;
    ASSERT_TRUE(loadEffectAndWait(channel, old, delay));
    auto& oldPlugin = AudioEngine::hostedPlugin(channel->effectNodes.get().at(old).get())->plugin();
    // The value is set and one block rendered before the capture, so the saved state contains 0.9.
    // Finding about 0.9 in the new node then shows that the state was applied.
    oldPlugin.getParameters()[0]->setValueNotifyingHost(0.9f);
    renderPeak(1);
    const auto state = PluginState::captureAudioUnitState(oldPlugin);

    const AudioPluginSlot empty("", "", "", std::nullopt);
    // A well-formed path with the effect type code that matches none of the listed effects. Its
    // record has to survive the restore although no node can be made for it.
    const AudioPluginSlot missing("aucd:1635083896:1:2", "Gone", "Nobody", std::nullopt);
    const AudioPluginSlot saved(componentIdentifier(delay), "MDA Delay", delay.manufacturerName, state);
    bool completed = false;
    engine->restoreEffectSlots({ empty, missing, saved }, channel,
                               [](const std::string& p) { return resolvePluginComponent(p, effects); },
                               [&] { completed = true; });
    pump([&] { return completed; });
    ASSERT_TRUE(completed);
    EXPECT_EQ(channel->effectSlots.get(), (std::vector { empty, missing, saved })) << "the records keep their texts";
    // Three records give one node: the empty and the unresolved slot have none, and the node of
    // the slot loaded earlier is gone. The instrument connects straight to the remaining effect,
    // so slots without a node are bridged.
    ASSERT_EQ(channel->effectNodes.get().size(), 1u);
    const auto node = channel->effectNodes.get().at(saved.id);
    EXPECT_NEAR(AudioEngine::hostedPlugin(node.get())->plugin().getParameters()[0]->getValue(), 0.9f, 0.01f);
    EXPECT_TRUE(engine->engine().isConnected(*channel->instrumentNode.get(), *node));

    completed = false;
    // With no slots there is no path to look up, so a null resolver is accepted and the completion
    // runs before the call returns. The test checks it without pumping.
    engine->restoreEffectSlots({}, channel, nullptr, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(channel->effectNodes.get().empty());
    EXPECT_FALSE(node->isAttached());
    EXPECT_TRUE(engine->engine().isConnected(*channel->instrumentNode.get(), *channel->reverbNode.get()));
}

TEST_F(PluginHosting, LateCompletionsForARemovedStripChangeNothing)
{
    const auto piano = instrument("MDA Piano");
    const auto delay = effect("MDA Delay");
    auto channel = unityChannel();
    std::optional<bool> instrumentLoaded, effectLoaded;
    bool restored = false;
    // Three loads are started and the strip is removed before the message loop gets a turn, so
    // their results arrive for a channel the engine no longer has.
    engine->loadInstrument(channel, piano, std::nullopt, [&](bool ok) { instrumentLoaded = ok; });
    engine->loadEffect(channel, Uuid {}, delay, [&](bool ok) { effectLoaded = ok; });
    engine->restoreEffectSlots({ AudioPluginSlot(componentIdentifier(delay), "MDA Delay", "", std::nullopt) }, channel,
                               [](const std::string& p) { return resolvePluginComponent(p, effects); },
                               [&] { restored = true; });
    // Taken after the restore call, so it includes whatever that call wrote at once. The attached
    // count is taken after the removal for the same reason: only changes made by late results
    // should show.
    const auto slotsBefore = channel->effectSlots.get();
    engine->removeChannel(channel->id);
    const auto attachedBefore = engine->engine().attachedCount();

    pump([&] { return instrumentLoaded.has_value() && effectLoaded.has_value(); });
    // The restore's completion is expected never to run, so it cannot be waited for. The extra
    // turns give a wrongly delivered one the chance to show up before the check.
    settle(20);
    EXPECT_EQ(instrumentLoaded, std::optional<bool>(false));
    EXPECT_EQ(effectLoaded, std::optional<bool>(false));
    EXPECT_FALSE(restored);
    EXPECT_EQ(channel->instrumentNode.get(), nullptr);
    EXPECT_TRUE(channel->effectNodes.get().empty());
    EXPECT_EQ(channel->effectSlots.get(), slotsBefore);
    EXPECT_EQ(engine->engine().attachedCount(), attachedBefore);
    EXPECT_EQ(engine->pooledNodeCount(componentIdentifier(piano)), 1u) << "the late instrument goes to the pool";
}

TEST_F(PluginHosting, FailedLoadCrashAndUnloadLeaveTheStatusesThePoolAndTheGraphAsTheySay)
{
    auto missing = instrument("MDA Piano");
    // Only the identifier is changed, so the request looks like the real piano up to the point
    // where the plug-in has to be found.
    missing.identifier = "not installed";
    auto failing = unityChannel();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(loadAndWait(failing, missing));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The rest of the message is left open.
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("Failed to load plugin: ", 0), 0u);
    EXPECT_EQ(failing->status.get(), "Load failed");

    auto channel = pianoStrip();
    // Path and node are copied because the crash clears the channel's node and the later unload
    // clears its path, while both are still needed for the checks.
    const auto path = channel->pluginPath.get();
    const auto node = channel->instrumentNode.get();
    engine->markChannelCrashed(*channel);
    EXPECT_EQ(channel->status.get(), "CRASHED");
    EXPECT_EQ(channel->instrumentNode.get(), nullptr);
    EXPECT_EQ(channel->meterNode.get(), nullptr);
    EXPECT_FALSE(node->isAttached());
    EXPECT_EQ(channel->pluginPath.get(), path) << "kept for the revive command";
    EXPECT_EQ(engine->pooledNodeCount(path), 0u) << "a crashed node is never pooled";

    EXPECT_TRUE(loadAndWait(channel, instrument("MDA Piano"))); // revive
    EXPECT_NE(channel->meterNode.get(), nullptr);
    hosted(*channel).sendMidiEvent(0x90, 60, 100);
    EXPECT_GT(renderPeak(20), 0.01f);

    // Unlike a crash, an unload clears the path and returns the node to the pool, so the count
    // goes from 0 to 1.
    engine->unloadInstrument(*channel);
    EXPECT_EQ(channel->status.get(), "No plugin");
    EXPECT_TRUE(channel->pluginPath.get().empty());
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);
    EXPECT_NE(channel->reverbNode.get(), nullptr) << "reverb and meter stay, disconnected";
}

} // namespace
} // namespace tavo
