#include "engine/graph/EngineGraph.h"

#include "engine/graph/InternalProcessor.h"
#include "engine/graph/MixerNode.h"
#include "engine/graph/SampleCleaning.h"
#include "engine/output/JackMessages.h"
#include "engine/output/OutputDeviceScan.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <utility>

namespace tavo {

using Graph = juce::AudioProcessorGraph;

// What the processor graph holds for an engine node: forwards to the shared processor, so the node can leave
// the graph and come back later (the graph owns what it is given, and a processor cannot be taken back out).
class EngineGraph::HostedProcessor final : public InternalProcessor
{
public:
    explicit HostedProcessor(std::shared_ptr<juce::AudioProcessor> innerProcessor)
        : InternalProcessor(busesFor(*innerProcessor)), inner(std::move(innerProcessor))
    {
    }

    const juce::String getName() const override { return inner->getName(); }
    void prepareToPlay(double rate, int block) override
    {
        inner->setRateAndBufferSizeDetails(rate, block);
        inner->prepareToPlay(rate, block);
        setLatencySamples(inner->getLatencySamples());
    }
    void releaseResources() override { inner->releaseResources(); }
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midiMessages) override
    {
        // A priming block only settles the graph's own buffers: no node runs, so meters, sources, effects and
        // plug-ins stay as if it never happened.
        if (inner->isSuspended() || isPrimingThisThread())
        {
            audio.clear();
            midiMessages.clear();
            return;
        }
        if (auto* playHead = getPlayHead(); playHead != innerPlayHead)
        {
            inner->setPlayHead(playHead);
            innerPlayHead = playHead;
        }
        inner->processBlock(audio, midiMessages);
    }
    void setNonRealtime(bool nonRealtime) noexcept override { inner->setNonRealtime(nonRealtime); }
    double getTailLengthSeconds() const override { return inner->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return inner->acceptsMidi(); }
    bool producesMidi() const override { return inner->producesMidi(); }
    bool isMidiEffect() const override { return inner->isMidiEffect(); }

private:
    static BusesProperties busesFor(const juce::AudioProcessor& p)
    {
        BusesProperties buses;
        if (const int ins = p.getTotalNumInputChannels(); ins > 0)
            buses = buses.withInput("Input", juce::AudioChannelSet::canonicalChannelSet(ins), true);
        if (const int outs = p.getTotalNumOutputChannels(); outs > 0)
            buses = buses.withOutput("Output", juce::AudioChannelSet::canonicalChannelSet(outs), true);
        return buses;
    }

    // Released with the render sequence that holds this wrapper, which JUCE frees on the message thread.
    std::shared_ptr<juce::AudioProcessor> inner;
    juce::AudioPlayHead* innerPlayHead = nullptr; // audio thread: the play head last handed on
};

// Prepares the graph again, on the message thread, when the device's blocks change length under it (a JACK
// server's buffer size can change while clients run, and JUCE's JACK device does not prepare its callback again).
class EngineGraph::BlockSizeWatcher final : private juce::Timer
{
public:
    explicit BlockSizeWatcher(EngineGraph& owner) : owner(owner) {}
    ~BlockSizeWatcher() override { stopTimer(); }

    void watch(bool on)
    {
        if (on)
            startTimer(intervalMs);
        else
            stopTimer();
    }

private:
    static constexpr int intervalMs = 50;

    void timerCallback() override
    {
        const int frames = owner.deviceBlock.load(std::memory_order_relaxed);
        if (frames > 0 && frames != owner.preparedBlock)
            owner.prepare(owner.preparedRate, frames);
        owner.noticeALostDevice();
    }

    EngineGraph& owner;
};

