#pragma once

#include "engine/AudioChannel.h"
#include "engine/EngineGraph.h"
#include "engine/HostTransport.h"
#include "engine/SerialQueue.h"
#include "model/MainScheduler.h"
#include "model/PluginComponent.h"
#include "model/Uuid.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavo {

class MixerNode;
class TavoVisualEngine;

// The one object that owns the audio graph and everything that touches it: the channel strips in strip order,
// the master strip "MASTER", the visual engine, the plug-in node pool and its queue, the playback queue, the
// tempo and transport given to plug-ins, and the meter decay timer.
//
// Each strip is wired source → loaded effects in slot order → reverb → meter mixer → main mixer; the master is
// main mixer → loaded master effects → output. Every structural change of the graph passes through
// performGraphMutation, which stops a running graph around the outermost change and restarts it after.
//
// Thread: main for every operation, unless a comment says otherwise. The audio thread reads only what was
// prepared for it: the mixers' atomic volumes, the reverbs' atomic mixes, the taps' peaks under each channel's
// meter lock, and the tempo and transport atomics.
class AudioEngine : public std::enable_shared_from_this<AudioEngine>
{
public:
    // How plug-ins are instantiated.
    enum class InstantiateOptions : std::uint32_t
    {
        inProcess = 0,
        outOfProcess = 1,
    };

    static constexpr double meterDecayInterval = 1.0 / 60.0;
    static constexpr int maxPooledNodesPerPath = 2;

    // Creates the engine: graph, queues, master channel, visual engine; schedules the first start of the graph
    // on the main thread (reason "initialization"); starts the meter decay timer and the master meter tap.
    static std::shared_ptr<AudioEngine> create(MainScheduler& scheduler, EngineGraph::Options graphOptions = {});
    ~AudioEngine();

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // --- Fields read by the views ---
    EngineGraph& engine() { return graph; }
    const std::vector<std::shared_ptr<AudioChannel>>& channels() const { return channelList; }
    const std::shared_ptr<AudioChannel>& masterChannel() const { return master; }
    TavoVisualEngine& visualEngine() const { return *visuals; }
    MainScheduler& mainScheduler() const { return scheduler; }

    // Whether the channel is one of the strips now in `channels` (late completions install only into those).
    bool containsChannel(const AudioChannel& channel) const;
    std::shared_ptr<AudioChannel> channelWithId(const Uuid& id) const;

    // --- Start and the graph-change bracket ---
    void scheduleInitialStart();
    void connectMainMixerToOutput();
    // True when the graph runs afterwards. "routeMIDI" and "panic" never start a stopped graph.
    bool ensureEngineRunning(const std::string& reason);
    // Runs the body with the graph stopped (outermost bracket of a running graph only), then restarts it. A
    // failed restart prints one line with the label and stores the error; the change stands.
    void performGraphMutation(const std::string& label, const std::function<void()>& body);
    std::int64_t graphMutationDepth() const { return mutationDepth; }
    const std::optional<std::string>& lastEngineStartError() const { return lastStartError; }

    // --- Strips and chains ---
    std::shared_ptr<AudioChannel> addChannel(const std::string& name);
    void removeChannel(const Uuid& id);
    void removeAllChannels();
    void ensureReverbNode(AudioChannel& channel);
    void applyReverb(AudioChannel& channel);
    void disconnectChannelChain(AudioChannel& channel);
    void rebuildChannelEffectChain(AudioChannel& channel);
    void rebuildMasterEffectChain(bool force);
    bool isMasterChannel(const AudioChannel& channel) const { return master && channel.id == master->id; }

    // --- Effect slots (the loading of effects comes with plug-in hosting) ---
    // Installs a newly made effect node into the slot (appending a slot when none has that id) and rewires the
    // chain, inside the bracket "replaceEffectSlot"; then applies the mix levels.
    void replaceEffectSlot(AudioChannel& channel, const Uuid& slotId, const PluginComponent& component,
                           std::shared_ptr<EngineNode> unit);
    // Body of the bracket "replaceEffectSlot".
    void storeLoadedEffect(const PluginComponent& component, AudioChannel& channel, const Uuid& slotId,
                           std::shared_ptr<EngineNode> unit);
    void removeEffectSlot(AudioChannel& channel, const Uuid& slotId);
    // Moves the slots at the given offsets before the slot now at toOffset (list-move semantics).
    void moveEffectSlots(AudioChannel& channel, const std::vector<std::size_t>& fromOffsets, std::size_t toOffset);

