#pragma once

#include "engine/outofprocess/RenderBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace tavo {

// The plug-in host's side of the exchange through a render block: waits for Tavo's request, copies it out
// with every count and index checked (nothing Tavo wrote is used before it has been copied and checked, so a
// request changed while it is read cannot slip past the checks), and answers with the output.
// While requests come quickly (one after another within a few hundred microseconds), or while Tavo renders
// ahead of real time (offline), the host spins on the request word for a while before it sleeps, so a wake-up
// costs no system call. In real time, with a block's worth of time between requests, it sleeps until shortly
// before the next request is due (requests come once per block, at nearly the same point of each period) and
// spins across the moment it is due: Tavo then neither makes a system call to wake it nor waits for a sleeping
// thread to be scheduled. A request that comes outside that window wakes it through the futex as before.
// Thread: the host's rendering thread.
class RenderServer
{
public:
    struct Request
    {
        int numFrames = 0;
        int numInputChannels = 0;
        int numOutputChannels = 0;
        int schedulingPolicy = 0; // SCHED_OTHER, SCHED_FIFO or SCHED_RR, with a priority valid for it
        int schedulingPriority = 0;
    };

    explicit RenderServer(RenderBlock& block) noexcept : block(block) {}

    // True when a new request has arrived within the timeout.
    bool waitForRequest(std::int64_t timeoutNanos) noexcept;

    // Tavo renders ahead of real time: requests follow each other as fast as they are answered.
    void setAheadOfRealTime(bool ahead) noexcept { aheadOfRealTime = ahead; }

    // Copies the waiting request into the host's own buffers: input audio into the first channels of work
    // (the rest cleared), MIDI into midi, the play-head position into position. False when the request fails
    // the checks: frames beyond preparedFrames or the block, channels beyond the block or the work buffer.
    bool readRequest(Request& request, juce::MidiBuffer& midi, juce::AudioBuffer<float>& work, int preparedFrames,
                     juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    // Writes the first numOutputChannels channels of output (silence when output is null or has fewer), the
    // status, then answers and wakes Tavo when it sleeps.
    void reply(RenderBlock::ReplyStatus status, const juce::AudioBuffer<float>* output, const Request& request) noexcept;

    // The checked play-head position a block carries; fields that fail the checks are left out.
    static juce::Optional<juce::AudioPlayHead::PositionInfo> positionFrom(const RenderBlock::Transport& transport) noexcept;

    // Learns when requests come, one per block of a device: when the next is due and how far either side of
    // that moment to spin (0 and 0 while requests come too irregularly to say).
    class RequestClock
    {
    public:
        void observe(std::int64_t now) noexcept;
        std::int64_t expectedAt() const noexcept { return lead > 0 ? last + interval : 0; }
        std::int64_t leadNanos() const noexcept { return lead; }

        static constexpr std::int64_t minInterval = 500'000; // periods outside these are not a device's blocks
        static constexpr std::int64_t maxInterval = 100'000'000;
        static constexpr std::int64_t minLead = 30'000;

    private:
        std::int64_t last = 0;
        std::int64_t interval = 0; // smoothed time from one request to the next, 0 while unknown
        std::int64_t jitter = 0;   // smoothed distance of requests from where they were expected
        std::int64_t lead = 0;
    };

private:
    RenderBlock& block;
    RequestClock clock;
    std::uint32_t lastRequest = 0;
    std::int64_t lastReplyAt = 0;
    std::int64_t lastGap = INT64_MAX; // from a reply to the next request
    bool aheadOfRealTime = false;
};

} // namespace tavo
