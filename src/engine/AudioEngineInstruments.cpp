// Plug-in hosting: instantiation, instruments in strips, and the pre-warming of the plug-in node pool.

#include "engine/AudioEngine.h"

#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/playback/PlayerNode.h"
#include "engine/hosting/PluginPath.h"
#include "engine/hosting/PluginState.h"
#include "engine/outofprocess/PluginHostLauncher.h"
#include "engine/outofprocess/RemotePluginInstance.h"
#include "model/SongConfig.h"
#include "visuals/TavoVisualEngine.h"

#include <iostream>

namespace tavo {

namespace {

// Creates plug-in instances, in a host process or in this one, puts them into strips and takes
// them out, and keeps a pool of ready ones. Creation starts on the message thread and answers
// through a completion; a load then goes on through the scheduler, where it checks again that the
// strip still belongs to the engine before installing the node. A host that dies comes back
// through the handler set at creation to pluginHostLost, which finds where the node sat and
// crashes the strip, unloads the effect or clears it from the pool. The code here touches the pool
// map and the set of paths being warmed on poolQueue only, and until pluginInstantiator is set
// each creation answers with an error.
void printLine(const std::string& line)
{
    std::cout << line << std::endl;
}

// Runs the work on the message thread: now when already there, else as soon as it is free.
void onMessageThread(std::function<void()> work)
{
    // On the message thread the work is done before this call returns, so a caller can't count on
    // it running later.
    if (juce::MessageManager::existsAndIsCurrentThread())
        work();
    else
        juce::MessageManager::callAsync(std::move(work));
}

// The plug-in's state now; for a plug-in whose host is gone, the state it last had, without asking anyone.
std::optional<std::string> lastKnownState(HostedPluginProcessor* hosted, const std::string& channelName)
{
    // Null means an empty node or one that holds no plug-in: there is no state, which differs from
    // an empty one.
    if (hosted == nullptr)
        return std::nullopt;
    if (auto* remote = hosted->remotePlugin(); remote != nullptr && remote->isHostLost())
    {
        // The kept state is raw, so it is encoded into the text form that strips store and that a
        // later load hands to PluginState::restore.
        const auto state = remote->lastKnownState();
        return state ? std::optional(PluginState::encode(*state)) : std::nullopt;
    }
    return PluginState::captureInstrumentState(hosted->plugin(), channelName);
}

} // namespace

HostedPluginProcessor* AudioEngine::hostedPlugin(const EngineNode* node)
{
    // Gives null for an empty node, so callers can pass a strip's node unchecked but must test the
    // result.
    return node == nullptr ? nullptr : node->processorAs<HostedPluginProcessor>();
}

void AudioEngine::useInstalledPlugins(InstalledPluginScanner& scanner, OutOfProcessOptions outOfProcess)
{
    // The instantiator set below holds a bare pointer to the launcher and a reference to the
    // scanner. Both must outlive it, and replacing the launcher means replacing the instantiator
    // too, as happens here.
    hostLauncher.reset();
    if (outOfProcess.enabled)
    {
        PluginHostLauncher::Options options;
        options.host.executable = outOfProcess.hostExecutable.empty() ? PluginHostLauncher::defaultExecutable()
                                                                      : outOfProcess.hostExecutable;
        options.host.lv2Folders = scanner.searchPaths().lv2();
        options.idleHosts = outOfProcess.idleHosts;
        hostLauncher = std::make_unique<PluginHostLauncher>(options);
        hostLauncher->prestart();
    }

    // Picks where a plug-in runs. It loads in this process when asked to, when there is no
    // launcher, or when the scanner has no description; it also falls back to that when no host
    // can be had or the host never became ready. A plug-in that fails in a ready host is reported
    // as failed and not tried again here.
    pluginInstantiator = [&scanner, launcher = hostLauncher.get()](
                             const PluginComponent& component, InstantiateOptions options, double rate, int block,
                             juce::AudioPluginFormat::PluginCreationCallback callback) {
        // Component, rate and block are copied because this may run much later, from the answer of
        // a host that didn't start, when the arguments of the outer call are gone.
        const auto inProcess = [&scanner, component, rate, block](juce::AudioPluginFormat::PluginCreationCallback done) {
            scanner.createInstance(component, rate, block, std::move(done));
        };
        const auto description = scanner.descriptionFor(component);
        if (options == InstantiateOptions::inProcess || launcher == nullptr || ! description)
        {
            inProcess(std::move(callback)); // an unlisted component fails there, with its error text
            return;
        }
        auto host = launcher->take();
        if (! host)
        {
            printLine("Plug-in host unavailable (" + host.error() + "), loading " + component.name + " in process");
            inProcess(std::move(callback));
            return;
        }
        // The host handle is captured beside the callback because a missing instance alone doesn't
        // tell whose failure it was: only the host can say whether it ever became ready.
        RemotePluginInstance::instantiate(
            host.value(), *description, rate, block,
            [inProcess, process = host.value(), name = component.name, callback](
                std::unique_ptr<RemotePluginInstance> instance, const juce::String& error) mutable {
                if (instance != nullptr)
                    callback(std::move(instance), {});
                else if (! process->isReady()) // the host never got going: nothing to blame on the plug-in
                {
                    printLine("Plug-in host unavailable (" + process->lostReason() + "), loading " + name +
                              " in process");
                    inProcess(std::move(callback));
                }
                else
                    callback(nullptr, error);
            });
    };
}

// The completion gets a node and no error, or a null node with an error text that may be missing.
// When the engine is gone before the work starts, it isn't called at all, so nothing may wait on
// it without end.
void AudioEngine::instantiatePlugin(const PluginComponent& component, InstantiateOptions options,
                                    NodeCompletion completion)
{
    // Instances are only ever created from the message thread, asynchronously: a blocking create from another
    // thread would wait for the message thread, which may itself be waiting for that thread.
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    onMessageThread([weakSelf, component, options, completion = std::move(completion)]() mutable {
        auto self = weakSelf.lock();
        if (self == nullptr)
            return;
        if (! self->pluginInstantiator)
        {
            // Posted rather than called, so that a caller already on the message thread doesn't
            // get its answer while still inside this call.
            juce::MessageManager::callAsync([completion = std::move(completion)] {
                completion(nullptr, std::string("no plug-in host is installed"));
            });
            return;
        }
        // A graph that isn't set up yet reports no rate or block size, and each gets its own
        // fallback: a rate of 0 with a block of 256 creates the plug-in at 48000 and 256.
        const double rate = self->graph.sampleRate() > 0 ? self->graph.sampleRate() : 48000.0;
        const int block = self->graph.blockSize() > 0 ? self->graph.blockSize() : 512;
        const bool instrument = component.componentType == PluginComponent::typeInstrument;
        self->pluginInstantiator(
            component, options, rate, block,
            [weakSelf, completion = std::move(completion), instrument](
                std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error) {
                // An instrument that takes no MIDI could never be played, so it counts as a failed
                // load. Its error text is empty then, and the completion gets a null node without
                // an error.
                if (instance == nullptr || (instrument && ! instance->acceptsMidi()))
                {
                    completion(nullptr, error.isEmpty() ? std::nullopt : std::optional(error.toStdString()));
                    return;
                }
                auto node = EngineNode::make<HostedPluginProcessor>(std::move(instance));
                // The node owns this handler and the engine owns the node, so a strong engine
                // pointer here would keep both alive in a circle.
                hostedPlugin(node.get())->onParameterEdited = [weakSelf] {
                    if (auto engine = weakSelf.lock(); engine != nullptr && engine->onPluginParameterEdited)
                        engine->onPluginParameterEdited();
                };
                if (auto* remote = hostedPlugin(node.get())->remotePlugin())
                {
                    // Weak for the same reason: the handler belongs to the plug-in inside this
                    // node and must not keep its own node alive.
                    std::weak_ptr<EngineNode> weakNode = node;
                    remote->setHostLostHandler([weakSelf, weakNode](const std::string& reason) {
                        auto engine = weakSelf.lock();
                        auto lost = weakNode.lock();
                        if (engine != nullptr && lost != nullptr)
                            engine->pluginHostLost(lost, reason);
                    });
                }
                completion(std::move(node), std::nullopt);
            });
    });
}

// Out of process is a preference and no guarantee: the instantiator may still load the plug-in in
// this process.
void AudioEngine::instantiateOutOfProcess(const PluginComponent& component, NodeCompletion completion)
{
    instantiatePlugin(component, InstantiateOptions::outOfProcess, std::move(completion));
}

// --- Instruments ---

void AudioEngine::loadInstrument(const std::shared_ptr<AudioChannel>& channel, const PluginComponent& component,
                                 std::optional<std::string> stateBase64, std::function<void(bool)> completion)
{
    // Set before either road is taken, so the strip shows as loading while the node is on its way,
    // and MIDI routing can treat it as awaiting its instrument.
    channel->status = AudioChannel::statusLoading;
    const std::string path = componentIdentifier(component);

    // A pooled node spares the wait for a new instance, but the installation is still posted, so
    // both roads answer later and on the scheduler.
    if (auto node = takePooledNode(path))
    {
        auto self = shared_from_this();
        scheduler.post([self, channel, node, path, name = component.name, stateBase64, completion]() mutable {
            // The strip may have been removed between the request and this step. The node was
            // never given this strip's state, so it is handed back for another load instead of
            // being thrown away.
            if (! self->containsChannel(*channel))
            {
                self->recyclePluginNode(std::move(node), path);
                completion(false);
                return;
            }
            self->installInstrumentNode(*channel, std::move(node), path, name, stateBase64);
            completion(true);
        });
        // Replaces the node just taken. No component is passed, so this relies on
        // pluginComponentResolver and does nothing without one.
        prewarmPlugin(path, std::nullopt);
        return;
    }

    // Weak here, unlike the pooled road: creating an instance can take long, and a pending load
    // shouldn't keep the engine alive.
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    instantiateOutOfProcess(component, [weakSelf, channel, path, name = component.name, stateBase64,
                                        completion](std::shared_ptr<EngineNode> node, std::optional<std::string> error) {
        auto self = weakSelf.lock();
        if (self == nullptr)
            return;
        self->scheduler.post([self, channel, node, path, name, stateBase64, completion, error]() mutable {
            if (node == nullptr)
            {
                // A null node can come without an error, as for an instrument that takes no MIDI;
                // the load still fails, only nothing is printed.
                if (error)
                    printLine("Failed to load plugin: " + *error);
                // A strip that has left the engine keeps its last status.
                if (self->containsChannel(*channel))
                    channel->status = AudioChannel::statusLoadFailed;
                completion(false);
                return;
            }
            if (! self->containsChannel(*channel))
            {
                self->recyclePluginNode(std::move(node), path);
                completion(false);
                return;
            }
            self->installInstrumentNode(*channel, std::move(node), path, name, stateBase64);
            completion(true);
        });
    });
}

// Expects a node that is in no graph and a strip that belongs to the engine. The old source goes
// first, then the new node gets its state, joins the graph and is named by the strip, and last the
// chain is wired around it.
void AudioEngine::installInstrumentNode(AudioChannel& channel, std::shared_ptr<EngineNode> node,
                                        const std::string& pluginPath, const std::string& pluginName,
                                        const std::optional<std::string>& stateBase64)
{
    const EngineGraph::ScopedChange change(graph); // the old source out, the new one in and wired: one build
    if (channel.instrumentNode.get())
    {
        // The editor shows the old plug-in, so it closes before that plug-in leaves the graph.
        closeAudioUnitEditor(instrumentEditorKey(channel));
        detachSourceNode(channel);
    }

    if (auto* hosted = hostedPlugin(node.get()))
    {
        // The node is out of the graph here, so its state can be set and its queue emptied safely.
        sharedMidi.withRouting([hosted](MidiRouting&) { hosted->discardQueuedMidi(); });
        installHostCallbacks(*node);
        // After a restored state, JUCE's reset clears what the plug-in still holds from before,
        // such as tails and delay lines, so none of it sounds with the new state.
        if (PluginState::restore(hosted->plugin(), stateBase64))
        {
            installHostCallbacks(*node);
            hosted->plugin().reset();
        }
    }

    // Attached before the strip names it, so anyone who reads instrumentNode finds a node that is
    // already in the graph.
    graph.attach(node);
    channel.instrumentNode = node;

    // The strip may have played a file until now; what is left of that would make it look like a
    // playback strip with a plug-in in it.
    channel.clearPlaybackSource();
    channel.clearPlaybackSettings();

    // The path is more than a label: reviveChannel resolves it to find the component again, and
    // MIDI routing reads it to tell the kinds of strip apart.
    channel.pluginPath = pluginPath;
    channel.pluginName = pluginName;
    channel.status = AudioChannel::statusRunning;
    channel.unloadedSource = std::nullopt;

    rebuildChannelEffectChain(channel);
    if (stateBase64.has_value())
        transport.markChanged(HostTransport::restoredStateChangedWindowNanos);
    applyMixLevels();
}

void AudioEngine::unloadInstrument(AudioChannel& channel)
{
    // Clips, meter tap and editor depend on the source, so they go before the graph changes.
    visuals->removeClips(channel);
    removeMeterTap(channel);
    closeAudioUnitEditor(instrumentEditorKey(channel));

    performGraphMutation("unloadInstrument", [&] {
        // A player is stopped while its node is still connected. The strip keeps naming the node
        // until the graph step is over, because this step reads it.
        if (const auto& source = channel.instrumentNode.get())
            if (auto* player = source->processorAs<PlayerNode>())
                player->stop();
        disconnectChannelChain(channel);
        detachSourceNode(channel);
    });

    channel.instrumentNode = nullptr;
    // An empty path marks a strip with nothing to load: reviving it later only unloads it again
    // and reports success.
    channel.pluginPath = std::string();
    channel.pluginName = std::string();
    channel.status = AudioChannel::statusNoPlugin;
    channel.unloadedSource = std::nullopt;

    channel.clearPlaybackSettings();
    channel.visualClipMappings = std::vector<VisualClipMapping> {};
    channel.clearPlaybackSource();
    channel.clearPlaybackRun();
    channel.playbackMeterPeaks = std::vector<std::pair<float, float>> {};

    channel.peakL = 0.0f;
    channel.peakR = 0.0f;
}

void AudioEngine::markChannelCrashed(AudioChannel& channel)
{
    // The meter and the source leave in separate steps; the scope holds them together as one
    // change of the graph.
    const EngineGraph::ScopedChange change(graph);
    closeChannelEditors(channel);
    removeMeterTap(channel);
    if (auto meter = channel.meterNode.get())
        performGraphMutation("detachMeterNode", [&] { detachMeterNode(channel, meter); });

    // When no state can be had, lastPluginState keeps its earlier value. Path, name and effects
    // stay as well, unlike in unloadInstrument, because reviveChannel needs the path to load the
    // plug-in again.
    if (auto source = channel.instrumentNode.get())
    {
        // Kept for revive: the plug-in's state now, or the last one known of a host that is gone.
        if (auto state = lastKnownState(hostedPlugin(source.get()), channel.name.get()))
            channel.lastPluginState = std::move(state);
        // Dropped, never pooled: a crashed instance is not trusted again.
        graph.disconnectNodeOutput(*source);
        graph.detach(source);
        channel.instrumentNode = nullptr;
    }
    channel.status = AudioChannel::statusCrashed;
}

void AudioEngine::reviveChannel(const std::shared_ptr<AudioChannel>& channel, std::function<void(bool)> completion)
{
    const auto path = channel->pluginPath.get();
    if (path.empty())
    {
        // Without a path there is nothing to bring back, so the strip is put into the plain empty
        // state and that counts as success.
        unloadInstrument(*channel);
        completion(true);
        return;
    }
    // A missing resolver and a path it doesn't know end alike: the load fails, but path and last
    // state stay, so another attempt is possible.
    const auto component = pluginComponentResolver ? pluginComponentResolver(path) : std::nullopt;
    if (! component)
    {
        channel->status = AudioChannel::statusLoadFailed;
        completion(false);
        return;
    }
    reviveChannel(channel, *component, std::move(completion));
}

void AudioEngine::reviveChannel(const std::shared_ptr<AudioChannel>& channel, const PluginComponent& component,
                                std::function<void(bool)> completion)
{
    std::weak_ptr<AudioChannel> weakChannel = channel;
    // The kept state is cleared only once the plug-in is loaded with it. After a failed attempt it
    // is still there for the next one.
    loadInstrument(channel, component, channel->lastPluginState, [weakChannel, completion](bool loaded) {
        if (auto strip = weakChannel.lock(); strip != nullptr && loaded)
            strip->lastPluginState.reset();
        completion(loaded);
    });
}

void AudioEngine::pluginHostLost(const std::shared_ptr<EngineNode>& node, const std::string& reason)
{
    // The node is looked for among the strips' instruments, then their effects, then the master's
    // effects, and the first hit ends the search. Only a node found in none of them is taken to be
    // in the pool.
    printLine("Plug-in host stopped (" + hostedPlugin(node.get())->getName().toStdString() + "): " + reason);
    // A copy, because marking a strip as crashed can set off reactions that change the channel
    // list during the walk.
    const auto strips = channelList;
    for (const auto& channel : strips)
    {
        if (channel->instrumentNode.get() == node)
        {
            markChannelCrashed(*channel);
            return;
        }
    }
    for (const auto& channel : strips)
        for (const auto& [slotId, effect] : channel->effectNodes.get())
            if (effect == node)
            {
                // The call erases from the map this loop walks, so the loop must end right after
                // it. The slot id is passed by value because the entry it refers to goes away.
                dropLostEffect(*channel, slotId, node);
                return;
            }
    for (const auto& [slotId, effect] : master->effectNodes.get())
        if (effect == node)
        {
            dropLostEffect(*master, slotId, node);
            return;
        }
    // Waiting in the pool: it leaves the pool, and goes on the message thread like every plug-in.
    poolQueue.async([this, node] {
        // Lists that become empty stay in the map; prewarmOnPoolQueue treats an empty list like a
        // missing one.
        for (auto& [path, nodes] : pluginNodePool)
            std::erase(nodes, node);
        juce::MessageManager::callAsync([dropped = node] {});
    });
}

void AudioEngine::dropLostEffect(AudioChannel& channel, Uuid slotId, std::shared_ptr<EngineNode> node)
{
    // Closed first, while the effect its key belongs to is still in the strip.
    closeAudioUnitEditor(effectEditorKey(channel, slotId));
    // The slot stays, unloaded, with the state the effect last had, so saving keeps it and a reload restores it.
    const auto state = lastKnownState(hostedPlugin(node.get()), channel.name.get());
    performGraphMutation("removeEffectSlot", [&] {
        channel.effectNodes.modify([&](auto& map) { map.erase(slotId); });
        graph.disconnectNodeInput(*node);
        graph.disconnectNodeOutput(*node);
        graph.detach(node);
        // Without a known state the slot keeps the one it had stored, rather than losing it to an
        // empty value.
        if (state)
            channel.effectSlots.modify([&](auto& slots) {
                for (auto& slot : slots)
                    if (slot.id == slotId)
                        slot.stateBase64 = state;
            });
        // Wires the remaining effects together again across the gap the lost one left.
        rebuildChannelEffectChain(channel);
    });
    applyMixLevels();
}

// --- Blocks lost by plug-ins in host processes ---

void AudioEngine::startLostBlockWatch()
{
    // The timer belongs to the engine, so its work holds the engine weakly and does nothing once
    // it is gone.
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    lostBlockTimer = scheduler.every(MainScheduler::Duration { lostBlockWatchInterval }, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->lostBlockTick();
    });
}