    // --- Mix levels ---
    void applyMixLevels();
    float effectiveChannelGain(const AudioChannel& channel) const;
    float effectiveMasterGain() const;

    // --- Metering ---
    void installMeterTap(AudioChannel& channel);
    void removeMeterTap(AudioChannel& channel);
    void startMeterDecayTimer();
    void meterDecayTick();
    void updatePlaybackMeter(AudioChannel& channel);
    // The media clock: seconds since an arbitrary start (the scheduler's uptime).
    double mediaTime() const { return scheduler.uptimeSeconds(); }

    // --- Plug-in node pool (pool queue) ---
    // Keeps the node for reuse while the pool holds fewer than two for the path; asynchronous.
    void recyclePluginNode(std::shared_ptr<EngineNode> node, const std::string& pluginPath);
    std::shared_ptr<EngineNode> takePooledNode(const std::string& pluginPath);
    std::size_t pooledNodeCount(const std::string& pluginPath);
    std::function<std::optional<PluginComponent>(const std::string&)> pluginComponentResolver;
    SerialQueue& pluginPoolQueue() { return poolQueue; }
    SerialQueue& playbackQueue() { return playerQueue; }

    // --- MIDI (installed by the main view; the MIDI client comes with MIDI input) ---
    std::function<void(std::uint8_t note, bool isOn)> onMidiNoteActivity;
    std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)> onMidiControlMessage;
    std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)> onMidiPerformanceControlMessage;
    std::function<void(const std::string& name)> onMidiPortNameChanged;
    std::string currentMidiPortName = "Disconnected";
    std::uint32_t midiClient = 0;
    std::uint32_t midiInputPort = 0;

    const InstantiateOptions preferredInstantiateOptions = InstantiateOptions::outOfProcess;
    const InstantiateOptions effectInstantiateOptions = InstantiateOptions::inProcess;

    // --- Tempo and transport given to plug-ins: set on the main thread, read whole by the audio thread ---
    HostTransport& hostTransport() { return transport; }

private:
    AudioEngine(MainScheduler& scheduler, EngineGraph::Options graphOptions);
    void initialise();

    void connectChannelChain(EngineNode& source, EngineNode& meter, AudioChannel& channel);
    void connectMasterChain();
    void detachEffectNodes(AudioChannel& channel);
    void detachReverbNode(AudioChannel& channel, const std::shared_ptr<EngineNode>& reverb);
    void detachMeterNode(AudioChannel& channel, const std::shared_ptr<EngineNode>& meter);
    void removeStripNodes(AudioChannel& channel);
    bool hasLoadedEffect(const AudioChannel& channel) const;
    bool anySolo() const;

    // Stubs for the parts that come with later work: MIDI client and port, editor-window ordering, host
    // callbacks of hosted plug-ins, closing an effect's editor window.
    void setupMIDI() {}
    void installEditorWindowOrderingObservers() {}
    void installHostCallbacks(EngineNode&) {}
    void closeAudioUnitEditor(const std::string&) {}

    MainScheduler& scheduler;
    EngineGraph graph;
    HostTransport transport;
    std::vector<std::shared_ptr<AudioChannel>> channelList;
    std::shared_ptr<AudioChannel> master;
    std::unique_ptr<TavoVisualEngine> visuals;
    // Pool queue only. Declared before the queues, so queued work finishes before these go.
    std::map<std::string, std::vector<std::shared_ptr<EngineNode>>> pluginNodePool;
    std::set<std::string> prewarmingPaths;
    SerialQueue poolQueue { "tavo.plugin.pool" };
    SerialQueue playerQueue { "tavo.playback.player" };
    std::int64_t mutationDepth = 0;
    MainScheduler::Handle decayTimer;
    std::optional<std::string> lastStartError;
};

} // namespace tavo
