#pragma once

#include "engine/outofprocess/RenderBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace tavo {

// Tavo's side of the exchange with one plug-in host through a render block: at most one request in flight.
// start() writes the block's input audio, MIDI and play-head position and wakes the host; finish() waits for
// the reply until a deadline measured from start() and copies the output, or writes silence when the reply is
// late. A late reply is not waited for again: while the host is still busy with an older request, the next
// blocks are silent at once (each counted as missed). A host that has not answered for `hangBlocks` blocks
// and `hangNanos` is reported as hung (hangDetected), once.
//
// Nothing here reads back from the shared block but the reply's sequence word and the output samples, whose
// counts are Tavo's own: a hostile host cannot steer what Tavo reads or writes.
// Thread: start, finish and the counters' updates on one rendering thread at a time (the audio thread, or the
// main thread for a priming block while rendering is paused); markLost and the counters from any thread.
// Never allocates, never locks, and every wait has a deadline.
class RenderClient
{
public:
    struct Timing
    {
        std::int64_t replyNanos = 4'000'000'000; // how long a block waits for its reply, from start()
        std::int64_t spinNanos = 100'000;        // spinning before sleeping on the futex
        std::uint32_t hangBlocks = 8;            // unanswered blocks before the host counts as hung...
        std::int64_t hangNanos = 250'000'000;    // ...and for at least this long
    };

    explicit RenderClient(RenderBlock& block) noexcept : block(block) {}

    // Set before rendering starts, or between blocks on the rendering thread.
    void setTiming(const Timing& timing) noexcept { this->timing = timing; }
    const Timing& currentTiming() const noexcept { return timing; }

    // Sends one block. Inputs: inputChannels channels of numFrames samples (may be 0). Returns false when the
    // block cannot be sent (host gone, or still busy with an older request): finish() then writes silence.
    bool start(const float* const* inputs, int inputChannels, int numFrames, int outputChannels,
               const juce::MidiBuffer& midi, juce::AudioPlayHead* playHead) noexcept;

    // Collects the block sent by start(): copies the host's output into outputs (numFrames samples each), or
    // writes silence when nothing was sent or the reply missed its deadline. True when the host's output was
    // copied.
    bool finish(float* const* outputs, int outputChannels, int numFrames) noexcept;

    // Whether start() sent a block that finish() has not collected yet.
    bool awaitingFinish() const noexcept { return started; }

    // The host is gone: a waiting finish() returns at once, and every later block is silent.
    void markLost() noexcept;
    bool isLost() const noexcept { return lost.load(std::memory_order_acquire); }

    std::uint64_t missedBlocks() const noexcept { return missed.load(std::memory_order_relaxed); }
    std::uint64_t renderedBlocks() const noexcept { return rendered.load(std::memory_order_relaxed); }
    bool hangDetected() const noexcept { return hang.load(std::memory_order_acquire); }

    // The play head's position as the block carries it (also used by tests).
    static void writeTransport(RenderBlock::Transport& transport, juce::AudioPlayHead* playHead) noexcept;

private:
    bool replyArrived() const noexcept;
    bool waitForReply(std::int64_t deadline) noexcept;
    void countMiss(std::int64_t now) noexcept;
    static void silence(float* const* outputs, int outputChannels, int numFrames) noexcept;

    RenderBlock& block;
    Timing timing;
    std::uint32_t sequence = 0;        // the last request sent
    bool started = false;              // a request was sent and not yet collected
    bool outstanding = false;          // a request was sent and its reply not yet seen
    std::int64_t startedAt = 0;
    int startedFrames = 0;
    std::int64_t firstUnansweredAt = 0; // when the current run of unanswered blocks began
    std::uint32_t unansweredBlocks = 0;
    std::atomic<bool> lost { false };
    std::atomic<bool> hang { false };
    std::atomic<std::uint64_t> missed { 0 };
    std::atomic<std::uint64_t> rendered { 0 };
};

} // namespace tavo