void AudioEngine::lostBlockTick()
{
    const auto now = scheduler.uptimeSeconds();
    // A plug-in in this process, a player and an empty node all count as zero, so the sum below
    // needs no special cases.
    const auto missedBy = [](const std::shared_ptr<EngineNode>& node) -> std::uint64_t {
        auto* hosted = hostedPlugin(node.get());
        auto* remote = hosted != nullptr ? hosted->remotePlugin() : nullptr;
        return remote != nullptr ? remote->missedBlocks() : 0;
    };
    const auto strips = channelList; // a view reacting to the change may change the list
    for (const auto& strip : strips)
    {
        auto lost = missedBy(strip->instrumentNode.get());
        for (const auto& [slotId, effect] : strip->effectNodes.get())
            lost += missedBy(effect);
        // Only a rise counts as a new loss. Going from 3 to 5 sets the time to now; staying at 5
        // leaves it, so the strip stops counting as losing blocks once losingBlocksSeconds have
        // passed; falling from 5 to 0 sets nothing.
        if (lost > strip->lostBlocks.get())
            strip->lastBlockLostAt = now;
        strip->lostBlocks = lost; // lower again once a plug-in is replaced: its count starts afresh
        strip->losingBlocks = strip->lastBlockLostAt && now - *strip->lastBlockLostAt < losingBlocksSeconds;
    }
}

