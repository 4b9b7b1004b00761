#pragma once

#include "engine/AudioChannel.h"
#include "engine/graph/EngineGraph.h"
#include "engine/transport/HostPlayHead.h"
#include "engine/transport/HostTransport.h"
#include "engine/output/AudioOutputDevice.h"
#include "engine/output/OutputDeviceScan.h" // output devices
#include "engine/midi/MidiBytes.h"         // MIDI
#include "engine/midi/MidiInputPort.h"     // MIDI
#include "engine/midi/MidiRouting.h"       // MIDI
#include "engine/midi/SharedMidiRouting.h" // MIDI
#include "engine/playback/PlaybackHops.h"      // playback
#include "engine/concurrency/SerialQueue.h"
#include "model/AudioOutputStatus.h"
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

class HostedPluginProcessor;
class InstalledPluginScanner;
class MixerNode;
struct PlaybackRunJob; // playback
class PluginHostLauncher;
class PluginEditorWindows;
struct SongConfig;
class TavoVisualEngine;

// How plug-ins asked for out of process are run.
struct OutOfProcessOptions
{
    bool enabled = true;        // false: every instance is made in process
    std::string hostExecutable; // empty: tavo-plugin-host beside the running program
    int idleHosts = 1;          // hosts kept started ahead of need

