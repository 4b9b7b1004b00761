/*
 * Builds and rewires the sound graph on the main thread: strips run through effects, reverb and
 * meter into the main mixer, which runs through the master effects to the output. Callers change a
 * strip's fields or node maps first; the rebuild methods then derive the connections from them,
 * and structural edits nest inside performGraphMutation so that a running graph stops once around
 * the outermost edit. Levels are a separate pass, applyMixLevels, which must run after anything
 * that adds or removes a strip or meter or alters a mute or solo. Meters rise from taps, or from
 * stored waveform peaks for preloaded files, and fall on a timer. Hosted plug-in sources that
 * leave a strip go to a small pool from which later loads can take them.
 */
#include "engine/AudioEngine.h"

#include "engine/graph/MixLaw.h"
#include "engine/graph/MixerNode.h"
#include "engine/graph/MixingVolume.h"
#include "model/ListMove.h"
#include "engine/hosting/PluginEditorWindows.h"
#include "engine/hosting/PluginPath.h"
#include "engine/graph/ReverbNode.h"
#include "engine/outofprocess/PluginHostLauncher.h"
#include "visuals/TavoVisualEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

namespace tavo {

namespace {

void printLine(const std::string& line)
{
    std::cout << line << std::endl; // endl flushes: the line must be out even if the process dies next
}

std::shared_ptr<EngineNode> makeMixerNode()
{
    return EngineNode::make<MixerNode>("Meter Mixer");
}

// The factor gives a smooth fall and the fixed step makes it end: 1.0 becomes 0.89, then 0.791,
// and 0.011 would become -0.0001, so it is held at exactly 0 instead of creeping towards it.
float decayed(float peak)
{
    return std::max(0.0f, peak * 0.9f - 0.01f);
}

// How long one pass of a playback strip's run lasts: the preloaded frames it plays, which for a file cut short
// are fewer than its part spans.
double playedPassSeconds(const AudioChannel& channel)
{
    const auto& buffer = channel.playbackBuffer.get();
    const auto& file = channel.playbackFile.get();
    // 96000 preloaded frames at 48000 Hz give 2.0 seconds. Without a buffer, or without a usable
    // sample rate to divide by, the length of the chosen range is used.
    if (buffer != nullptr && file != nullptr && file->sampleRate > 0)
        return static_cast<double>(buffer->getNumSamples()) / file->sampleRate;
    return channel.playbackEndTime.get() - channel.playbackStartTime.get();
}

} // namespace

// Only members are built here. Anything that needs weak_from_this waits for initialise, because no
// shared_ptr owns the object yet.
AudioEngine::AudioEngine(MainScheduler& mainScheduler, EngineGraph::Options graphOptions)
    : scheduler(mainScheduler), graph(std::move(graphOptions)),
      visuals(std::make_unique<TavoVisualEngine>(mainScheduler))
{
}

std::shared_ptr<AudioEngine> AudioEngine::create(MainScheduler& scheduler, EngineGraph::Options graphOptions)
{
    // The constructor is private, so make_shared cannot reach it. The shared_ptr must exist before
    // initialise, which hands weak references to the master strip and the timers.
    std::shared_ptr<AudioEngine> engine(new AudioEngine(scheduler, std::move(graphOptions)));
    engine->initialise();
    return engine;
}

void AudioEngine::initialise()
{
    // The master comes first: its meter peaks are needed for the tap below, and isMasterChannel
    // answers false for everything while there is none.
    master = AudioChannel::create("MASTER", weak_from_this());
    graph.processorGraph().setPlayHead(&playHead); // plug-in hosting: tempo and transport for every plug-in
    graph.onDeviceLossChanged = [this] { updateOutputStatus(); };
    scheduleInitialStart();
    setupMIDI();
    startMeterDecayTimer();
    startLostBlockWatch();
    // The master meter tap: on the main mixer, for the whole life of the engine.
    graph.mainMixer().installTap(master->sharedMeterPeaks());
    installEditorWindowOrderingObservers();
}

AudioEngine::~AudioEngine()
{
    // The timers go first so that no tick starts on an engine being taken apart; the graph then
    // stops before its members are destroyed.
    decayTimer.cancel();
    lostBlockTimer.cancel();
    graph.stop();
    // MIDI: the input thread stops, then the port and the client are disposed.
    midiInput.reset();
    // Channels are not emptied and nodes are not detached: the graph goes with the engine.
}

bool AudioEngine::containsChannel(const AudioChannel& channel) const
{
    // Compares addresses, not ids, so another object carrying the same id does not count. The
    // master is not in the list and gives false.
    return std::any_of(channelList.begin(), channelList.end(),
                       [&channel](const auto& strip) { return strip.get() == &channel; });
}

std::shared_ptr<AudioChannel> AudioEngine::channelWithId(const Uuid& id) const
{
    // The master is not searched; its id gives nullptr like an unknown one.
    for (const auto& strip : channelList)
        if (strip->id == id)
            return strip;
    return nullptr;
}

// --- Start and the bracket ---

void AudioEngine::scheduleInitialStart()
{
    // A weak reference, so the queued start does not keep alive an engine that is dropped before
    // the scheduler gets to it.
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    scheduler.post([weakSelf] {
        auto self = weakSelf.lock();
        if (self == nullptr)
            return;
        // A held start is only noted here; releaseInitialStart carries it out.
        if (self->initialStartHeld)
            self->initialStartDue = true;
        else
            self->ensureEngineRunning("initialization");
    });
}

void AudioEngine::holdInitialStart()
{
    initialStartHeld = true;
}

void AudioEngine::releaseInitialStart()
{
    initialStartHeld = false;
    // The exchange clears the mark, so a second release starts nothing. If the queued start has
    // not come round yet, the mark is false and that start runs normally when it does.
    if (std::exchange(initialStartDue, false))
        ensureEngineRunning("initialization");
}

void AudioEngine::connectMainMixerToOutput()
{
    // Both steps count as one change. The direct connection is made first; when master effects are
    // loaded, the rebuild cuts it again and puts them in between.
    const EngineGraph::ScopedChange change(graph);
    graph.connect(graph.mainMixerNode(), graph.outputNode());
    if (hasLoadedEffect(*master))
        rebuildMasterEffectChain(false);
}

bool AudioEngine::ensureEngineRunning(const std::string& reason)
{
    if (graph.isRunning())
        return true;
    // Incoming notes and panic must not open an output device as a side effect, so for these two
    // reasons a stopped graph stays stopped.
    if (reason == "routeMIDI" || reason == "panic")
        return false;
    // Wired before the start, so the graph has a path to the output from its first block.
    connectMainMixerToOutput();
    if (auto error = graph.start())
    {
        lastStartError = error;
        printLine("Audio engine start failed (" + reason + "): " + *error);
        updateOutputStatus();
        return false;
    }
    lastStartError.reset();
    // Read only after a successful start, so that the transport counts with the rate the graph
    // really runs at.
    transport.setSampleRate(graph.sampleRate());
    updateOutputStatus();
    return true;
}

void AudioEngine::performGraphMutation(const std::string& label, const std::function<void()>& body)
{
    // Exceptions end here, so the depth count, the restart and the release of held MIDI still
    // happen. What the body had changed before throwing is not rolled back.
    const auto runBody = [&] {
        try
        {
            body();
        }
        catch (const std::exception& e)
        {
            printLine("Graph mutation failed (" + label + "): " + e.what());
        }
        catch (...)
        {
            printLine("Graph mutation failed (" + label + ")");
        }
    };

    // An enclosing call has already stopped the graph and will restart it. A nested call only
    // groups its edits, so a rebuild inside removeEffectSlot costs no second stop.
    if (mutationDepth >= 1)
    {
        const EngineGraph::ScopedChange change(graph);
        runBody();
        return;
    }

    // Remembered before the stop, because a graph that was at rest must be left at rest.
    const bool wasRunning = graph.isRunning();
    sharedMidi.setHoldingThroughChange(wasRunning); // notes keep reaching the instruments' queues meanwhile
    if (wasRunning)
        graph.stop();

    // Raised around the body alone, so that calls made from within it take the nested path above.
    // The inner scope closes this change before the graph is started again.
    ++mutationDepth;
    {
        const EngineGraph::ScopedChange change(graph);
        runBody();
    }
    --mutationDepth;

    if (! wasRunning)
        return;
    const auto error = graph.start();
    // Released whether or not the restart worked; otherwise a failed start would leave MIDI held
    // back indefinitely.
    sharedMidi.setHoldingThroughChange(false);
    if (error)
    {
        lastStartError = error;
        printLine("Audio engine restart failed after graph mutation (" + label + "): " + *error);
    }
    else
    {
        lastStartError.reset();
        transport.setSampleRate(graph.sampleRate());
    }
    updateOutputStatus();
}

// --- Strips and chains ---

namespace {

constexpr float palette[7][3] = {
    { 1.0f, 0.33f, 0.0f }, { 1.0f, 0.82f, 0.0f }, { 0.0f, 0.76f, 0.76f }, { 0.7f, 0.2f, 0.8f },
    { 0.2f, 0.8f, 0.2f },  { 0.85f, 0.2f, 0.2f }, { 0.2f, 0.4f, 0.9f },
};

} // namespace

// Gives the strip its reverb and meter but no source. The nodes are attached without connections
// until a source arrives and rebuildChannelEffectChain wires them.
std::shared_ptr<AudioChannel> AudioEngine::addChannel(const std::string& name)
{
    const EngineGraph::ScopedChange change(graph); // nothing connects them yet: nothing to build
    auto channel = AudioChannel::create(name, weak_from_this());
    // The index is the number of strips before this one joins: the first takes colour 0, the
    // seventh colour 6, and the eighth starts over with 7 % 7 = 0.
    const auto& colour = palette[channelList.size() % 7];
    channel->color = std::vector<float> { colour[0], colour[1], colour[2] };
    if (channel->meterNode.get() == nullptr)
    {
        auto meter = makeMixerNode();
        graph.attach(meter);
        channel->meterNode = meter;
    }
    ensureReverbNode(*channel);
    // The strip must be in the list before the levels are applied, since applyMixLevels walks that
    // list.
    channelList.push_back(channel);
    watchMidiRouting(channel);
    publishMidiRouting();
    applyMixLevels();
    return channel;
}

// Works through the strip from its editors to its source. Each bracket opens only when there is a
// node to detach, so a part the strip lacks causes no stop. Called outside a bracket on a running
// graph, each of them stops and restarts it separately.
void AudioEngine::removeStripNodes(AudioChannel& channel)
{
    const EngineGraph::ScopedChange change(graph);
    closeChannelEditors(channel); // plug-in hosting: an editor must go before its plug-in
    visuals->removeClips(channel);

    if (! channel.effectNodes.get().empty())
        performGraphMutation("detachEffectNodes", [&] { detachEffectNodes(channel); });

    // The local copy keeps the node alive while detachReverbNode clears the strip's own reference.
    if (auto reverb = channel.reverbNode.get())
        performGraphMutation("detachReverbNode", [&] { detachReverbNode(channel, reverb); });

    // Must come before the meter is detached: without a meter node removeMeterTap returns early,
    // and the strip would go on claiming an installed tap.
    removeMeterTap(channel);

    if (auto meter = channel.meterNode.get())
        performGraphMutation("detachMeterNode", [&] { detachMeterNode(channel, meter); });

    // Outside any bracket: the graph keeps running while the source leaves.
    detachSourceNode(channel);
    // A strip that has left the engine keeps no node and no run: a late playback step or load completion
    // must find nothing to act on, and the node must not stay alive through the strip.
    channel.instrumentNode = nullptr;
    channel.clearPlaybackRun();
}

void AudioEngine::removeChannel(const Uuid& id)
{
    const auto found = std::find_if(channelList.begin(), channelList.end(),
                                    [&id](const auto& strip) { return strip->id == id; });
    if (found == channelList.end())
        return;
    // Holds the strip through the rest of the removal, since erasing it from the list may drop the
    // last other reference.
    auto channel = *found;
    channelList.erase(found);
    midiRoutingWatches.erase(id);
    publishMidiRouting();
    removeStripNodes(*channel);
    // If the strip that left was the only one soloed, the others must become audible again.
    applyMixLevels();
}

void AudioEngine::removeAllChannels()
{
    // The sound of what goes ends in a short fade rather than a cut, which would click. Nothing sounds once it is
    // gone, so the level comes back at once: the next song's first notes are heard whole.
    const bool cutsSound = ! channelList.empty() || ! master->effectNodes.get().empty();
    // Decided before the removal, because afterwards there are no strips or effects left to tell
    // that the level was faded and has to come back.
    if (cutsSound)
        graph.fadeOutputToSilence();
    removeAllChannelsAndMasterEffects();
    if (cutsSound)
        graph.restoreOutputLevel();
}

void AudioEngine::removeAllChannelsAndMasterEffects()
{
    const EngineGraph::ScopedChange change(graph); // one build for the whole song
    // A copy to walk, so the loop does not depend on the list staying unchanged while nodes and
    // editors are taken down.
    const auto strips = channelList;
    for (const auto& channel : strips)
        removeStripNodes(*channel);
    channelList.clear();
    midiRoutingWatches.clear();
    publishMidiRouting();

    // Noted before the detaching below empties the map.
    const bool hadMasterEffects = ! master->effectNodes.get().empty();
    closeChannelEditors(*master); // plug-in hosting: an editor must go before its plug-in
    master->effectSlots = std::vector<AudioPluginSlot> {};
    if (! master->effectNodes.get().empty())
        performGraphMutation("detachEffectNodes", [&] { detachEffectNodes(*master); });

    // Without master effects the running graph already has the main mixer connected straight to
    // the output, so there is nothing to rewire.
    if (! hadMasterEffects && graph.isRunning())
        return;
    // Forced, because no effect is loaded any more: an unforced call on a running graph would
    // return early and leave the main mixer cut off from the output.
    rebuildMasterEffectChain(true);
}

void AudioEngine::moveChannels(const std::vector<std::size_t>& sourceOffsets, std::size_t destination)
{
    channelList = movedElements(channelList, sourceOffsets, destination);
    publishMidiRouting();
}

void AudioEngine::ensureReverbNode(AudioChannel& channel)
{
    // The master strip has no reverb, and an existing node is kept, so this can be called before
    // every rebuild.
    if (isMasterChannel(channel) || channel.reverbNode.get() != nullptr)
        return;
    auto reverb = EngineNode::make<ReverbNode>();
    reverb->processorAs<ReverbNode>()->setWetDryMix(channel.reverb.get() * 75.0f); // first value unclamped
    graph.attach(reverb);
    channel.reverbNode = reverb;
}

void AudioEngine::applyReverb(AudioChannel& channel)
{
    // The strip's 0 to 1 amount becomes a mix of 0 to 75: 0.4 gives 30, and 1.4 is held at 75. A
    // strip without a reverb node is left alone.
    if (const auto& reverb = channel.reverbNode.get())
        reverb->processorAs<ReverbNode>()->setWetDryMix(std::clamp(channel.reverb.get(), 0.0f, 1.0f) * 75.0f);
}

// Cuts the strip's connections but leaves its nodes attached and referenced, so a later rebuild
// can wire the same nodes again. It opens no bracket of its own.
void AudioEngine::disconnectChannelChain(AudioChannel& channel)
{
    if (const auto& source = channel.instrumentNode.get())
        graph.disconnectNodeOutput(*source);
    for (const auto& [slotId, node] : channel.effectNodes.get())
    {
        graph.disconnectNodeInput(*node);
        graph.disconnectNodeOutput(*node);
    }
    // The first get reads the field, the second the raw pointer. Either node may be absent.
    for (const auto* node : { channel.reverbNode.get().get(), channel.meterNode.get().get() })
        if (node != nullptr)
        {
            graph.disconnectNodeInput(*node);
            graph.disconnectNodeOutput(*node);
        }
}

// The one way from a strip's slots and nodes to its connections: it fills in a missing reverb or
// meter, wires the chain in a bracket, then chooses how the strip is metered.
void AudioEngine::rebuildChannelEffectChain(AudioChannel& channel)
{
    if (isMasterChannel(channel))
    {
        rebuildMasterEffectChain(false);
        return;
    }
    const auto source = channel.instrumentNode.get();
    // With no source there is nothing to feed the chain. Slot changes made meanwhile stay in the
    // strip and take effect when a source is installed and this runs again.
    if (source == nullptr)
        return;
    const EngineGraph::ScopedChange change(graph);
    ensureReverbNode(channel);
    if (channel.meterNode.get() == nullptr)
    {
        auto meter = makeMixerNode();
        graph.attach(meter);
        channel.meterNode = meter;
    }
    const auto meter = channel.meterNode.get();
    performGraphMutation("rebuildChannelEffectChain", [&] { connectChannelChain(*source, *meter, channel); });

    // A preloaded file is metered from its stored peaks in updatePlaybackMeter, so a tap would
    // feed the same meter twice. A streamed file has no buffer and keeps the tap.
    if (channel.pluginPath.get() == PluginPath::playback && channel.playbackBuffer.get() != nullptr)
        removeMeterTap(channel);
    else
        installMeterTap(channel);
    applyReverb(channel);
}

void AudioEngine::connectChannelChain(EngineNode& source, EngineNode& meter, AudioChannel& channel)
{
    // Old connections are cut before new ones are made, or the source could still reach the meter
    // along its former route. With loaded effects A and B the result is source, A, B, reverb,
    // meter, main mixer.
    graph.disconnectNodeOutput(source);
    graph.disconnectNodeInput(meter);
    graph.disconnectNodeOutput(meter);

    // Gives back the last loaded effect, or the source itself when none is loaded, so the next
    // connection is right in both cases.
    EngineNode* previous = &connectEffectNodes(source, channel);
    if (const auto& reverb = channel.reverbNode.get())
    {
        graph.disconnectNodeInput(*reverb);
        graph.disconnectNodeOutput(*reverb);
        graph.connect(*previous, *reverb);
        previous = reverb.get();
    }
    graph.connect(*previous, meter);
    graph.connect(meter, graph.mainMixerNode());
}

bool AudioEngine::hasLoadedEffect(const AudioChannel& channel) const
{
    const auto& nodes = channel.effectNodes.get();
    // A slot counts only when a node exists under its id; a slot that names a plug-in not yet
    // loaded does not.
    return std::any_of(channel.effectSlots.get().begin(), channel.effectSlots.get().end(),
                       [&nodes](const AudioPluginSlot& slot) { return nodes.count(slot.id) > 0; });
}

void AudioEngine::rebuildMasterEffectChain(bool force)
{
    // A running graph without master effects is already wired straight through, and stopping it
    // would interrupt the sound for nothing. When the last effect is removed, removeEffectSlot's
    // bracket has stopped the graph, so this test does not block the rewiring.
    if (! hasLoadedEffect(*master) && graph.isRunning() && ! force)
        return;
    performGraphMutation("rebuildMasterEffectChain", [this] { connectMasterChain(); });
}

void AudioEngine::connectMasterChain()
{
    EngineNode& mainMixer = graph.mainMixerNode();
    // Drops the old route first; otherwise the main mixer could reach the output directly as well
    // as through the effects. With no effects loaded, connectEffectNodes returns the mixer and the
    // direct route is made again.
    graph.disconnectNodeOutput(mainMixer);
    graph.connect(connectEffectNodes(mainMixer, *master), graph.outputNode());
}

// The caller must have cut the output of `from` already. Only the effect nodes' own old
// connections are cut here.
EngineNode& AudioEngine::connectEffectNodes(EngineNode& from, const AudioChannel& channel)
{
    EngineNode* previous = &from;
    const auto& nodes = channel.effectNodes.get();
    for (const auto& slot : channel.effectSlots.get())
    {
        const auto found = nodes.find(slot.id);
        // A slot without a node is passed over and its neighbours are joined, so an effect that is
        // missing or still loading does not silence the strip.
        if (found == nodes.end())
            continue;
        EngineNode& node = *found->second;
        // Cutting both sides first removes the links of the previous order, so that after a move
        // from A, B to B, A no link from A to B remains to form a loop.
        graph.disconnectNodeInput(node);
        graph.disconnectNodeOutput(node);
        graph.connect(*previous, node);
        previous = &node;
    }
    return *previous;
}

void AudioEngine::detachSourceNode(AudioChannel& channel)
{
    auto source = channel.instrumentNode.get();
    if (! source)
        return;
    graph.disconnectNodeOutput(*source);
    graph.detach(source);
    // The path is the key in the pool, so the strip must still carry the path this node was made
    // from when this is called. Nodes that are not hosted plug-ins are not pooled.
    if (PluginPath::namesHostedPlugin(channel.pluginPath.get()))
        recyclePluginNode(source, channel.pluginPath.get());
}

void AudioEngine::detachEffectNodes(AudioChannel& channel)
{
    for (const auto& [slotId, node] : channel.effectNodes.get())
    {
        graph.disconnectNodeInput(*node);
        graph.disconnectNodeOutput(*node);
        graph.detach(node);
    }
    // Emptied only after the loop, which walks this same map. The slots themselves stay and now
    // read as not loaded.
    channel.effectNodes = std::map<Uuid, std::shared_ptr<EngineNode>> {};
}

void AudioEngine::detachReverbNode(AudioChannel& channel, const std::shared_ptr<EngineNode>& reverb)
{
    graph.disconnectNodeInput(*reverb);
    graph.disconnectNodeOutput(*reverb);
    graph.detach(reverb);
    channel.reverbNode = nullptr;
}

void AudioEngine::detachMeterNode(AudioChannel& channel, const std::shared_ptr<EngineNode>& meter)
{
    graph.disconnectNodeInput(*meter);
    graph.disconnectNodeOutput(*meter);
    graph.detach(meter);
    channel.meterNode = nullptr;
    // A strip that has left the list gets no more decay ticks, so its last peak would otherwise
    // stand still.
    channel.peakL = 0.0f;
    channel.peakR = 0.0f;
}

// --- Effect slots ---

void AudioEngine::replaceEffectSlot(AudioChannel& channel, const Uuid& slotId, const PluginComponent& component,
                                    std::shared_ptr<EngineNode> unit)
{
    // The editor belongs to the unit about to be replaced, so it closes before that unit leaves
    // the graph.
    closeAudioUnitEditor("effect:" + channel.id.toString() + ":" + slotId.toString());
    performGraphMutation("replaceEffectSlot", [&] { storeLoadedEffect(component, channel, slotId, unit); });
    applyMixLevels();
}

// Puts the new node into the map and its description into the slot list, then rewires. Both are
// found by the same slot id, and the rebuild needs both to include the effect.
void AudioEngine::storeLoadedEffect(const PluginComponent& component, AudioChannel& channel, const Uuid& slotId,
                                    std::shared_ptr<EngineNode> unit)
{
    const std::string path = componentIdentifier(component);
    const auto& nodes = channel.effectNodes.get();
    if (const auto found = nodes.find(slotId); found != nodes.end())
    {
        auto old = found->second; // dropped, not pooled
        graph.disconnectNodeInput(*old);
        graph.disconnectNodeOutput(*old);
        graph.detach(old);
    }
    installHostCallbacks(*unit);
    graph.attach(unit);
    channel.effectNodes.modify([&](auto& map) { map[slotId] = unit; });

    const auto& slots = channel.effectSlots.get();
    // An index rather than an iterator, because the list is modified several times below. When no
    // slot has the id, the index equals the size and a slot is appended.
    const auto index = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.id == slotId; }) -
                       slots.begin();
    if (index < static_cast<std::ptrdiff_t>(slots.size()))
    {
        const auto i = static_cast<std::size_t>(index);
        channel.effectSlots.modify([&](auto& list) { list[i].pluginPath = path; });
        channel.effectSlots.modify([&](auto& list) { list[i].pluginName = component.name; });
        channel.effectSlots.modify([&](auto& list) { list[i].manufacturerName = component.manufacturerName; });
        // The saved state belonged to the plug-in that was in the slot before and means nothing to
        // the new one.
        channel.effectSlots.modify([&](auto& list) { list[i].stateBase64 = std::nullopt; });
    }
    else
    {
        channel.effectSlots.modify([&](auto& list) {
            list.emplace_back(slotId, path, component.name, component.manufacturerName, std::nullopt);
        });
    }
    rebuildChannelEffectChain(channel);
}