// --- Pre-warming the pool ---

void AudioEngine::prewarmPlugin(const std::string& pluginPath, std::optional<PluginComponent> component)
{
    // A component given by the caller wins over the resolver, and the resolver made from it
    // ignores the path it is asked for. With neither, no warming is possible.
    ComponentResolver resolve;
    if (component)
        resolve = [component](const std::string&) { return component; };
    else if (pluginComponentResolver)
        resolve = pluginComponentResolver; // copied here: the main view may replace it meanwhile
    else
        return;
    poolQueue.async([this, pluginPath, resolve = std::move(resolve)] { prewarmOnPoolQueue(pluginPath, resolve); });
}

void AudioEngine::prewarmPluginPool(const std::vector<SongConfig>& songs)
{
    if (! pluginComponentResolver)
        return;
    // A set, so a plug-in used by several strips or songs is asked for once: three strips with the
    // same path lead to one job.
    std::set<std::string> paths;
    for (const auto& song : songs)
        for (const auto& channel : song.channels)
            if (! channel.pluginPath.empty())
                paths.insert(channel.pluginPath);
    ComponentResolver resolve = pluginComponentResolver;
    for (const auto& path : paths)
        poolQueue.async([this, path, resolve] { prewarmOnPoolQueue(path, resolve); });
}

