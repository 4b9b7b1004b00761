#pragma once

#include "engine/graph/BlockBudget.h"
#include "engine/graph/EarlyStartProcessor.h"
#include "engine/graph/EngineNode.h"
#include "engine/graph/GainRamp.h"
#include "engine/graph/RenderSequenceUpdates.h"
#include "engine/output/WatchedDeviceManager.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tavo {

class MixerNode;

// Where an engine graph renders: offline (the caller pulls blocks) or on an audio device.
struct EngineGraphOptions
{
    enum class Rendering
    {
        offline,
        device,
    };
    Rendering rendering = Rendering::offline;
    double sampleRate = 48000.0;   // offline rendering; a device uses its own
    int blockSize = 512;           // offline: the block length renderOffline is given; device: requested size
    juce::String deviceType;       // "JACK" or "ALSA"; empty: the first type that lists an output
    juce::String outputDeviceName; // empty: the type's default output
    // Builds the render sequence after every single edit, as JUCE does by default (tests compare the two ways).
    bool buildAfterEveryEdit = false;
};

// The audio graph of the engine: nodes attached, detached, connected and disconnected over a
// juce::AudioProcessorGraph, with a fixed main mixer and output. Rendering is driven either by an audio
// device (JACK or ALSA through juce::AudioDeviceManager) or offline, block by block, by the caller.
//
// Connections follow the shape of a mixer graph: a node has one output and one input; connecting a source
// replaces whatever that source fed before, and connecting into a node that is not a mixer replaces what fed
// that node. Mixers take any number of inputs, which the graph sums.
//
// Structural changes are made to JUCE's model of the graph without rebuilding its render sequence; the sequence
// is built once when a change (or a batch of them, ScopedChange) ends, and only when the change reaches what the
// audio thread renders: attaching a node that nothing connects into the rendered graph, or rewiring a chain back
// to what it was, builds nothing and never interrupts rendering. Until then the audio thread goes on with the
// sequence it has, which keeps every node it renders alive; only detaching a node it renders pauses rendering at
// once, until the change ends, so a detached node is never rendered after detach() returns. A build never
// reaches the audio thread half made and never makes it allocate: JUCE 7.0.5's graph resizes a buffer of each new
// render sequence on its first block (and whenever the block length changes), so a build pauses rendering (the
// audio thread renders silence meanwhile), builds, renders one priming block on the calling thread so the new
// sequence is in place and sized, and resumes. No node runs in a priming block, so meters, sources and plug-ins
// stay as if it never happened.
//
// The graph itself only ever renders blocks of blockSize() frames. A device or offline buffer of another length
// is served from whole blocks: frames a block renders beyond the buffer are kept for the next one. When the
// device's blocks change length while it runs (a JACK server's buffer size), the graph is prepared again for
// the new length on the message thread, and meanwhile keeps rendering at the old one.
//
// Nodes that render elsewhere (plug-ins in host processes, EarlyStartProcessor) and that nothing in the graph
// feeds are all started at the top of each block, so they render at the same time while the graph works
// through its own nodes; setParallelRendering(false) leaves each to render when the graph reaches it. Every wait
// for such a node within a block ends at the block's one deadline (BlockBudget), so the block fits its period.
// Offline rendering is not real time: every attached node is told so (setNonRealtime).
//
// start() and stop() resume and suspend rendering: while stopped the output is silent and no node is
// processed. Running is a flag of ours; the device stays open between them.
//
// Before a change that cuts sounds off (a song's strips removed), the output can be faded to silence through a
// short ramp (GainRamp), so the cut is not heard as a click, and brought back to full level once nothing is left
// to sound.
//
// Thread: main for everything but renderOffline (one rendering thread at a time) and the device callback.
class EngineGraph
{
public:
    using Options = EngineGraphOptions;

    explicit EngineGraph(Options options = {});
    ~EngineGraph();

    EngineGraph(const EngineGraph&) = delete;
    EngineGraph& operator=(const EngineGraph&) = delete;

    // Groups structural changes into at most one build of the render sequence, with its one pause of rendering
    // and one priming block. Nestable. Main thread.
    class ScopedChange
    {
    public:
        explicit ScopedChange(EngineGraph& graph) : graph(graph) { graph.beginChange(); }
        ~ScopedChange() { graph.endChange(); }
        ScopedChange(const ScopedChange&) = delete;
        ScopedChange& operator=(const ScopedChange&) = delete;

