#pragma once

#include "engine/outofprocess/RenderBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace tavo {

// Tavo's side of the exchange with one plug-in host through a render block: at most one request in flight.
// Each block is begun by start() and ended by finish(), which writes the block's output: the host's, or
// silence when the host's answer is not there by the block's deadline (a lost block, counted once).
//
// Two paces:
//  - in step: the block's own request is answered within the block. start() sends it at once when the host is
//    free; when the host is still busy with an older request, finish() waits for that one first (within the
//    deadline, at most busyWaitNanos) and then sends this block's. A reply that comes after its block's
//    deadline is thrown away.
//  - one block ahead: the block plays the reply to the previous block's request, and sends its own in finish()
//    as soon as that reply is in, so the host has a whole period for each block (one block of latency). A reply
//    that misses its block's deadline is played by the next block instead: one block of silence, and nothing
//    the plug-in rendered is thrown away.
// A block whose request cannot be sent (the host is still busy when the deadline comes) has its MIDI undelivered
// (requestSent() is false): the caller sends it with the next block. A host that has not answered anything for
// `hangBlocks` blocks and `hangNanos` is reported as hung (hangDetected), once.
//
// Nothing here reads back from the shared block but the reply's sequence word and the output samples, whose
// counts are Tavo's own: a hostile host cannot steer what Tavo reads or writes.
// Thread: start, finish and the counters' updates on one rendering thread at a time (the audio thread, or the
// main thread for a priming block while rendering is paused); markLost and the counters from any thread.
// Never allocates, never locks, and every wait has a deadline.
class RenderClient
{
public:
    enum class Pace
    {
        inStep,
        oneBlockAhead,
    };

    struct Timing
    {
        std::int64_t spinNanos = 100'000;     // spinning before sleeping on the futex
        // In step, how long a block waits (within its deadline) for a host still busy with an older block.
        std::int64_t busyWaitNanos = INT64_MAX;
        std::uint32_t hangBlocks = 8;         // blocks without any answer before the host counts as hung...
        std::int64_t hangNanos = 250'000'000; // ...and for at least this long
        // How far under Tavo's rendering thread the host's rendering thread runs, when Tavo's has a real-time
        // priority (0: at the same priority, Tavo's choice: a host on the same core gets it whenever Tavo's thread
        // yields while it waits; a notch under measured no better).
        int hostPriorityBelow = 0;
    };

    explicit RenderClient(RenderBlock& block) noexcept : block(block) {}

    // Set before rendering starts, or between blocks on the rendering thread.
    void setTiming(const Timing& timing) noexcept { this->timing = timing; }
    const Timing& currentTiming() const noexcept { return timing; }

    // Begins a block. Inputs: inputChannels channels of numFrames samples (may be 0). The inputs, the MIDI and the
    // play head must stay as they are until finish(), which may send them.
    void start(const float* const* inputs, int inputChannels, int numFrames, int outputChannels,
               const juce::MidiBuffer& midi, juce::AudioPlayHead* playHead, Pace pace) noexcept;

    // Ends the block begun by start(): copies the host's output into outputs (numFrames samples each), or writes
    // silence, waiting for the host no later than deadline (Futex::nowNanos() time). True when the host's output
    // was copied.
    bool finish(float* const* outputs, int outputChannels, int numFrames, std::int64_t deadline) noexcept;

    // Whether start() began a block that finish() has not ended yet.
    bool awaitingFinish() const noexcept { return begun; }
    // Whether the last block ended sent its request (and so its MIDI) to the host.
    bool requestSent() const noexcept { return sentThisBlock; }
    // How long the last finish() waited for the host.
    std::int64_t lastWaitNanos() const noexcept { return waited; }

    // The reply on its way for a block begun before now is never played (the instance starts afresh: prepared
    // again, as when a strip takes it from the pool): the next block that would play it is silent instead.
    // Thread: any.
    void dropReplyInFlight() noexcept { dropInFlight.store(true, std::memory_order_release); }

    // The host is gone: a waiting finish() returns at once, and every later block is silent.
    void markLost() noexcept;
    bool isLost() const noexcept { return lost.load(std::memory_order_acquire); }

    // Blocks lost (silent because the host's answer was late), one per block.
    std::uint64_t missedBlocks() const noexcept { return missed.load(std::memory_order_relaxed); }
    std::uint64_t renderedBlocks() const noexcept { return rendered.load(std::memory_order_relaxed); }
    // MIDI events sent to the host with a block's request.
    std::uint64_t sentMidiEvents() const noexcept { return midiSent.load(std::memory_order_relaxed); }
    bool hangDetected() const noexcept { return hang.load(std::memory_order_acquire); }

    // The play head's position as the block carries it (also used by tests).
    static void writeTransport(RenderBlock::Transport& transport, juce::AudioPlayHead* playHead) noexcept;

private:
    bool replyArrived() const noexcept;
    bool waitForReply(std::int64_t deadline) noexcept;
    void send() noexcept;
    bool copyReply(float* const* outputs, int outputChannels, int numFrames) noexcept;
    bool missBlock(float* const* outputs, int outputChannels, int numFrames) noexcept;
    static void silence(float* const* outputs, int outputChannels, int numFrames) noexcept;

    RenderBlock& block;
    Timing timing;
    std::uint32_t sequence = 0; // the last request sent
    bool outstanding = false;   // a request was sent and its reply not yet taken
    int outstandingFrames = 0;  // the frames that request asked for

    // The block between start() and finish().
    bool begun = false;
    bool sentThisBlock = false;
    Pace pace = Pace::inStep;
    const float* const* pendingInputs = nullptr;
    int pendingInputChannels = 0;
    int pendingFrames = 0;
    int pendingOutputChannels = 0;
    const juce::MidiBuffer* pendingMidi = nullptr;
    juce::AudioPlayHead* pendingPlayHead = nullptr;
    std::int64_t waited = 0;

    std::int64_t firstUnansweredAt = 0; // when the current run of blocks without any answer began
    std::uint32_t unansweredBlocks = 0;
    std::atomic<bool> dropInFlight { false };
    std::atomic<bool> lost { false };
    std::atomic<bool> hang { false };
    std::atomic<std::uint64_t> missed { 0 };
    std::atomic<std::uint64_t> rendered { 0 };
    std::atomic<std::uint64_t> midiSent { 0 };
};

} // namespace tavo