    // Every plug-in in process (what some tests and benchmarks measure).
    static OutOfProcessOptions inProcessOnly()
    {
        OutOfProcessOptions options;
        options.enabled = false;
        return options;
    }
};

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
    // How often the strips' lost blocks are looked at, and for how long after a lost block a strip says so.
    static constexpr double lostBlockWatchInterval = 0.25;
    static constexpr double losingBlocksSeconds = 3.0;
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
    // While held, the queued first start waits; releasing runs it when it came due meanwhile. The application
    // holds it until its window has painted: opening the output device can take the better part of a second.
    void holdInitialStart();
    void releaseInitialStart();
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
    // Empties the strip list and the master's effect slots. The output fades to silence first (see
    // EngineGraph::fadeOutputToSilence), so nothing that sounded is cut off, and is back at full level once they
    // are gone, so what the next song plays first is not faded in.
    void removeAllChannels();
    // Reorders the strip list by the list-move rule (ListMove.h). Only the order changes: no node moves and the
    // graph is not touched. Offsets past the end are ignored.
    void moveChannels(const std::vector<std::size_t>& sourceOffsets, std::size_t destination);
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
    // Lost blocks of plug-ins in host processes, onto their strips (AudioChannel::lostBlocks).
    void startLostBlockWatch();
    void lostBlockTick();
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
    // A parameter of a hosted plug-in was changed in its editor (HostedPluginProcessor::onParameterEdited), not by
    // a state the engine restored.
    std::function<void()> onPluginParameterEdited;
    std::string currentMidiPortName = "Disconnected";
    std::uint32_t midiClient = 0;
    std::uint32_t midiInputPort = 0;

    // --- MIDI input, routing, performance controls and panic (AudioEngineMidi.cpp) ---
    // The MIDI input thread hands notes and controllers to the instruments itself (SharedMidiRouting), through
    // a snapshot of the strips published here whenever a strip or the strip list changes; the drained input
    // then reaches the callbacks and the visual and playback strips here, in order.
    //
    // Reports the message through the callbacks, then offers it to every strip. Nothing while the graph is stopped.
    void routeMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // A MIDI Learn action's controller or pitch bend, to every instrument strip. Nothing while stopped.
    void sendPerformanceControl(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Stops players, resets controllers and sends all-notes-off and 128 note-offs to every instrument.
    void panic();
    // Subscribes the MIDI input to every source, stores and reports the port name.
    void connectAllMIDISources();
    // Reports what the MIDI input thread has queued through the callbacks and routes it to the visual and playback
    // strips (the instruments have had it from that thread), and runs a requested connection pass. Posted by
    // that thread. With the input thread's road off, routes everything here instead, delivering only while every
    // instrument's queue has room for what one message may send, and trying again shortly for the rest, so a
    // backlog after a stall is not dropped at the instruments; an instrument whose queue stays full (its device
    // stopped calling back) holds the rest back for at most maxMidiDrainPause.
    void drainMidiInput();
    static constexpr double midiDrainRetryDelay = 0.002;
    static constexpr double maxMidiDrainPause = 0.25;
    // The MIDI input layer: never none after setupMIDI, with or without a sequencer client.
    MidiInputPort* midiInputLayer() const { return midiInput.get(); }
    // Sends one message at once to the strip's MIDI instrument. False when it has none or its queue is full.
    bool sendMidiToInstrument(AudioChannel& channel, MidiBytes message);
    // While held (nestable), what the MIDI input sends the instruments waits, in order, and is routed when the last
    // hold ends to the strips there are then: the song switch holds it while it replaces the strips, so a note
    // struck meanwhile sounds in the new song. A strip whose instrument is still on its way keeps what either road
    // sends it until the instrument is there (SharedMidiRouting).
    void holdInstrumentMidi();
    void releaseInstrumentMidi();
    class InstrumentMidiHold
    {
    public:
        explicit InstrumentMidiHold(AudioEngine& engine) : engine(engine) { engine.holdInstrumentMidi(); }
        ~InstrumentMidiHold() { engine.releaseInstrumentMidi(); }
        InstrumentMidiHold(const InstrumentMidiHold&) = delete;
        InstrumentMidiHold& operator=(const InstrumentMidiHold&) = delete;

    private:
        AudioEngine& engine;
    };
    // Whether the node is a hosted plug-in that takes MIDI.
    static bool isMidiInstrumentNode(const EngineNode* node);
    // The routing state (held notes), for tests and diagnostics.
    const MidiRouting& midiRouter() const { return sharedMidi.router(); }
    // Both roads of the routing; the input thread's road can be turned off (benchmarks compare the two).
    SharedMidiRouting& sharedMidiRouting() { return sharedMidi; }
    // --- end MIDI ---

    // --- Output devices and I/O buffer size (AudioEngineOutput.cpp) ---
    // The output devices of every device type (ALSA, JACK), sorted by name, as the last scan found them; none
    // before the first. A scan opens and closes a client of the JACK server, which takes as long as the server
    // takes to answer (for ever, when it has stopped answering), so menus read this list and look again in
    // the background.
    std::vector<AudioOutputDevice> availableOutputDevices() const;
    // Scans every device type again, here and now; true when the list changed.
    bool rescanOutputDevices();
    // Scans again on a thread of its own; `done` runs on the message thread with whether the list changed. A
    // request while a scan runs replaces its `done` and has the scan run once more when it ends, so a device
    // that came or went after the first one began is seen.
    void rescanOutputDevicesInBackground(std::function<void(bool changed)> done);
    // Until the background scan's result has been taken in.
    bool isScanningOutputDevices() const { return outputDeviceScanPending; }
    // Waits here, at most for the limit, for the background scan to end, and takes its result in (its `done`
    // runs before this returns). True when no scan is left running. The menus wait so a short while as they
    // open, so they list what there is now; a server that does not answer holds them up no longer than that.
    bool finishOutputDeviceScanWithin(std::chrono::milliseconds limit);
    // The system default: the default output of the first device type that lists an output, JACK first (a
    // running JACK server owns the sound card).
    std::optional<AudioOutputDevice> defaultOutputDevice();
    // Chooses the device (the stored one, else the default), stops a running graph, sets device and buffer size,
    // and starts the graph again if it was running, or if its last start failed and a device was found (the
    // player chose an output after none could be opened: it is heard without a restart of Tavo).
    void applyAudioSettings(std::uint32_t bufferFrameSize, const std::optional<std::string>& outputDeviceUID);
    void setOutputDevice(std::uint32_t deviceID);
    void setDeviceBufferFrameSize(std::uint32_t frames, std::uint32_t deviceID);
    // The I/O buffer size the open output device runs at, and the sizes Tavo can set it to: a JACK server's own
    // size alone, since the server sets it for all its clients. None while no device is open and calling back.
    struct DeviceBufferSizes
    {
        std::uint32_t current = 0;
        std::vector<std::uint32_t> settable;
    };
    std::optional<DeviceBufferSizes> deviceBufferSizes() const;
    // Whether the sound reaches an output: open (or not tried yet), none (the last start found no output to
    // open) or stopped (the open output was lost). Follows every start, restart and settings change, and the
    // device's loss and return; onOutputStatusChanged hears each change.
    AudioOutputStatus outputStatus() const { return currentOutputStatus; }
    std::function<void(AudioOutputStatus)> onOutputStatusChanged;
    // --- end output devices ---

    const InstantiateOptions preferredInstantiateOptions = InstantiateOptions::outOfProcess;
    const InstantiateOptions effectInstantiateOptions = InstantiateOptions::inProcess;

    // --- Tempo and transport given to plug-ins: set on the main thread, read whole by the audio thread ---
    HostTransport& hostTransport() { return transport; }
    // The tempo operation: clamped to 20...300, the beat stays continuous, a one-second changed window.
    void setTempo(std::uint32_t bpm) { transport.setTempo(bpm); }

    // --- Playback channel: loading an audio file and note-triggered runs (AudioEnginePlayback.cpp) ---
    // Makes the strip an audio-file player: opens the file, normalises the range, preloads it (or streams it
    // when that fails), computes its waveform peaks and installs a new player inside the bracket
    // "loadPlaybackInstrument". Synchronous: afterwards the status is "RUNNING", or "Load failed" with the rest
    // of the strip unchanged. The completion, when given, is called once with the outcome before this returns.
    void loadPlaybackInstrument(AudioChannel& channel, const std::string& filePath, bool loop, double startTime,
                                double endTime, const std::string& stopMode,
                                const std::function<void(bool)>& completion = {});
    // At most 240 (left, right) peak pairs of a preloaded range. Any thread.
    static std::vector<std::pair<float, float>> waveformPeaks(const juce::AudioBuffer<float>* buffer);
    // The one rule for how a looping run ends: loop on and stop mode exactly "rangeEnd" plays pass by pass and a
    // note arms the stop; every other stop-mode text counts as "toggle" (a note stops at once).
    static bool playbackStopsAtRangeEnd(bool loop, const std::string& stopMode);
    // A note-on for a playback strip (MIDI routing): starts a run at rest, stops a playing run at once, or arms
    // the stop of a run that stops at its range end. Main thread, while the graph runs.
    void triggerPlayback(const std::shared_ptr<AudioChannel>& channel, const std::shared_ptr<EngineNode>& player);
    // Returns the strip to rest when the token is still its run's and it is still in `channels`. Main thread.
    void finishPlaybackRun(AudioChannel& channel, const Uuid& token);
    // Queue steps of a run (playback queue); a step whose token is no longer the strip's does nothing.
    static void startPlaybackRun(const PlaybackRunJob& job);
    static void continueBufferLoop(const PlaybackRunJob& job, bool playedOut);
    static void continueSegmentLoop(const PlaybackRunJob& job, bool playedOut);
    // A range larger than this is not preloaded but streamed from disk.
    std::uint64_t playbackPreloadLimitBytes = std::uint64_t { 1 } << 30;
    // --- end playback ---

    // --- Visual channel (AudioEngineVisual.cpp) ---
    // Makes the strip a visual channel: its old source leaves the graph (a hosted plug-in's node goes to the
    // pool), its playback state is cleared, the mappings are stored as given, and the visual engine starts
    // preparing its clips in the background; the strip reads "RUNNING", and "Load failed" once none of its clips
    // turns out playable (every file missing or undecodable). The completion, when given, is called once with true
    // before this returns.
    void loadVisualInstrument(const std::shared_ptr<AudioChannel>& channel, std::vector<VisualClipMapping> mappings,
                              const std::function<void(bool)>& completion = {});
    // --- end visual channel ---

    // --- Plug-in hosting: instruments, the node pool, effect slots and editor windows ---
    // (AudioEngineInstruments.cpp, AudioEngineEffects.cpp, AudioEngineEditors.cpp)

    // Creates an instance of a component and calls back later, on the message thread, with it or an error
    // text. Called on the message thread only. useInstalledPlugins installs the scanner's: in process, or out of
    // process in a tavo-plugin-host program of its own.
    using PluginInstantiator =
        std::function<void(const PluginComponent& component, InstantiateOptions options, double sampleRate,
                           int blockSize, juce::AudioPluginFormat::PluginCreationCallback callback)>;
    PluginInstantiator pluginInstantiator;

    // A host that cannot be started at all (the program is missing or fails before it is ready) leaves the
    // plug-in to load in process, with one line printed; a plug-in that fails in its host fails the load.
    void useInstalledPlugins(InstalledPluginScanner& scanner, OutOfProcessOptions outOfProcess = {});
    // The launcher of plug-in hosts; nullptr when plug-ins run in process only.
    PluginHostLauncher* pluginHosts() const { return hostLauncher.get(); }

    // The node or the error of an instantiation; called on the message thread.
    using NodeCompletion = std::function<void(std::shared_ptr<EngineNode> node, std::optional<std::string> error)>;
    // Any thread. A component of type 'aumu' gives a node only when the instance takes MIDI.
    void instantiateOutOfProcess(const PluginComponent& component, NodeCompletion completion);
    void instantiatePlugin(const PluginComponent& component, InstantiateOptions options, NodeCompletion completion);
    // The hosted plug-in behind a node, or nullptr (player, test or built-in nodes).
    static HostedPluginProcessor* hostedPlugin(const EngineNode* node);

    // Instruments. The completion runs later on the main thread: true when the node was installed; false when
    // the load failed or the strip had left `channels` meanwhile (its node then goes to the pool).
    void loadInstrument(const std::shared_ptr<AudioChannel>& channel, const PluginComponent& component,
                        std::optional<std::string> stateBase64, std::function<void(bool)> completion);
    void installInstrumentNode(AudioChannel& channel, std::shared_ptr<EngineNode> node, const std::string& pluginPath,
                               const std::string& pluginName, const std::optional<std::string>& stateBase64);
    void unloadInstrument(AudioChannel& channel);
    // The strip's crash command, and the path every lost plug-in host takes: the instrument leaves the strip
    // (its last known state is kept for revive), the status becomes "CRASHED".
    void markChannelCrashed(AudioChannel& channel);
    // The strip's revive command: loads the strip's plug-in again, restoring the state it had when it crashed
    // (or was last saved); a strip without a path is emptied. The completion runs on the main thread.
    void reviveChannel(const std::shared_ptr<AudioChannel>& channel, std::function<void(bool)> completion);
    // The same with the component the strip's path names, already found.
    void reviveChannel(const std::shared_ptr<AudioChannel>& channel, const PluginComponent& component,
                       std::function<void(bool)> completion);

    // Pre-warming of the pool: called on the main thread, run on the pool queue, at most one instantiation per
    // path at a time. The resolver in place at the call is copied and later called on the pool queue, so it must
    // be safe there (resolve against a copy of the scanned list, not the live one). A legacy "au:" path is pooled
    // under the "aucd:" path of its component, where loads look.
    void prewarmPlugin(const std::string& pluginPath, std::optional<PluginComponent> component);
    void prewarmPluginPool(const std::vector<SongConfig>& songs);
    bool isPrewarming(const std::string& pluginPath);

    // Plug-in states as setlists store them (AudioEngineStates.cpp). The instrument's state: none for an empty
    // plugin path, a strip without a hosted plug-in (player, visual) or a failed capture (which prints a line);
    // for a strip whose plug-in crashed, the state it had then, so saving keeps the user's settings.
    std::optional<std::string> captureInstrumentState(const AudioChannel& channel) const;
    // The strip's (or master's) slots that have a plugin path, in order, with the state of each loaded unit; a
    // slot whose unit is not loaded keeps the state text it had.
    std::vector<AudioPluginSlot> captureEffectSlotStates(const AudioChannel& channel) const;

    // Effect slots. Completions run on the main thread.
    void loadEffect(const std::shared_ptr<AudioChannel>& channel, const Uuid& slotId, const PluginComponent& component,
                    std::function<void(bool)> completion);
    void loadMasterEffect(const Uuid& slotId, const PluginComponent& component, std::function<void(bool)> completion);
    using ComponentResolver = std::function<std::optional<PluginComponent>(const std::string&)>;
    void restoreEffectSlots(std::vector<AudioPluginSlot> slots, const std::shared_ptr<AudioChannel>& channel,
                            ComponentResolver resolver, std::function<void()> completion);
    std::function<void()> rebuildMasterEffectChainAsync(std::function<void()> completion);

    // Editor windows.
    void openInstrumentEditor(const std::shared_ptr<AudioChannel>& channel);
    void openEffectEditor(const std::shared_ptr<AudioChannel>& channel, const Uuid& slotId);
    void closeAudioUnitEditor(const std::string& key);
    bool closeEditorIfVisible(const std::string& key);
    // Closes the strip's "instrument:" and "effect:" editors (before its nodes leave it).
    void closeChannelEditors(const AudioChannel& channel);
    PluginEditorWindows& editorWindows();
    static std::string instrumentEditorKey(const AudioChannel& channel);
    static std::string effectEditorKey(const AudioChannel& channel, const Uuid& slotId);

private:
    AudioEngine(MainScheduler& scheduler, EngineGraph::Options graphOptions);
    void initialise();

    void connectChannelChain(EngineNode& source, EngineNode& meter, AudioChannel& channel);
    void connectMasterChain();
    // Wires the channel's loaded effects in slot order after `from`; gives back the last node of the chain.
    EngineNode& connectEffectNodes(EngineNode& from, const AudioChannel& channel);
    // Takes the strip's source out of the graph; a hosted plug-in's node goes back to the pool. The strip
    // keeps its reference until the caller clears it.
    void detachSourceNode(AudioChannel& channel);
    void detachEffectNodes(AudioChannel& channel);
    void detachReverbNode(AudioChannel& channel, const std::shared_ptr<EngineNode>& reverb);
    void detachMeterNode(AudioChannel& channel, const std::shared_ptr<EngineNode>& meter);
    void removeAllChannelsAndMasterEffects();
    void removeStripNodes(AudioChannel& channel);
    bool hasLoadedEffect(const AudioChannel& channel) const;
    bool anySolo() const;

    // MIDI: creates the client and its input port, starts the input thread, makes the first connection pass.
    void setupMIDI();
    // Stubs: editor-window ordering (the editor windows keep themselves on top). Hosted plug-ins read the graph's
    // play head, so a node needs no host callbacks of its own.
    void installEditorWindowOrderingObservers() {}
    void installHostCallbacks(EngineNode&) {}

    MainScheduler& scheduler;
    EngineGraph graph;
    HostTransport transport;
    HostPlayHead playHead { transport }; // plug-in hosting: the graph's play head
    std::vector<std::shared_ptr<AudioChannel>> channelList;
    std::shared_ptr<AudioChannel> master;
    std::unique_ptr<TavoVisualEngine> visuals;
    // Pool queue only. Declared before the queues, so queued work finishes before these go.
    std::map<std::string, std::vector<std::shared_ptr<EngineNode>>> pluginNodePool;
    std::set<std::string> prewarmingPaths;
    SerialQueue poolQueue { "tavo.plugin.pool" };
    SerialQueue playerQueue { "tavo.playback.player" };
    PlaybackHops playbackHops { playerQueue, scheduler }; // playback: goes before the queue it hands work to
    std::int64_t mutationDepth = 0;
    MainScheduler::Handle decayTimer;
    MainScheduler::Handle lostBlockTimer;
    std::optional<std::string> lastStartError;
    bool initialStartHeld = false;
    bool initialStartDue = false; // came while held
    std::optional<std::vector<AudioOutputDevice>> outputDevices; // the last scan's, message thread only
    OutputDeviceScan outputDeviceScan;
    MainScheduler::Handle outputDeviceScanPoll;
    std::function<void(bool)> outputDeviceScanDone;
    bool outputDeviceScanPending = false;
    bool outputDeviceScanAgain = false;       // asked for while a scan ran
    bool outputDeviceScanChangedList = false; // by the scans of this request so far
    void startOutputDeviceScan();
    void takeOutputDeviceScanResult();
    bool storeOutputDevices(std::vector<AudioOutputDevice> devices);
    // The system default among the device types as their last scan left them.
    std::optional<AudioOutputDevice> defaultOfScannedTypes();
    // Stores the output status the graph and the last start give, and reports a change.
    void updateOutputStatus();
    AudioOutputStatus currentOutputStatus = AudioOutputStatus::open;

    // Plug-in hosting. Declared after the channels and the graph, so editors close before any node can go.
    void prewarmOnPoolQueue(const std::string& pluginPath, const ComponentResolver& resolve);
    void storePrewarmedNode(const std::string& pluginPath, std::shared_ptr<EngineNode> node,
                            const std::optional<std::string>& error);
    void instantiateEffectWithFallback(const PluginComponent& component, NodeCompletion completion);
    // A plug-in host was lost (crashed, killed, stopped answering): its strip, slot or pool entry lets it go.
    void pluginHostLost(const std::shared_ptr<EngineNode>& node, const std::string& reason);
    // Copies: the callers find the slot in the very map this changes.
    void dropLostEffect(AudioChannel& channel, Uuid slotId, std::shared_ptr<EngineNode> node);
    std::unique_ptr<PluginHostLauncher> hostLauncher;
    std::unique_ptr<PluginEditorWindows> editors;

    // --- MIDI (AudioEngineMidi.cpp). The input goes first when the engine goes: its thread stops there. ---
    std::vector<MidiRouting::Strip> midiStrips(std::vector<std::shared_ptr<AudioChannel>>& holders) const;
    // Publishes the strips to the input thread's road when they route differently from the last published.
    void publishMidiRouting();
    void watchMidiRouting(const std::shared_ptr<AudioChannel>& channel);
    using RoutingDecision = std::function<void(MidiRouting&, const std::vector<MidiRouting::Strip>&,
                                               std::vector<MidiRouting::Delivery>&)>;
    // Decides under the routing lock and sends there what goes to instruments (unless the road is "others"),
    // then delivers to the visual and playback strips.
    void routeOnMainThread(MidiRouting::Road road, const RoutingDecision& decide);
    void routeDrainedMIDI(MidiBytes message);
    void reportMIDI(MidiBytes message);
    // Under the routing lock. Returns how many the instruments refused.
    std::size_t sendToInstruments(const std::vector<MidiRouting::Delivery>& deliveries,
                                  const std::vector<std::shared_ptr<AudioChannel>>& holders);
    void deliverToOtherStrips(const std::vector<MidiRouting::Delivery>& deliveries,
                              const std::vector<std::shared_ptr<AudioChannel>>& holders);
    bool instrumentsCanTakeMidi();
    SharedMidiRouting sharedMidi { graph };
    std::map<Uuid, Subscription> midiRoutingWatches; // per strip: publishes on any change
    MainScheduler::Handle midiDrainRetry;
    std::optional<double> midiDrainPausedSince;
    std::unique_ptr<MidiInputPort> midiInput;
    // --- end MIDI ---
};

} // namespace tavo
