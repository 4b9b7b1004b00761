/*
 * Carries MIDI and audio between the graph and one plug-in, along one of two paths fixed at
 * construction: an instance in this process renders inside processBlock, while a remote one is
 * handed its block by startBlock and returns the result in finishBlock. On both paths gatherMidi
 * builds pluginMidi first and the output channels are cleaned last. startBlockEarly may begin a
 * remote block ahead of processBlock, and startedEarly keeps that block from being started twice.
 * Parameter edits travel separately, through parameterEdited to onParameterEdited.
 */
#include "engine/hosting/HostedPluginProcessor.h"

#include "engine/graph/SampleCleaning.h"
#include "engine/hosting/PluginState.h"
#include "engine/outofprocess/RemotePluginInstance.h"

#include <algorithm>
#include <utility>

namespace tavo {

namespace {

// Preparing a plug-in may put its state back (an LV2 plug-in is made anew for a new rate), which it reports as
// parameter changes: they are no edits.
thread_local int preparesUnderWay = 0;

// A count rather than a flag, so scopes may nest; being per thread, a prepare on one thread does
// not hide an edit reported on another.
struct PrepareUnderWay
{
    PrepareUnderWay() { ++preparesUnderWay; }
    ~PrepareUnderWay() { --preparesUnderWay; }
    PrepareUnderWay(const PrepareUnderWay&) = delete;
    PrepareUnderWay& operator=(const PrepareUnderWay&) = delete;
};

} // namespace

// The buses are read before pluginInstance is moved from, since the base class is initialised
// first. remote and takesMidi read instance, so instance must stay declared ahead of them.
HostedPluginProcessor::HostedPluginProcessor(std::unique_ptr<juce::AudioPluginInstance> pluginInstance)
    : juce::AudioProcessor(busesFor(*pluginInstance)), instance(std::move(pluginInstance)),
      remote(dynamic_cast<RemotePluginInstance*>(instance.get())), takesMidi(instance->acceptsMidi())
{
    // Room for a full queue plus the graph's own events (each stored with 6 bytes of header), so the audio
    // thread never grows the buffer.
    pluginMidi.ensureSize(midiQueueCapacity * 32);
    // As large as pluginMidi, because gatherMidi swaps the two and either storage may be the next
    // one filled.
    undelivered.ensureSize(midiQueueCapacity * 32);
    if (remote != nullptr)
        remote->setParameterEditHandler([this] { parameterEdited(); });
    else
    {
        for (const auto* parameter : instance->getParameters())
            parameterValues.push_back(parameter->getValue());
        instance->addListener(this);
    }
}

HostedPluginProcessor::~HostedPluginProcessor()
{
    if (remote != nullptr)
        remote->setParameterEditHandler(nullptr);
    else
        instance->removeListener(this);
}

void HostedPluginProcessor::parameterEdited()
{
    if (onParameterEdited)
        onParameterEdited();
}

void HostedPluginProcessor::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    // Changes a plug-in reports as it renders (on the audio thread) are not followed: nothing may be called from
    // there. An editor changes its parameters on the message thread; some report values that did not change.
    if (! juce::MessageManager::existsAndIsCurrentThread() || index < 0
        || index >= static_cast<int>(parameterValues.size()))
        return;
    // The value is stored even when the change is not passed on: after a restore from 0.2 to 0.7,
    // a later report of 0.7 counts as unchanged, one of 0.5 as an edit.
    const bool changed = std::exchange(parameterValues[static_cast<std::size_t>(index)], value) != value;
    if (changed && preparesUnderWay == 0 && ! PluginState::isRestoring())
        parameterEdited();
}

juce::AudioProcessor::BusesProperties HostedPluginProcessor::busesFor(const juce::AudioProcessor& plugin)
{
    // Channel totals become one bus a side: a stereo main input plus a stereo side-chain gives a
    // single bus of 4 channels.
    BusesProperties buses;
    if (const int ins = plugin.getTotalNumInputChannels(); ins > 0)
        buses = buses.withInput("Input", juce::AudioChannelSet::canonicalChannelSet(ins), true);
    if (const int outs = plugin.getTotalNumOutputChannels(); outs > 0)
        buses = buses.withOutput("Output", juce::AudioChannelSet::canonicalChannelSet(outs), true);
    return buses;
}