bool AudioEngine::isPrewarming(const std::string& pluginPath)
{
    bool inFlight = false;
    // The set belongs to the pool queue, so the question is asked there and the caller waits its
    // turn. Asking from the queue itself would wait for itself.
    poolQueue.sync([&] { inFlight = prewarmingPaths.count(pluginPath) > 0; });
    return inFlight;
}

void AudioEngine::prewarmOnPoolQueue(const std::string& pluginPath, const ComponentResolver& resolve)
{
    // Loads look pooled nodes up under the "aucd:" path of the component, so a path in the older "au:" form
    // is pooled under the path of the component it names.
    std::string key = pluginPath;
    std::optional<PluginComponent> component;
    // Only the older form is resolved this early, because its key can't be known otherwise. Other
    // paths are resolved after the checks below, which often end the work first.
    if (pluginPath.starts_with(PluginPath::namesPrefix))
    {
        component = resolve(pluginPath);
        if (! component)
            return;
        key = componentIdentifier(*component);
    }

    // One ready node per key is enough; more are made only after a load has taken it.
    if (const auto found = pluginNodePool.find(key); found != pluginNodePool.end() && ! found->second.empty())
        return;
    if (prewarmingPaths.count(key) > 0)
        return;
    // While the key is in the set, further requests for it are dropped. Each way out from here
    // must take it out again, or the plug-in would never be warmed again.
    prewarmingPaths.insert(key);

    if (! component)
        component = resolve(pluginPath);
    if (! component)
    {
        prewarmingPaths.erase(key);
        return;
    }

    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    instantiateOutOfProcess(*component, [weakSelf, key](std::shared_ptr<EngineNode> node,
                                                        std::optional<std::string> error) {
        // The answer goes back to the pool queue, which owns the map. The queued work holds a bare
        // pointer, so it can't become the last owner and destroy the engine there; the engine must
        // therefore outlive what is queued.
        if (auto self = weakSelf.lock())
            self->poolQueue.async([self = self.get(), key, node = std::move(node), error]() mutable {
                self->storePrewarmedNode(key, std::move(node), error);
            });
    });
}

void AudioEngine::storePrewarmedNode(const std::string& pluginPath, std::shared_ptr<EngineNode> node,
                                     const std::optional<std::string>& error)
{
    if (node != nullptr)
        pluginNodePool[pluginPath].push_back(std::move(node));
    else if (error)
        printLine("Prewarm failed for " + pluginPath + ": " + *error);
    // Taken out after a failure too, so a later request can try again.
    prewarmingPaths.erase(pluginPath);
}

} // namespace tavo