    private:
        EngineGraph& graph;
    };

    // True on the thread rendering a priming block (see above), during which no node's processor runs.
    static bool isPrimingThisThread() noexcept;

    // Structure. Operations on a node that is not attached change nothing.
    void attach(const std::shared_ptr<EngineNode>& node);
    void detach(const std::shared_ptr<EngineNode>& node);
    bool isAttached(const EngineNode& node) const { return node.graph == this; }
    void connect(const EngineNode& source, const EngineNode& destination);
    void disconnectNodeInput(const EngineNode& node);
    void disconnectNodeOutput(const EngineNode& node);

    EngineNode& mainMixerNode() const { return *mainMixerEngineNode; }
    MixerNode& mainMixer() const;
    EngineNode& outputNode() const { return *outputEngineNode; }

    // The nodes feeding a node, each once, in no particular order (tests and diagnostics).
    std::vector<const EngineNode*> inputsOf(const EngineNode& node) const;
    bool isConnected(const EngineNode& source, const EngineNode& destination) const;
    std::size_t attachedCount() const { return attached.size(); }

    // Running. start() returns the error description when rendering cannot start (the device cannot be opened);
    // the graph then stays stopped.
    std::optional<std::string> start();
    void stop();
    bool isRunning() const { return running.load(std::memory_order_relaxed); }

    // Ramps the output down to silence, and returns once the rendering thread has rendered it so. It returns at
    // once when no other thread renders (stopped, paused, nothing rendered yet, or an offline graph whose blocks
    // the caller renders itself), and gives up when no block has been rendered for outputFadeStallMs (a device
    // that stopped calling back): nothing is heard then anyway. Main thread.
    void fadeOutputToSilence();
    // Brings the output back to full level at once, for after fadeOutputToSilence and a change that left nothing
    // to sound (every strip and master effect gone): there is nothing to click, and what sounds first afterwards
    // (the next song's notes, struck while it was being built) is heard whole rather than faded in. Main thread.
    void restoreOutputLevel();
    static constexpr double outputFadeStallMs = 100.0;

    // Rendering targets. Switching closes an open device; a running graph keeps its flag.
    void useOfflineRendering(double sampleRate, int blockSize);
    void useDevice(juce::String deviceType, juce::String outputDeviceName);
    const Options& options() const { return opts; }
    double sampleRate() const;
    int blockSize() const;
    juce::AudioDeviceManager& deviceManager() { return devices; }
    juce::AudioIODevice* currentDevice() const { return devices.getCurrentAudioDevice(); }
    // Whether the device opened for rendering has gone from under the graph: closed by its server (a JACK server
    // that quit or dropped the client), or no longer calling back for deviceStallMs (an ALSA interface unplugged
    // ends JUCE's device thread, and the device still says it is open). Main thread.
    bool isDeviceLost() const;
    static constexpr double deviceStallMs = 1500.0;
    // Called on the main thread when the device is found lost, and when a stalled one calls back again.
    std::function<void()> onDeviceLossChanged;

    // --- Output device and buffer size (AudioEngineOutput.cpp) ---
    // Opens the chosen device now, without starting rendering (silence until start()). Nothing when offline or
    // already open. The error description when it cannot open.
    std::optional<std::string> openDeviceNow();
    // Asks the device for a buffer size: kept for the next opening, and applied at once to an open device.
    // Returns the size the device runs at afterwards (0 when no device is open).
    int requestDeviceBufferSize(int frames);
    // --- end output device and buffer size ---

    // Renders the buffer's frames (any length; the first two channels carry the output, others are cleared).
    // Silence while stopped or while a change is being made. Thread: one rendering thread at a time; allocates
    // and frees nothing.
    void renderOffline(juce::AudioBuffer<float>& buffer);

    // Starting out-of-process nodes together at the top of each block (the default), or one after another.
    void setParallelRendering(bool parallel);
    bool parallelRendering() const { return parallel; }
    std::size_t earlyStartCount() const { return earlyStarters.size(); }

    // Blocks rendered while running, by the device or offline.
    std::int64_t renderedBlocks() const { return rendered.load(std::memory_order_relaxed); }

    // Render sequences built so far, and whether JUCE holds a build waiting for the message loop (never: it would
    // be built where nobody pauses rendering or primes it). Tests and diagnostics.
    std::int64_t renderSequenceBuilds() const { return sequenceBuilds; }
    bool hasBuildWaitingForTheMessageLoop() const { return sequenceUpdates.waitingForTheMessageLoop(); }

