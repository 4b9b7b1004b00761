#include "engine/outofprocess/RenderClient.h"

#include "engine/outofprocess/Futex.h"

#include <algorithm>
#include <cstring>
#include <sched.h>
#include <utility>

namespace tavo {

void RenderClient::writeTransport(RenderBlock::Transport& transport, juce::AudioPlayHead* playHead) noexcept
{
    using T = RenderBlock::Transport;
    transport = {};
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    std::uint32_t flags = T::hasPosition;
    if (const auto bpm = position->getBpm())
    {
        flags |= T::hasBpm;
        transport.bpm = *bpm;
    }
    if (const auto signature = position->getTimeSignature())
    {
        flags |= T::hasTimeSignature;
        transport.timeSignatureNumerator = signature->numerator;
        transport.timeSignatureDenominator = signature->denominator;
    }
    if (const auto ppq = position->getPpqPosition())
    {
        flags |= T::hasPpqPosition;
        transport.ppqPosition = *ppq;
    }
    if (const auto barStart = position->getPpqPositionOfLastBarStart())
    {
        flags |= T::hasPpqPositionOfLastBarStart;
        transport.ppqPositionOfLastBarStart = *barStart;
    }
    if (const auto samples = position->getTimeInSamples())
    {
        flags |= T::hasTimeInSamples;
        transport.timeInSamples = *samples;
    }
    if (const auto seconds = position->getTimeInSeconds())
    {
        flags |= T::hasTimeInSeconds;
        transport.timeInSeconds = *seconds;
    }
    if (const auto bars = position->getBarCount())
    {
        flags |= T::hasBarCount;
        transport.barCount = *bars;
    }
    if (const auto hostTime = position->getHostTimeNs())
    {
        flags |= T::hasHostTimeNs;
        transport.hostTimeNs = *hostTime;
    }
    if (const auto loop = position->getLoopPoints())
    {
        flags |= T::hasLoopPoints;
        transport.loopStart = loop->ppqStart;
        transport.loopEnd = loop->ppqEnd;
    }
    if (position->getIsPlaying())
        flags |= T::isPlaying;
    if (position->getIsRecording())
        flags |= T::isRecording;
    if (position->getIsLooping())
        flags |= T::isLooping;
    transport.flags = flags;
}

namespace {

// The scheduling of the calling (rendering) thread, looked up now and then: a device's thread keeps its
// priority, but a new device brings a new thread.
std::pair<int, int> renderingThreadScheduling() noexcept
{
    thread_local std::uint32_t calls = 0;
    thread_local std::pair<int, int> known { SCHED_OTHER, 0 };
    if ((calls++ & 4095u) == 0)
    {
        sched_param parameters {};
        const int policy = sched_getscheduler(0);
        if (policy >= 0 && sched_getparam(0, &parameters) == 0)
            known = { policy & ~SCHED_RESET_ON_FORK, parameters.sched_priority };
    }
    return known;
}

} // namespace

bool RenderClient::replyArrived() const noexcept
{
    return block.header().replySequence.load(std::memory_order_acquire) == sequence;
}

void RenderClient::start(const float* const* inputs, int inputChannels, int numFrames, int outputChannels,
                         const juce::MidiBuffer& midi, juce::AudioPlayHead* playHead, Pace blockPace) noexcept
{
    begun = true;
    sentThisBlock = false;
    pace = blockPace;
    pendingInputs = inputs;
    pendingInputChannels = inputs != nullptr ? inputChannels : 0;
    pendingFrames = numFrames;
    pendingOutputChannels = outputChannels;
    pendingMidi = &midi;
    pendingPlayHead = playHead;
    if (isLost() || numFrames <= 0 || numFrames > static_cast<int>(RenderBlock::maxFrames))
        return;

    // In step, a free host starts on the block now (early, while the graph works through its own nodes).
    if (pace == Pace::inStep && (! outstanding || replyArrived()))
    {
        if (outstanding)
            unansweredBlocks = 0; // a late reply, thrown away: the host is alive
        outstanding = false;
        send();
    }
}

void RenderClient::send() noexcept
{
    auto& header = block.header();
    const auto numFrames = pendingFrames;
    const auto inputs32 =
        static_cast<std::uint32_t>(std::clamp(pendingInputChannels, 0, static_cast<int>(RenderBlock::maxChannels)));
    for (std::uint32_t c = 0; c < inputs32; ++c)
        std::memcpy(block.channel(c), pendingInputs[c], sizeof(float) * static_cast<std::size_t>(numFrames));

    std::uint32_t events = 0;
    auto* midiEvents = block.midi();
    for (const auto metadata : *pendingMidi)
    {
        if (events == RenderBlock::midiCapacity)
            break;
        if (metadata.numBytes < 1 || metadata.numBytes > 3)
            continue; // system exclusive does not cross
        auto& event = midiEvents[events++];
        event.frame = static_cast<std::uint32_t>(std::clamp(metadata.samplePosition, 0, numFrames - 1));
        event.size = static_cast<std::uint8_t>(metadata.numBytes);
        std::memcpy(event.bytes, metadata.data, static_cast<std::size_t>(metadata.numBytes));
    }

    header.numFrames = static_cast<std::uint32_t>(numFrames);
    header.numInputChannels = inputs32;
    header.numOutputChannels =
        static_cast<std::uint32_t>(std::clamp(pendingOutputChannels, 0, static_cast<int>(RenderBlock::maxChannels)));
    header.numMidiEvents = events;
    midiSent.fetch_add(events, std::memory_order_relaxed);
    auto [policy, priority] = renderingThreadScheduling();
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        priority = std::max(sched_get_priority_min(policy), priority - timing.hostPriorityBelow);
    header.schedulingPolicy = policy;
    header.schedulingPriority = priority;
    writeTransport(header.transport, pendingPlayHead);

    // Publish, then wake the host only when it sleeps (a spinning host sees the word change by itself). Both
    // sides store their word before reading the other's, so one of them always sees the other's store.
    header.requestSequence.store(++sequence, std::memory_order_seq_cst);
    if (header.hostSleeping.load(std::memory_order_seq_cst) != 0)
        Futex::wake(header.requestSequence);

    outstanding = true;
    outstandingFrames = numFrames;
    sentThisBlock = true;
}

bool RenderClient::waitForReply(std::int64_t deadline) noexcept
{
    auto& header = block.header();
    const auto began = Futex::nowNanos();
    const auto spinUntil = std::min(deadline, began + timing.spinNanos);
    std::uint32_t spins = 0;
    bool arrived = false;
    for (;;)
    {
        if (replyArrived())
        {
            arrived = true;
            break;
        }
        if (isLost())
            break;
        const auto now = Futex::nowNanos();
        if (now >= deadline)
            break;
        if (now < spinUntil)
        {
            Futex::spinOnce(spins, 8); // a host on this core at this priority gets it at once
            continue;
        }
        header.clientSleeping.store(1, std::memory_order_seq_cst);
        const auto seen = header.replySequence.load(std::memory_order_seq_cst);
        if (seen != sequence && ! isLost())
            Futex::wait(header.replySequence, seen, deadline - now);
        header.clientSleeping.store(0, std::memory_order_relaxed);
    }
    waited += Futex::nowNanos() - began;
    if (arrived)
        unansweredBlocks = 0;
    return arrived;
}

bool RenderClient::finish(float* const* outputs, int outputChannels, int numFrames, std::int64_t deadline) noexcept
{
    waited = 0;
    if (! std::exchange(begun, false) || isLost() || numFrames <= 0 ||
        numFrames > static_cast<int>(RenderBlock::maxFrames) || numFrames != pendingFrames)
    {
        silence(outputs, outputChannels, numFrames);
        return false;
    }

    // In step, an older reply is never played anyway.
    const bool drop = dropInFlight.exchange(false, std::memory_order_acq_rel);
    if (pace == Pace::oneBlockAhead)
    {
        // The reply to the previous block's request is this block's output; nothing in flight only before the
        // first block, whose silence is the pace's one block of latency.
        bool played = false;
        if (outstanding)
        {
            if (! waitForReply(deadline))
            {
                if (drop)
                    dropInFlight.store(true, std::memory_order_release); // it is still on its way
                return missBlock(outputs, outputChannels, numFrames);
            }
            if (drop)
            {
                outstanding = false;
                silence(outputs, outputChannels, numFrames);
            }
            else
                played = copyReply(outputs, outputChannels, numFrames);
        }
        else
            silence(outputs, outputChannels, numFrames);
        send();
        return played;
    }

    if (! sentThisBlock)
    {
        // The host was still busy with an older block at the start: it may be free before the deadline.
        const auto now = Futex::nowNanos();
        const auto busyUntil = now + std::min(timing.busyWaitNanos, deadline - now);
        if (outstanding && ! waitForReply(busyUntil))
            return missBlock(outputs, outputChannels, numFrames);
        outstanding = false;
        send();
    }
    if (! waitForReply(deadline))
        return missBlock(outputs, outputChannels, numFrames);
    return copyReply(outputs, outputChannels, numFrames);
}

bool RenderClient::copyReply(float* const* outputs, int outputChannels, int numFrames) noexcept
{
    outstanding = false;
    // Only the channels and frames this side asked for: never more than the block holds.
    const auto copied = std::min(outputChannels, static_cast<int>(RenderBlock::maxChannels));
    const auto frames = static_cast<std::size_t>(std::min(numFrames, outstandingFrames));
    const auto rest = static_cast<std::size_t>(numFrames) - frames;
    for (int c = 0; c < outputChannels; ++c)
    {
        if (c < copied)
            std::memcpy(outputs[c], block.channel(static_cast<std::uint32_t>(c)), sizeof(float) * frames);
        std::memset(outputs[c] + (c < copied ? frames : 0), 0,
                    sizeof(float) * (c < copied ? rest : static_cast<std::size_t>(numFrames)));
    }
    rendered.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool RenderClient::missBlock(float* const* outputs, int outputChannels, int numFrames) noexcept
{
    silence(outputs, outputChannels, numFrames);
    if (isLost())
        return false; // the strip is taken out as a crash: no count
    missed.fetch_add(1, std::memory_order_relaxed);
    const auto now = Futex::nowNanos();
    if (unansweredBlocks++ == 0)
        firstUnansweredAt = now;
    if (unansweredBlocks >= timing.hangBlocks && now - firstUnansweredAt >= timing.hangNanos)
        hang.store(true, std::memory_order_release);
    return false;
}

void RenderClient::markLost() noexcept
{
    lost.store(true, std::memory_order_release);
    Futex::wake(block.header().replySequence); // a rendering thread waiting for this host stops waiting
}

void RenderClient::silence(float* const* outputs, int outputChannels, int numFrames) noexcept
{
    if (numFrames <= 0)
        return;
    for (int c = 0; c < outputChannels; ++c)
        std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(numFrames));
}

} // namespace tavo
