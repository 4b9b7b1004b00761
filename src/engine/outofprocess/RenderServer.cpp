/*
 * Answers render requests from the shared block, one at a time. waitForRequest() notices a new
 * sequence number, readRequest() copies the request into private buffers and validates it, and
 * reply() writes the samples and publishes that same number as answered. Input and output share
 * the block's channel memory, so the input must be copied out before reply() overwrites it. The
 * times of requests and replies feed back into the next wait, deciding when it spins and when it
 * sleeps.
 */
#include "engine/outofprocess/RenderServer.h"

#include "engine/outofprocess/Futex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace tavo {

namespace {

constexpr std::int64_t quickRequestNanos = 300'000; // requests closer than this: spin for the next one
constexpr std::int64_t shortSpinNanos = 10'000;
constexpr std::int64_t aheadSpinNanos = 2'000'000;

bool finite(double value) noexcept
{
    return std::isfinite(value);
}

} // namespace

void RenderServer::RequestClock::observe(std::int64_t now) noexcept
{
    const auto gap = now - last;
    const bool plausible = last != 0 && gap >= minInterval && gap <= maxInterval;
    if (! plausible || (interval != 0 && (gap <= interval / 2 || gap >= interval * 2)))
    {
        // Not one block after the last one (the first request, a pause, a new block size): start over.
        interval = plausible ? gap : 0;
        jitter = 0;
        lead = 0;
    }
    else if (interval == 0)
        interval = gap;
    else
    {
        const auto error = std::abs(gap - interval);
        interval += (gap - interval) / 8;
        // Follows a late or early request at once, forgets it slowly.
        jitter = error > jitter ? error : jitter + (error - jitter) / 16;
        // Capped at a quarter of the interval, so that spinning on both sides of the due time
        // covers at most half of a period.
        lead = std::clamp(3 * jitter + minLead, minLead, interval / 4);
    }
    // Updated after a restart too, so the next gap is measured from this request.
    last = now;
}

// Returns false on timeout and leaves lastRequest and the clock untouched, so the caller can
// simply wait again.
bool RenderServer::waitForRequest(std::int64_t timeoutNanos) noexcept
{
    auto& header = block.header();
    const auto start = Futex::nowNanos();
    const auto deadline = start + timeoutNanos;
    auto spinFrom = start;
    // Without a usable prediction, spinning starts at once and its length depends on how soon the
    // previous request followed the reply.
    auto spinUntil = start + (aheadOfRealTime ? aheadSpinNanos : lastGap < quickRequestNanos ? quickRequestNanos : shortSpinNanos);
    if (const auto expected = clock.expectedAt(); ! aheadOfRealTime && lastGap >= quickRequestNanos && expected > start)
    {
        // Asleep until just before the request is due, then awake across it.
        spinFrom = std::min(deadline, expected - clock.leadNanos());
        // For example, with a request due in 5 ms and a lead of 0.2 ms, the thread sleeps until
        // 4.8 ms, spins until 5.2 ms and then sleeps towards the deadline.
        spinUntil = std::min(deadline, expected + clock.leadNanos());
    }
    std::uint32_t spins = 0;
    for (;;)
    {
        if (header.requestSequence.load(std::memory_order_acquire) != lastRequest)
            break;
        const auto now = Futex::nowNanos();
        if (now >= deadline)
            return false;
        if (now >= spinFrom && now < spinUntil)
        {
            Futex::spinOnce(spins, 8); // hosts may outnumber the cores: let a busy neighbour have this one
            continue;
        }
        // Announce the sleep first, then look again: the client stores its sequence before reading
        // hostSleeping, so either this load sees the request or the client sees the flag and wakes
        // us. In the opposite order a request could slip between the two and wait for the timeout.
        header.hostSleeping.store(1, std::memory_order_seq_cst);
        if (header.requestSequence.load(std::memory_order_seq_cst) == lastRequest)
            Futex::wait(header.requestSequence, lastRequest, (now < spinFrom ? spinFrom : deadline) - now);
        header.hostSleeping.store(0, std::memory_order_relaxed);
    }
    const auto now = Futex::nowNanos();
    // reply() echoes this number, and the client accepts only the number it sent last.
    lastRequest = header.requestSequence.load(std::memory_order_acquire);
    // Measured from the last reply, not the last request, so it is idle time without the
    // rendering; zero means nothing has been answered yet.
    if (lastReplyAt != 0)
        lastGap = now - lastReplyAt;
    clock.observe(now);
    return true;
}