void AudioEngine::removeEffectSlot(AudioChannel& channel, const Uuid& slotId)
{
    closeAudioUnitEditor("effect:" + channel.id.toString() + ":" + slotId.toString());
    const auto& slots = channel.effectSlots.get();
    // A slot may exist without a node, so either one is enough. An unknown id returns here, before
    // the graph would be stopped for nothing.
    const bool known = channel.effectNodes.get().count(slotId) > 0 ||
                       std::any_of(slots.begin(), slots.end(), [&](const auto& s) { return s.id == slotId; });
    if (! known)
        return;
    performGraphMutation("removeEffectSlot", [&] {
        const auto& nodes = channel.effectNodes.get();
        if (const auto found = nodes.find(slotId); found != nodes.end())
        {
            // Keeps the node alive after the map entry is erased, until it has been disconnected
            // and detached.
            auto node = found->second;
            channel.effectNodes.modify([&](auto& map) { map.erase(slotId); });
            graph.disconnectNodeInput(*node);
            graph.disconnectNodeOutput(*node);
            graph.detach(node);
        }
        auto remaining = channel.effectSlots.get();
        std::erase_if(remaining, [&](const auto& s) { return s.id == slotId; });
        channel.effectSlots = std::move(remaining);
        // Closes the gap between the neighbours of the removed effect. It runs inside the open
        // bracket, so the graph restarts once, with the finished chain.
        rebuildChannelEffectChain(channel);
    });
}