bool HostedPluginProcessor::sendMidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    const auto scope = fifo.write(1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;
    // The one slot lies in either block. The scope publishes it on destruction, after the bytes
    // and size are in place.
    auto& event = events[static_cast<std::size_t>(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    event.bytes[0] = status;
    event.bytes[1] = data1;
    event.bytes[2] = data2;
    // Program change and channel pressure carry one data byte.
    const auto kind = status & 0xf0;
    event.size = static_cast<std::uint8_t>(kind == 0xc0 || kind == 0xd0 ? 2 : (status >= 0xf0 ? 1 : 3));
    return true;
}

std::vector<std::array<std::uint8_t, 3>> HostedPluginProcessor::peekQueuedMidi() const
{
    std::vector<std::array<std::uint8_t, 3>> queued;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Without a matching finishedRead the read position stays put, so the events remain queued.
    // The second range is used when they wrap round the end of the array.
    fifo.prepareToRead(fifo.getNumReady(), start1, size1, start2, size2);
    for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        for (int i = start; i < start + size; ++i)
        {
            const auto& event = events[static_cast<std::size_t>(i)];
            queued.push_back({ event.bytes[0], event.size > 1 ? event.bytes[1] : std::uint8_t { 0 },
                               event.size > 2 ? event.bytes[2] : std::uint8_t { 0 } });
        }
    return queued;
}

void HostedPluginProcessor::discardQueuedMidi()
{
    fifo.reset();
    // Otherwise the next gatherMidi would still pass on what pluginMidi kept from before.
    midiUndelivered = false;
}

void HostedPluginProcessor::prepareToPlay(double sampleRate, int blockSize)
{
    const PrepareUnderWay underWay;
    instance->setRateAndBufferSizeDetails(sampleRate, blockSize);
    instance->prepareToPlay(sampleRate, blockSize);
    setLatencySamples(instance->getLatencySamples());
}

void HostedPluginProcessor::releaseResources()
{
    const PrepareUnderWay underWay;
    instance->releaseResources();
}

void HostedPluginProcessor::gatherMidi(const juce::MidiBuffer& graphMidi) noexcept
{
    if (std::exchange(midiUndelivered, false))
    {
        // Late already: at the very start of this block, before anything newer, in the order they came.
        undelivered.clear();
        for (const auto metadata : pluginMidi)
            undelivered.addEvent(metadata.data, metadata.numBytes, 0);
        pluginMidi.swapWith(undelivered);
    }
    else
        pluginMidi.clear();
    for (const auto metadata : graphMidi)
        if (pluginMidi.getNumEvents() < midiQueueCapacity)
            pluginMidi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);

    // Negative when the block is already over the limit: 300 events give 256 − 300 = −44, and the
    // queue waits. With 56 gathered and 500 queued, 200 are taken.
    const auto ready = std::min(fifo.getNumReady(), maxMidiEventsPerBlock - pluginMidi.getNumEvents());
    if (ready <= 0)
        return;
    const auto scope = fifo.read(ready);
    const auto take = [this](int start, int count) {
        for (int i = start; i < start + count; ++i)
        {
            const auto& event = events[static_cast<std::size_t>(i)];
            // addEvent keeps insertion order at equal positions, so these follow the events
            // already at 0 and precede graph events later in the block.
            pluginMidi.addEvent(event.bytes, event.size, 0);
        }
    };
    take(scope.startIndex1, scope.blockSize1);
    take(scope.startIndex2, scope.blockSize2);
}

void HostedPluginProcessor::startBlockEarly(int numSamples, juce::AudioPlayHead* playHead) noexcept
{
    if (remote == nullptr)
        return;
    gatherMidi({});
    remote->startBlock(nullptr, 0, numSamples, pluginMidi, playHead);
    startedEarly = true;
}

void HostedPluginProcessor::processRemote(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midiMessages) noexcept
{
    // Clearing the flag as it is read makes it count for one block. A block begun early already
    // has its MIDI, so midiMessages is not gathered for it.
    if (! std::exchange(startedEarly, false))
    {
        gatherMidi(midiMessages);
        remote->startBlock(audio.getArrayOfReadPointers(), getTotalNumInputChannels(), audio.getNumSamples(),
                           pluginMidi, getPlayHead());
    }
    midiMessages.clear();
    remote->finishBlock(audio);
    // pluginMidi is left as it was sent, since the next gatherMidi takes the undelivered events
    // from it.
    midiUndelivered = ! remote->blockDelivered() && ! pluginMidi.isEmpty();
}

void HostedPluginProcessor::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midiMessages)
{
    if (remote != nullptr)
        processRemote(audio, midiMessages);
    else
    {
        gatherMidi(midiMessages);
        midiMessages.clear();
        if (auto* playHead = getPlayHead(); playHead != instancePlayHead)
        {
            instance->setPlayHead(playHead);
            instancePlayHead = playHead;
        }
        instance->processBlock(audio, pluginMidi);
    }

    // The buffer may also carry extra inputs: with 4 channels in and 2 out, the first 2 are
    // cleaned.
    const int outputs = std::min(audio.getNumChannels(), getTotalNumOutputChannels());
    for (int c = 0; c < outputs; ++c)
        cleanSamples(audio.getWritePointer(c), audio.getNumSamples());
}

} // namespace tavo