// A field that is unflagged or fails its check is left unset without discarding the rest of the
// position.
juce::Optional<juce::AudioPlayHead::PositionInfo> RenderServer::positionFrom(const RenderBlock::Transport& t) noexcept
{
    using T = RenderBlock::Transport;
    if ((t.flags & T::hasPosition) == 0)
        return {};
    juce::AudioPlayHead::PositionInfo info;
    if ((t.flags & T::hasBpm) != 0 && finite(t.bpm) && t.bpm > 0.0 && t.bpm <= 10000.0)
        info.setBpm(t.bpm);
    // A power of two shares no bit with its predecessor: 8 & 7 is 0 and passes, 6 & 5 is 4 and
    // does not.
    const bool powerOfTwo = t.timeSignatureDenominator > 0 && (t.timeSignatureDenominator & (t.timeSignatureDenominator - 1)) == 0;
    if ((t.flags & T::hasTimeSignature) != 0 && t.timeSignatureNumerator >= 1 && t.timeSignatureNumerator <= 256 &&
        powerOfTwo && t.timeSignatureDenominator <= 256)
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature { t.timeSignatureNumerator, t.timeSignatureDenominator });
    if ((t.flags & T::hasPpqPosition) != 0 && finite(t.ppqPosition))
        info.setPpqPosition(t.ppqPosition);
    if ((t.flags & T::hasPpqPositionOfLastBarStart) != 0 && finite(t.ppqPositionOfLastBarStart))
        info.setPpqPositionOfLastBarStart(t.ppqPositionOfLastBarStart);
    if ((t.flags & T::hasTimeInSamples) != 0)
        info.setTimeInSamples(t.timeInSamples);
    if ((t.flags & T::hasTimeInSeconds) != 0 && finite(t.timeInSeconds))
        info.setTimeInSeconds(t.timeInSeconds);
    if ((t.flags & T::hasBarCount) != 0)
        info.setBarCount(t.barCount);
    if ((t.flags & T::hasHostTimeNs) != 0)
        info.setHostTimeNs(t.hostTimeNs);
    if ((t.flags & T::hasLoopPoints) != 0 && finite(t.loopStart) && finite(t.loopEnd))
        info.setLoopPoints(juce::AudioPlayHead::LoopPoints { t.loopStart, t.loopEnd });
    info.setIsPlaying((t.flags & T::isPlaying) != 0);
    info.setIsRecording((t.flags & T::isRecording) != 0);
    info.setIsLooping((t.flags & T::isLooping) != 0);
    return info;
}

// On false, request is back at its defaults and midi is empty, while work and position keep their
// former contents.
bool RenderServer::readRequest(Request& request, juce::MidiBuffer& midi, juce::AudioBuffer<float>& work,
                               int preparedFrames, juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    const auto& header = block.header();
    // Each field is read once into a local: the checks and the use see the same value.
    const auto frames = header.numFrames;
    const auto inputs = header.numInputChannels;
    const auto outputs = header.numOutputChannels;
    const auto events = header.numMidiEvents;
    const auto policy = header.schedulingPolicy;
    const auto priority = header.schedulingPriority;
    RenderBlock::Transport transport;
    std::memcpy(&transport, &header.transport, sizeof transport);

    request = {};
    midi.clear();
    // The limit is what this side prepared for, which may be below maxFrames: with 512 prepared
    // frames, a request for 600 is refused.
    const auto limitFrames = static_cast<std::uint32_t>(std::min(preparedFrames, work.getNumSamples()));
    // Outputs may exceed the channels of work, since reply() fills channels it has no samples for
    // with zeros; inputs may not, as they are copied into work.
    if (frames == 0 || frames > RenderBlock::maxFrames || frames > limitFrames || inputs > RenderBlock::maxChannels ||
        outputs > RenderBlock::maxChannels || inputs > static_cast<std::uint32_t>(work.getNumChannels()) ||
        events > RenderBlock::midiCapacity)
        return false;

    request.numFrames = static_cast<int>(frames);
    request.numInputChannels = static_cast<int>(inputs);
    request.numOutputChannels = static_cast<int>(outputs);
    // Unusable scheduling values do not reject the block; the request just keeps its default
    // scheduling.
    const bool knownPolicy = policy == SCHED_OTHER || policy == SCHED_FIFO || policy == SCHED_RR;
    if (knownPolicy && priority >= sched_get_priority_min(policy) && priority <= sched_get_priority_max(policy))
    {
        request.schedulingPolicy = policy;
        request.schedulingPriority = priority;
    }

    // Channels past the inputs are cleared so that samples of an earlier block do not reach the
    // plug-in.
    for (int c = 0; c < work.getNumChannels(); ++c)
    {
        if (c < request.numInputChannels)
            std::memcpy(work.getWritePointer(c), block.channel(static_cast<std::uint32_t>(c)), sizeof(float) * frames);
        else
            work.clear(c, 0, request.numFrames);
    }

    const auto* shared = block.midi();
    for (std::uint32_t i = 0; i < events; ++i)
    {
        RenderBlock::MidiEvent event;
        std::memcpy(&event, shared + i, sizeof event);
        // Drops events that do not begin with a MIDI status byte, whose top bit is set: 0x90
        // passes, 0x40 does not.
        if (event.size < 1 || event.size > 3 || (event.bytes[0] & 0x80) == 0)
            continue;
        // Late events move to the last frame: in a block of 256 frames, 300 becomes 255. frames is
        // at least 1 here, so the subtraction cannot wrap.
        midi.addEvent(event.bytes, event.size, static_cast<int>(std::min(event.frame, frames - 1)));
    }
    position = positionFrom(transport);
    return true;
}

// Relies on the counts in request having passed readRequest(), as it does not check them against
// the block's capacity again.
void RenderServer::reply(RenderBlock::ReplyStatus status, const juce::AudioBuffer<float>* output,
                         const Request& request) noexcept
{
    auto& header = block.header();
    const auto frames = static_cast<std::size_t>(request.numFrames);
    for (int c = 0; c < request.numOutputChannels; ++c)
    {
        auto* destination = block.channel(static_cast<std::uint32_t>(c));
        if (status == RenderBlock::ReplyStatus::rendered && output != nullptr && c < output->getNumChannels())
            std::memcpy(destination, output->getReadPointer(c), sizeof(float) * frames);
        else
            std::memset(destination, 0, sizeof(float) * frames);
    }
    header.replyStatus = static_cast<std::uint32_t>(status);
    // Stored after the samples and status, so a client that sees the new number also sees them.
    // Reading clientSleeping only afterwards mirrors the client, which sets its flag before
    // rechecking this word.
    header.replySequence.store(lastRequest, std::memory_order_seq_cst);
    if (header.clientSleeping.load(std::memory_order_seq_cst) != 0)
        Futex::wake(header.replySequence);
    lastReplyAt = Futex::nowNanos();
}

} // namespace tavo