void AudioEngine::moveEffectSlots(AudioChannel& channel, const std::vector<std::size_t>& fromOffsets,
                                  std::size_t toOffset)
{
    channel.effectSlots = movedElements(channel.effectSlots.get(), fromOffsets, toOffset);
    // Needs no bracket around it, since the rebuild opens one when there is something to wire. On
    // a strip without a source only the stored order changes.
    rebuildChannelEffectChain(channel);
}

// --- Mix levels ---

bool AudioEngine::anySolo() const
{
    // Looks at the strips only, so a solo on the master has no effect on them.
    return std::any_of(channelList.begin(), channelList.end(), [](const auto& strip) { return strip->solo.get(); });
}

float AudioEngine::effectiveChannelGain(const AudioChannel& channel) const
{
    return MixLaw::stripLevel(channel.volume.get(), channel.gain.get(), channel.mute.get(), channel.solo.get(),
                              anySolo());
}

float AudioEngine::effectiveMasterGain() const
{
    return MixLaw::masterLevel(master->volume.get(), master->mute.get());
}

void AudioEngine::applyMixLevels()
{
    // Worked out once for the whole pass, because one solo changes the level of every other strip.
    const bool solo = anySolo();
    for (const auto& strip : channelList)
    {
        const float level = MixLaw::stripLevel(strip->volume.get(), strip->gain.get(), strip->mute.get(),
                                               strip->solo.get(), solo);
        // The meter mixer is the strip's fader. Without one, the level goes to the source,
        // provided it offers a mixing volume; other sources are left as they are.
        if (const auto& meter = strip->meterNode.get())
            meter->processorAs<MixerNode>()->setOutputVolume(level);
        else if (const auto& source = strip->instrumentNode.get())
            if (auto* mixing = dynamic_cast<MixingVolume*>(&source->processor()))
                mixing->setMixingVolume(level);
    }
    if (master)
        graph.mainMixer().setOutputVolume(effectiveMasterGain());
}

