#pragma once

#include "engine/midi/MidiRouting.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavo {

class EngineGraph;
class EngineNode;
class HostedPluginProcessor;

// The one MIDI routing of an engine, travelled by two roads:
//  - the MIDI input thread hands notes and controllers straight to the instruments' MIDI queues, through the
//    last snapshot of the strips the main thread published (routeFromInput), so a note never waits for the
//    message loop;
//  - the main thread routes the on-screen keyboard (routeMIDI), the drained input for visual and playback
//    strips, performance controls and panic (withRouting).
// One lock serialises the roads. It guards the held-note memory (so a note-off finds its note-on whichever road
// either took), the snapshot, and every write to an instrument's MIDI queue (each queue so has one producer at a
// time). Either side holds it only while routing one message and writing its bytes, never across anything else
// the main thread does: the input thread waits at most for one routing, not for the message loop.
//
// While an instrument's queue lacks room for what one message may send (the audio thread is behind), the input
// road waits for it, a millisecond at a time, so a burst is handed over no faster than the instruments take it;
// a queue that stays full for maxPause (its device stopped calling back) no longer holds anything back.
//
// No note is lost while instruments are put in place. What either road sends a strip that awaits its instrument
// (MidiRouting::Strip::awaitsInstrument) waits here, in order, and goes into the instrument's queue, before
// anything newer, with the snapshot in which the instrument first appears; a strip that stops awaiting without
// one (its load failed) or leaves drops it. While the input is held (a song's strips are being replaced), the input
// road keeps what it receives, in order, and routes it when the hold ends, to the strips then published.
//
// Thread: publish, published, setFastPath, setHoldingThroughChange, holdInput and releaseInput on the main thread;
// routeFromInput on the MIDI input thread (or a test standing in for it); withRouting and takeRefused on any
// thread; keepForAwaitedInstrument and dropAwaitedMidi only inside withRouting.
class SharedMidiRouting
{
public:
    // Messages kept to be sent later, oldest first: what was sent a strip that awaits its instrument, or what the
    // input road received while held. Made on the main thread with room for all it may keep (an instrument's
    // queue takes no more at once), so the input thread never allocates for it.
    class KeptMidi
    {
    public:
        static constexpr std::size_t capacity = 1024;

        KeptMidi() { messages.reserve(capacity); }
        bool keep(MidiBytes message);
        const std::vector<MidiBytes>& kept() const { return messages; }
        void clear() { messages.clear(); }

    private:
        std::vector<MidiBytes> messages;
    };

    // The strips as the input road routes them, published whole.
    struct Snapshot
    {
        std::vector<MidiRouting::Strip> strips;
        std::vector<HostedPluginProcessor*> instruments; // per strip: its MIDI instrument, or nullptr
        std::vector<std::shared_ptr<EngineNode>> nodes;  // keeps those alive while published
        // Per strip that awaits its instrument: what waits for it (set by publish, carried from one snapshot to
        // the next while the strip awaits), else nullptr.
        std::vector<std::shared_ptr<KeptMidi>> awaited;

        bool routesLike(const Snapshot& other) const
        {
            return strips == other.strips && instruments == other.instruments;
        }
    };

    // Room one message may need in an instrument's queue: a note-off releases every key its note-ons sounded.
    static constexpr int roomPerMessage = 129;
    static constexpr std::chrono::milliseconds maxPause { 250 };

    // The graph tells whether the audio thread renders; it outlives this.
    explicit SharedMidiRouting(const EngineGraph& graph);
    ~SharedMidiRouting();

    SharedMidiRouting(const SharedMidiRouting&) = delete;
    SharedMidiRouting& operator=(const SharedMidiRouting&) = delete;

    // Replaces the snapshot unless it routes like the current one; hands what waited for a strip's instrument to it
    // once it is there. The old snapshot is released on this thread.
    void publish(Snapshot snapshot);
    const Snapshot* published() const { return current.get(); }

    // With the fast path off, the input road does nothing and the main thread routes everything it drains
    // (the way before the input road existed; benchmarks compare the two).
    void setFastPath(bool on) { fastPath.store(on, std::memory_order_relaxed); }
    bool hasFastPath() const { return fastPath.load(std::memory_order_relaxed); }

    // While the graph is stopped only to be changed, the input road keeps queueing for the instruments, which
    // take it when the graph starts again a moment later.
    void setHoldingThroughChange(bool holding) { holdingThroughChange.store(holding, std::memory_order_release); }

    // Routes one message to the instruments of the published snapshot (or keeps it while the input is held).
    // Nothing while the engine is stopped.
    void routeFromInput(MidiBytes message) noexcept;

    // Holds the input road (nestable): what comes meanwhile is kept, in order (as much as an instrument's queue
    // takes), and routed when the last hold is released, to the strips published by then.
    void holdInput();
    void releaseInput();

    // Keeps a message for the strip with this id while it awaits its instrument; false when no strip of the
    // published snapshot awaits one under this id, or too much waits already. Only inside withRouting.
    bool keepForAwaitedInstrument(const Uuid& stripId, MidiBytes message);
    // Drops everything waiting for instruments (panic). Only inside withRouting.
    void dropAwaitedMidi();

    // Runs `body` with the routing (held notes) while no other road routes or writes to an instrument's queue.
    template <typename Body>
    decltype(auto) withRouting(Body&& body)
    {
        const std::lock_guard lock(mutex);
        return body(routing);
    }

    // The routing itself, for tests and diagnostics while the input road is idle.
    const MidiRouting& router() const { return routing; }

    // Messages the input road could not hand to an instrument (its queue full) since the last call.
    std::uint64_t takeRefused() noexcept { return refused.exchange(0, std::memory_order_relaxed); }

private:
    bool accepting() const noexcept;
    bool mayDeliver(const Snapshot& snapshot); // input thread, under the lock
    void deliver(MidiBytes message, const Snapshot& snapshot);
    // Main thread: the waiting of the current snapshot's awaiting strips carried over to the next.
    void carryAwaited(Snapshot& next) const;
    // Under the lock: what waited for strips whose instrument the next snapshot has goes into its queue.
    void handOverAwaited(const Snapshot& next);

    const EngineGraph& graph;
    std::mutex mutex;
    MidiRouting routing;
    std::unique_ptr<const Snapshot> current;
    std::vector<MidiRouting::Delivery> deliveries;                        // under the lock
    std::optional<std::chrono::steady_clock::time_point> pausedSince;     // input thread
    int inputHolds = 0;                                                   // under the lock
    KeptMidi heldInput;                                                   // under the lock
    std::atomic<bool> fastPath { true };
    std::atomic<bool> holdingThroughChange { false };
    std::atomic<std::uint64_t> refused { 0 };
};

} // namespace tavo