    // The processor graph itself (for the play head, and for tests).
    juce::AudioProcessorGraph& processorGraph() { return graph; }

private:
    class DeviceCallback;
    class HostedProcessor;
    class BlockSizeWatcher;

    void render(float* const* outputs, int numOutputs, int numSamples) noexcept;
    void renderPreparedBlock() noexcept;
    void applyOutputFade() noexcept;
    bool isRenderingOut() const noexcept;
    void copyOut(float* const* outputs, int numOutputs, int offset, int from, int count) noexcept;
    bool enterRendering() noexcept;
    void leaveRendering() noexcept { inside.store(false, std::memory_order_seq_cst); }
    void beginChange();
    void endChange();
    void edited();
    void buildIfTheRenderedGraphChanged();
    bool changesReachTheRenderedGraph() const;
    void buildNow();
    void pauseRendering();
    void resumeRendering();
    void waitForRenderingToLeave() const;
    void prime();
    std::optional<std::string> openDevice();
    void closeDevice();
    void noticeALostDevice();
    void printDevice(const char* what) const;
    void prepare(double rate, int block);
    bool isMixer(const EngineNode& node) const;
    void collectEarlyStarters();
    void startEarly(int numSamples) noexcept;
    const EngineNode* nodeFor(juce::AudioProcessorGraph::NodeID id) const;

    Options opts;
    juce::AudioProcessorGraph graph;
    RenderSequenceUpdates sequenceUpdates { graph };
    WatchedDeviceManager devices;
    std::unique_ptr<DeviceCallback> callback;
    std::unique_ptr<BlockSizeWatcher> blockSizeWatcher;
    bool deviceOpen = false;
    bool lostDeviceReported = false; // main thread
    std::atomic<int> deviceBlock { 0 }; // frames of the device's last block (0: none yet)
    std::atomic<std::uint64_t> deviceCallbacks { 0 }; // every call of the device, rendering or not
    std::uint64_t callbacksLastSeen = 0;               // main thread: the count at the last look
    double callbacksLastChangedMs = 0;                 // main thread: when the count last moved
    bool deviceStalled = false;                        // main thread

    std::map<juce::uint32, std::shared_ptr<EngineNode>> attached; // by node id
    std::shared_ptr<EngineNode> mainMixerEngineNode;
    std::shared_ptr<EngineNode> outputEngineNode;

    std::atomic<bool> running { false };
    std::atomic<bool> paused { false };
    std::atomic<bool> inside { false }; // the rendering thread is between enterRendering and leaveRendering
    int changeDepth = 0;                // main thread
    bool parallel = true;               // main thread
    // Collected on the main thread at each build, while rendering is paused; read by the rendering thread.
    std::vector<EarlyStartProcessor*> earlyStarters;
    int pauseDepth = 0;                 // main thread
    bool pausedForChange = false;       // main thread: a rendered node was detached in the change under way
    // What the audio thread's render sequence holds: the nodes and connections of the last build. Main thread.
    std::set<juce::uint32> builtNodes;
    std::vector<juce::AudioProcessorGraph::Connection> builtConnections;
    std::int64_t sequenceBuilds = 0;
    std::atomic<std::int64_t> rendered { 0 };
    std::atomic<std::thread::id> lastRenderer {};         // the thread that rendered the last block
    std::atomic<float> outputLevel { 1.0f };               // main thread: where the output fade goes
    std::atomic<std::uint32_t> fadeOutsAsked { 0 };        // main thread
    std::atomic<std::uint32_t> fadeOutsRendered { 0 };     // rendering thread: the last ask rendered to silence
    std::atomic<bool> outputRestoreAsked { false };        // main thread asks, the rendering thread jumps

    // Rendering state: the rendering thread's inside a render, and the main thread's while rendering is paused or
    // stopped (a render that finds it so touches none of it).
    juce::AudioBuffer<float> scratch;   // the last block rendered
    GainRamp outputFade;                // the output's level, 1 but while faded out for a change
    int leftoverCount = 0;              // frames at its end not handed out yet
    juce::MidiBuffer midi;
    BlockBudget budget; // the rendering thread's
    double preparedRate = 0;
    int preparedBlock = 0;
};

} // namespace tavo