// --- Metering ---

void AudioEngine::installMeterTap(AudioChannel& channel)
{
    if (channel.meterNode.get() == nullptr)
    {
        auto meter = makeMixerNode();
        graph.attach(meter);
        channel.meterNode = meter;
    }
    // A repeated call, such as one from every chain rebuild, leaves the installed tap in place.
    if (channel.meterTapInstalled.get())
        return;
    channel.meterNode.get()->processorAs<MixerNode>()->installTap(channel.sharedMeterPeaks());
    channel.meterTapInstalled = true;
}

void AudioEngine::removeMeterTap(AudioChannel& channel)
{
    if (! channel.meterTapInstalled.get() || channel.meterNode.get() == nullptr)
        return;
    channel.meterNode.get()->processorAs<MixerNode>()->removeTap();
    channel.meterTapInstalled = false;
}

void AudioEngine::startMeterDecayTimer()
{
    // The timer must not keep the engine alive; a tick that comes after it has gone does nothing.
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    decayTimer = scheduler.every(MainScheduler::Duration { meterDecayInterval }, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->meterDecayTick();
    });
}

void AudioEngine::meterDecayTick()
{
    const auto strips = channelList; // a view reacting to a peak may change the list
    for (const auto& strip : strips)
    {
        updatePlaybackMeter(*strip);
        strip->peakL = decayed(strip->peakL.get());
        strip->peakR = decayed(strip->peakR.get());
    }
    // The master is not in the strip list, so it is decayed separately.
    master->peakL = decayed(master->peakL.get());
    master->peakR = decayed(master->peakR.get());
}