class EngineGraph::DeviceCallback final : public juce::AudioIODeviceCallback
{
public:
    explicit DeviceCallback(EngineGraph& owner) : owner(owner) {}

    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        owner.deviceBlock.store(numSamples, std::memory_order_relaxed);
        owner.deviceCallbacks.fetch_add(1, std::memory_order_relaxed);
        owner.render(outputs, numOutputs, numSamples);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override
    {
        owner.deviceBlock.store(0, std::memory_order_relaxed); // a length from before must not undo this prepare
        owner.prepare(device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
    }
    void audioDeviceStopped() override { owner.deviceBlock.store(0, std::memory_order_relaxed); }

private:
    EngineGraph& owner;
};

EngineGraph::EngineGraph(Options options)
    : opts(std::move(options)),
      callback(std::make_unique<DeviceCallback>(*this)),
      blockSizeWatcher(std::make_unique<BlockSizeWatcher>(*this))
{
    JackMessages::takeOver(); // before the device manager's first look at JACK
    graph.setPlayConfigDetails(0, 2, opts.sampleRate, opts.blockSize);

    const ScopedChange change(*this);
    auto outputGraphNode = graph.addNode(
        std::make_unique<Graph::AudioGraphIOProcessor>(Graph::AudioGraphIOProcessor::audioOutputNode), {},
        Graph::UpdateKind::async);
    edited();
    // The graph owns the output processor; the engine node only refers to it.
    outputEngineNode = std::make_shared<EngineNode>(nullptr);
    outputEngineNode->proc = std::shared_ptr<juce::AudioProcessor>(outputGraphNode->getProcessor(),
                                                                   [](juce::AudioProcessor*) {});
    outputEngineNode->graph = this;
    outputEngineNode->nodeId = outputGraphNode->nodeID;
    attached[outputGraphNode->nodeID.uid] = outputEngineNode;

    mainMixerEngineNode = EngineNode::make<MixerNode>("Main Mixer");
    attach(mainMixerEngineNode);

    if (opts.rendering == Options::Rendering::offline)
        prepare(opts.sampleRate, opts.blockSize);
}

EngineGraph::~EngineGraph()
{
    running = false;
    closeDevice();
    for (auto& [id, node] : attached)
        node->graph = nullptr;
    graph.clear();
}

MixerNode& EngineGraph::mainMixer() const
{
    return *mainMixerEngineNode->processorAs<MixerNode>();
}

void EngineGraph::attach(const std::shared_ptr<EngineNode>& node)
{
    if (node == nullptr || node->graph != nullptr)
        return;
    const ScopedChange change(*this);
    // Before the graph prepares it: a processor may prepare differently when it does not run in real time.
    node->proc->setNonRealtime(opts.rendering == Options::Rendering::offline);
    auto graphNode = graph.addNode(std::make_unique<HostedProcessor>(node->proc), {}, Graph::UpdateKind::async);
    if (graphNode == nullptr)
        return;
    edited();
    node->graph = this;
    node->nodeId = graphNode->nodeID;
    attached[graphNode->nodeID.uid] = node;
}

void EngineGraph::detach(const std::shared_ptr<EngineNode>& node)
{
    if (node == nullptr || node->graph != this || node == outputEngineNode || node == mainMixerEngineNode)
        return;
    const ScopedChange change(*this);
    // A node the audio thread renders must not be rendered once it has left: the caller may hand it on at once.
    if (builtNodes.count(node->nodeId.uid) > 0 && ! pausedForChange)
    {
        pauseRendering();
        pausedForChange = true;
    }
    graph.removeNode(node->nodeId, Graph::UpdateKind::async);
    edited();
    attached.erase(node->nodeId.uid);
    node->graph = nullptr;
    node->nodeId = {};
}

bool EngineGraph::isMixer(const EngineNode& node) const
{
    return node.processorAs<MixerNode>() != nullptr;
}

void EngineGraph::connect(const EngineNode& source, const EngineNode& destination)
{
    if (source.graph != this || destination.graph != this || &source == &destination)
        return;
    const ScopedChange change(*this);

    disconnectNodeOutput(source);
    if (! isMixer(destination))
        disconnectNodeInput(destination);

    const int outs = source.proc->getTotalNumOutputChannels();
    const int ins = destination.nodeId == outputEngineNode->nodeId ? 2 : destination.proc->getTotalNumInputChannels();
    if (outs <= 0 || ins <= 0)
        return;
    // A mono source feeds every input channel; otherwise channel to channel, extra channels folded onto the last.
    for (int in = 0; in < ins; ++in)
        graph.addConnection({ { source.nodeId, std::min(in, outs - 1) }, { destination.nodeId, in } },
                            Graph::UpdateKind::async);
    for (int out = ins; out < outs; ++out)
        graph.addConnection({ { source.nodeId, out }, { destination.nodeId, ins - 1 } }, Graph::UpdateKind::async);
    edited();
}

void EngineGraph::disconnectNodeInput(const EngineNode& node)
{
    if (node.graph != this)
        return;
    const ScopedChange change(*this);
    for (const auto& c : graph.getConnections())
        if (c.destination.nodeID == node.nodeId)
        {
            graph.removeConnection(c, Graph::UpdateKind::async);
            edited();
        }
}

void EngineGraph::disconnectNodeOutput(const EngineNode& node)
{
    if (node.graph != this)
        return;
    const ScopedChange change(*this);
    for (const auto& c : graph.getConnections())
        if (c.source.nodeID == node.nodeId)
        {
            graph.removeConnection(c, Graph::UpdateKind::async);
            edited();
        }
}

const EngineNode* EngineGraph::nodeFor(Graph::NodeID id) const
{
    const auto found = attached.find(id.uid);
    return found == attached.end() ? nullptr : found->second.get();
}

std::vector<const EngineNode*> EngineGraph::inputsOf(const EngineNode& node) const
{
    std::vector<const EngineNode*> result;
    if (node.graph != this)
        return result;
    for (const auto& c : graph.getConnections())
        if (c.destination.nodeID == node.nodeId)
            if (const auto* source = nodeFor(c.source.nodeID);
                source != nullptr && std::find(result.begin(), result.end(), source) == result.end())
                result.push_back(source);
    return result;
}

bool EngineGraph::isConnected(const EngineNode& source, const EngineNode& destination) const
{
    const auto inputs = inputsOf(destination);
    return std::find(inputs.begin(), inputs.end(), &source) != inputs.end();
}

std::optional<std::string> EngineGraph::start()
{
    if (opts.rendering == Options::Rendering::device && ! deviceOpen)
        if (auto error = openDevice())
            return error;
    running = true;
    return std::nullopt;
}

void EngineGraph::stop()
{
    running = false;
    waitForRenderingToLeave();
    leftoverCount = 0; // what the last block rendered beyond its buffer is never heard after a restart
}

namespace {
thread_local bool primingThisThread = false;
}

bool EngineGraph::isPrimingThisThread() noexcept
{
    return primingThisThread;
}

bool EngineGraph::enterRendering() noexcept
{
    inside.store(true, std::memory_order_seq_cst);
    if (paused.load(std::memory_order_seq_cst) || ! running.load(std::memory_order_seq_cst))
    {
        inside.store(false, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

void EngineGraph::waitForRenderingToLeave() const
{
    while (inside.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void EngineGraph::beginChange()
{
    if (changeDepth++ == 0 && opts.buildAfterEveryEdit)
        pauseRendering();
}

void EngineGraph::endChange()
{
    if (--changeDepth > 0)
        return;
    if (opts.buildAfterEveryEdit)
    {
        // Every edit was built as it was made, while rendering was paused.
        collectEarlyStarters();
        prime();
    }
    else
    {
        buildIfTheRenderedGraphChanged();
    }
    if (std::exchange(pausedForChange, false))
        resumeRendering();
    if (opts.buildAfterEveryEdit)
        resumeRendering();
}

// Called after every edit of JUCE's model, which waits for a build. The build is never left to JUCE's message
// loop: a change may be held open while the loop runs (a song switch's strips arriving), and a build there would
// run while the rendering thread is inside the graph (it writes to the output processor the sequence in use is
// processing), and without the priming block.
void EngineGraph::edited()
{
    if (opts.buildAfterEveryEdit)
        buildNow();
    else
        sequenceUpdates.keep();
}

void EngineGraph::buildIfTheRenderedGraphChanged()
{
    if (! sequenceUpdates.pending())
        return;
    if (! changesReachTheRenderedGraph())
    {
        sequenceUpdates.drop(); // the next build takes these changes along
        return;
    }
    pauseRendering();
    buildNow();
    collectEarlyStarters();
    prime();
    resumeRendering();
}

// Whether the audio thread would render anything differently: a node it renders has gone, or the connections
// that touch the nodes it renders are not those it was built with. Nodes attached since the last build, and the
// connections among them alone, change nothing it can be heard rendering.
bool EngineGraph::changesReachTheRenderedGraph() const
{
    for (const auto uid : builtNodes)
        if (attached.count(uid) == 0)
            return true;
    std::vector<Graph::Connection> touching;
    for (const auto& c : graph.getConnections())
        if (builtNodes.count(c.source.nodeID.uid) > 0 || builtNodes.count(c.destination.nodeID.uid) > 0)
            touching.push_back(c);
    return touching != builtConnections;
}

void EngineGraph::buildNow()
{
    sequenceUpdates.buildNow();
    builtNodes.clear();
    for (const auto& [uid, node] : attached)
        builtNodes.insert(uid);
    builtConnections = graph.getConnections();
    ++sequenceBuilds;
}

void EngineGraph::pauseRendering()
{
    if (pauseDepth++ > 0)
        return;
    paused.store(true, std::memory_order_seq_cst);
    waitForRenderingToLeave();
}

void EngineGraph::resumeRendering()
{
    if (--pauseDepth == 0)
        paused.store(false, std::memory_order_seq_cst);
}

void EngineGraph::setParallelRendering(bool isParallel)
{
    // The audio thread reads the early starters at the top of every block: they change while it is out.
    pauseRendering();
    parallel = isParallel;
    collectEarlyStarters();
    resumeRendering();
}

void EngineGraph::collectEarlyStarters()
{
    earlyStarters.clear();
    if (! parallel)
        return;
    const auto connections = graph.getConnections();
    for (const auto& [id, node] : attached)
    {
        auto* starter = dynamic_cast<EarlyStartProcessor*>(node->proc.get());
        if (starter == nullptr || ! starter->canStartEarly())
            continue;
        const bool fed = std::any_of(connections.begin(), connections.end(),
                                     [&node](const auto& c) { return c.destination.nodeID == node->nodeId; });
        if (! fed)
            earlyStarters.push_back(starter);
    }
}

void EngineGraph::startEarly(int numSamples) noexcept
{
    for (auto* starter : earlyStarters)
        starter->startBlockEarly(numSamples, graph.getPlayHead());
}

void EngineGraph::prime()
{
    if (preparedBlock <= 0 || scratch.getNumSamples() < preparedBlock)
        return;
    primingThisThread = true;
    juce::AudioBuffer<float> block(scratch.getArrayOfWritePointers(), 2, preparedBlock);
    block.clear();
    graph.processBlock(block, midi);
    midi.clear();
    primingThisThread = false;
    // Rendering resumes with a block of its own: nothing of the priming block is heard.
    leftoverCount = 0;
}

static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the rendering thread stores its id");

bool EngineGraph::isRenderingOut() const noexcept
{
    // Stopping and pausing both wait for the rendering thread to leave, and only this thread does either.
    return ! running.load(std::memory_order_relaxed) || pauseDepth > 0;
}

void EngineGraph::fadeOutputToSilence()
{
    outputRestoreAsked.store(false, std::memory_order_relaxed);
    outputLevel.store(0.0f, std::memory_order_relaxed);
    const auto ask = fadeOutsAsked.fetch_add(1, std::memory_order_release) + 1;
    if (isRenderingOut())
    {
        outputFade.jumpTo(0.0f); // silent already: rendering starts again from silence
        return;
    }
    auto blocks = rendered.load(std::memory_order_relaxed);
    if (blocks == 0 || lastRenderer.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return; // nothing renders while this thread waits
    double blocksMovedAt = juce::Time::getMillisecondCounterHiRes();
    while (fadeOutsRendered.load(std::memory_order_acquire) != ask)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (const auto count = rendered.load(std::memory_order_relaxed); count != blocks)
        {
            blocks = count;
            blocksMovedAt = now;
        }
        else if (now - blocksMovedAt >= outputFadeStallMs)
        {
            return; // the device has stopped calling back: nothing is heard to click
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void EngineGraph::restoreOutputLevel()
{
    outputLevel.store(1.0f, std::memory_order_relaxed);
    if (isRenderingOut())
    {
        outputFade.jumpTo(1.0f);
        outputRestoreAsked.store(false, std::memory_order_relaxed);
    }
    else
        outputRestoreAsked.store(true, std::memory_order_release);
}

// The output's fade, over the whole block as the device will play it; a fade out asked for is reported once the
// block has ended in silence.
void EngineGraph::applyOutputFade() noexcept
{
    const auto asked = fadeOutsAsked.load(std::memory_order_acquire);
    if (outputRestoreAsked.exchange(false, std::memory_order_acq_rel))
        outputFade.jumpTo(1.0f); // a fade out asked for since still ramps down from here
    outputFade.aimAt(outputLevel.load(std::memory_order_relaxed));
    for (int c = 0; c < 2; ++c)
        outputFade.applyTo(scratch.getWritePointer(c), preparedBlock);
    outputFade.advance(preparedBlock);
    if (! outputFade.isMoving() && outputFade.current() == 0.0f)
        fadeOutsRendered.store(asked, std::memory_order_release);
}

void EngineGraph::useOfflineRendering(double rate, int block)
{
    closeDevice();
    opts.rendering = Options::Rendering::offline;
    for (auto& [id, node] : attached)
        node->proc->setNonRealtime(true);
    opts.sampleRate = rate;
    opts.blockSize = block;
    prepare(rate, block);
}

void EngineGraph::useDevice(juce::String deviceType, juce::String outputDeviceName)
{
    closeDevice();
    opts.rendering = Options::Rendering::device;
    for (auto& [id, node] : attached)
        node->proc->setNonRealtime(false);
    opts.deviceType = std::move(deviceType);
    opts.outputDeviceName = std::move(outputDeviceName);
}

double EngineGraph::sampleRate() const
{
    return preparedRate;
}

int EngineGraph::blockSize() const
{
    return preparedBlock;
}

static std::string oneLine(const juce::String& text)
{
    auto flat = text.replaceCharacters("\r\n\t", "   ").trim();
    while (flat.contains("  "))
        flat = flat.replace("  ", " ");
    return flat.toStdString();
}

std::optional<std::string> EngineGraph::openDevice()
{
    juce::AudioIODeviceType* type = nullptr;
    for (auto* candidate : devices.getAvailableDeviceTypes())
    {
        if (opts.deviceType.isNotEmpty() && candidate->getTypeName() != opts.deviceType)
            continue;
        OutputDeviceScan::scanType(*candidate);
        if (opts.deviceType.isNotEmpty() || ! candidate->getDeviceNames(false).isEmpty())
        {
            type = candidate;
            break;
        }
    }
    if (type == nullptr)
        return opts.deviceType.isEmpty() ? std::string("no audio device type lists an output")
                                         : "no audio device type named " + opts.deviceType.toStdString();

    const auto names = type->getDeviceNames(false);
    juce::String name = opts.outputDeviceName;
    if (name.isEmpty())
        name = names[std::max(0, type->getDefaultDeviceIndex(false))];
    if (name.isEmpty() || ! names.contains(name))
        return "no output device named \"" + name.toStdString() + "\" (" + type->getTypeName().toStdString() + ")";

    devices.setCurrentAudioDeviceType(type->getTypeName(), true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    devices.getAudioDeviceSetup(setup);
    setup.outputDeviceName = name;
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.useDefaultOutputChannels = true;
    setup.sampleRate = 0;
    setup.bufferSize = opts.blockSize;
    const auto error = devices.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty())
        return oneLine(error);
    if (devices.getCurrentAudioDevice() == nullptr)
        return "the output device \"" + name.toStdString() + "\" did not open";

    devices.addAudioCallback(callback.get());
    deviceOpen = true;
    lostDeviceReported = false;
    deviceStalled = false;
    callbacksLastSeen = deviceCallbacks.load(std::memory_order_relaxed);
    callbacksLastChangedMs = juce::Time::getMillisecondCounterHiRes();
    blockSizeWatcher->watch(true);
    return std::nullopt;
}

// --- Output device and buffer size ---
std::optional<std::string> EngineGraph::openDeviceNow()
{
    if (opts.rendering != Options::Rendering::device || deviceOpen)
        return std::nullopt;
    return openDevice();
}

int EngineGraph::requestDeviceBufferSize(int frames)
{
    opts.blockSize = frames;
    auto* device = devices.getCurrentAudioDevice();
    if (! deviceOpen || device == nullptr)
        return 0;
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    devices.getAudioDeviceSetup(setup);
    if (setup.bufferSize != frames)
    {
        setup.bufferSize = frames;
        devices.setAudioDeviceSetup(setup, true);
    }
    device = devices.getCurrentAudioDevice();
    if (device == nullptr)
    {
        // The device refused the setup and closed: the next start opens it afresh.
        closeDevice();
        return 0;
    }
    return device->getCurrentBufferSizeSamples();
}
// --- end output device and buffer size ---

// A JACK server closes the device under the graph when it quits or drops the client as too slow; an ALSA device
// that fails (an interface unplugged) ends JUCE's device thread and stays open in name. Either way nothing renders
// from then on: that is said once. A device that calls back again (a server that was held up) says so, and a
// later loss is said again. The device is not opened again from here: JUCE leaves a dropped JACK client to
// libjack, and reopening the device on our own soon after crashed once under load. Choosing the output again
// opens it afresh (AudioEngine::setOutputDevice).
void EngineGraph::noticeALostDevice()
{
    const auto calls = deviceCallbacks.load(std::memory_order_relaxed);
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (calls != callbacksLastSeen)
    {
        callbacksLastSeen = calls;
        callbacksLastChangedMs = now;
        if (std::exchange(deviceStalled, false) && ! isDeviceLost() && std::exchange(lostDeviceReported, false))
        {
            printDevice("Audio output device is back: ");
            if (onDeviceLossChanged)
                onDeviceLossChanged();
        }
    }
    else if (now - callbacksLastChangedMs >= deviceStallMs)
    {
        deviceStalled = true;
    }

    if (lostDeviceReported || ! isDeviceLost())
        return;
    lostDeviceReported = true;
    printDevice("Audio output device stopped: ");
    if (onDeviceLossChanged)
        onDeviceLossChanged();
}

void EngineGraph::printDevice(const char* what) const
{
    if (auto* device = devices.getCurrentAudioDevice())
        std::cout << what << device->getTypeName() << ":" << device->getName() << std::endl;
}

bool EngineGraph::isDeviceLost() const
{
    if (! deviceOpen)
        return false;
    auto* device = devices.getCurrentAudioDevice();
    return device == nullptr || ! device->isOpen() || deviceStalled;
}

void EngineGraph::closeDevice()
{
    if (! deviceOpen)
        return;
    blockSizeWatcher->watch(false);
    devices.removeAudioCallback(callback.get());
    devices.closeAudioDevice();
    deviceOpen = false;
    deviceBlock.store(0, std::memory_order_relaxed);
}

void EngineGraph::prepare(double rate, int block)
{
    block = std::max(1, block);
    // Rendering is paused before anything it reads changes: a larger block must never meet the old scratch.
    pauseRendering();
    preparedRate = rate;
    preparedBlock = block;
    leftoverCount = 0;
    scratch.setSize(2, block, false, true, false);
    outputFade.prepare(rate);
    midi.ensureSize(2048);
    graph.setPlayConfigDetails(0, 2, rate, block);
    // JUCE builds the sequence as it prepares (on its message thread; elsewhere it leaves the build waiting),
    // with every change made so far: a waiting build of ours is part of it.
    sequenceUpdates.drop();
    graph.prepareToPlay(rate, block);
    buildNow();
    collectEarlyStarters();
    prime();
    resumeRendering();
}

void EngineGraph::renderPreparedBlock() noexcept
{
    juce::AudioBuffer<float> block(scratch.getArrayOfWritePointers(), 2, preparedBlock);
    block.clear();
    {
        const auto period = static_cast<std::int64_t>(1e9 * preparedBlock / preparedRate);
        const BlockBudget::Scope blockBudget(budget, BlockBudget::nowNanos(), period);
        startEarly(preparedBlock);
        graph.processBlock(block, midi);
    }
    midi.clear();
    applyOutputFade();
    // Sources are cleaned where they enter; this guards the device against anything the sums overflowed.
    for (int c = 0; c < 2; ++c)
        cleanSamples(block.getWritePointer(c), preparedBlock);
}

void EngineGraph::copyOut(float* const* outputs, int numOutputs, int offset, int from, int count) noexcept
{
    for (int c = 0; c < numOutputs; ++c)
    {
        if (outputs[c] == nullptr)
            continue;
        if (c < 2)
            juce::FloatVectorOperations::copy(outputs[c] + offset, scratch.getReadPointer(c, from), count);
        else
            juce::FloatVectorOperations::clear(outputs[c] + offset, count);
    }
}

void EngineGraph::render(float* const* outputs, int numOutputs, int numSamples) noexcept
{
    if (! enterRendering())
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear(outputs[c], numSamples);
        return; // the leftover frames belong to whoever paused or stopped rendering: they drop them
    }

    // The graph only ever renders blocks of the prepared length (any other length makes JUCE reallocate on
    // this thread): frames left over from the last block come first, then whole blocks, and what the last
    // block renders beyond this buffer waits for the next one.
    int done = std::min(leftoverCount, numSamples);
    copyOut(outputs, numOutputs, 0, preparedBlock - leftoverCount, done);
    leftoverCount -= done;
    while (done < numSamples)
    {
        renderPreparedBlock();
        const int n = std::min(preparedBlock, numSamples - done);
        copyOut(outputs, numOutputs, done, 0, n);
        leftoverCount = preparedBlock - n;
        done += n;
    }
    lastRenderer.store(std::this_thread::get_id(), std::memory_order_relaxed);
    rendered.fetch_add(1, std::memory_order_relaxed);
    leaveRendering();
}

void EngineGraph::renderOffline(juce::AudioBuffer<float>& buffer)
{
    render(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

} // namespace tavo