void AudioEngine::updatePlaybackMeter(AudioChannel& channel)
{
    const auto& peaks = channel.playbackMeterPeaks.get();
    const auto& startedAt = channel.playbackMeterStartedAt.get();
    // The empty test also protects the index below, where count - 1 would wrap round to a huge
    // number.
    if (channel.pluginPath.get() != PluginPath::playback || ! channel.playbackIsPlaying.get() || ! startedAt ||
        peaks.empty())
        return;

    // At least a millisecond, so that neither fmod nor the division below meets a zero length.
    const double duration = std::max(playedPassSeconds(channel), 0.001);
    const double elapsed = mediaTime() - *startedAt;
    // With a pass of 2.0 seconds and 5.0 elapsed, a loop stands at 1.0, fraction 0.5, which is
    // index 120 of 240 peaks. A run without loop stays at 2.0, fraction 1, and index 240 is
    // brought back to 239.
    const double position = channel.playbackLoop.get() ? std::fmod(elapsed, duration) : std::min(elapsed, duration);
    const double fraction = std::clamp(position / duration, 0.0, 1.0);
    const auto count = peaks.size();
    const auto index = std::min(static_cast<std::size_t>(fraction * static_cast<double>(count)), count - 1);
    // The stored peaks know nothing of the fader, so volume, mute and solo are applied here for
    // the meter to follow them.
    const float gain = effectiveChannelGain(channel);
    channel.raiseRawMeterPeaks(peaks[index].first * gain, peaks[index].second * gain);
}

// --- Plug-in node pool ---

void AudioEngine::recyclePluginNode(std::shared_ptr<EngineNode> node, const std::string& pluginPath)
{
    poolQueue.async([this, node = std::move(node), pluginPath]() mutable {
        auto& nodes = pluginNodePool[pluginPath];
        // With two nodes already kept for the path, a third is let go.
        if (static_cast<int>(nodes.size()) < maxPooledNodesPerPath)
            nodes.push_back(std::move(node));
        else // plug-in hosting: a plug-in instance is destroyed on the message thread
            juce::MessageManager::callAsync([dropped = std::move(node)] {});
    });
}

std::shared_ptr<EngineNode> AudioEngine::takePooledNode(const std::string& pluginPath)
{
    std::shared_ptr<EngineNode> taken;
    // Waits for the queue, so the result is ready on return. Nothing pooled for the path gives
    // nullptr, and the caller has to make a new instance.
    poolQueue.sync([&] {
        auto found = pluginNodePool.find(pluginPath);
        if (found == pluginNodePool.end() || found->second.empty())
            return;
        // Oldest first: returned and pre-warmed nodes join at the end.
        taken = std::move(found->second.front());
        // The emptied list stays in the map, which is why the lookup above tests for an empty list
        // as well as a missing path.
        found->second.erase(found->second.begin());
    });
    return taken;
}

std::size_t AudioEngine::pooledNodeCount(const std::string& pluginPath)
{
    std::size_t count = 0;
    poolQueue.sync([&] {
        // Uses find rather than the index operator, so that asking about an unknown path adds no
        // entry for it.
        const auto found = pluginNodePool.find(pluginPath);
        count = found == pluginNodePool.end() ? 0 : found->second.size();
    });
    return count;
}

} // namespace tavo
