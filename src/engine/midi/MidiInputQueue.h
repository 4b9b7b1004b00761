#pragma once

#include "engine/midi/MidiBytes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavo {

// Hands MIDI messages and source-list changes from the MIDI input thread to the main thread without a lock and
// without growing: a ring of `capacity` messages, plus one "note-off pending" bit per MIDI channel and key for
// the note-offs that arrive while the ring is full, so a flood can drop notes and controllers but never a
// note-off. A note-on for a key whose note-off is still pending is dropped too, so the note-off can never
// overtake it. Every drop is counted and reported by the next drain.
//
// Wake-up: push() and requestReconnect() return true when the main thread must be woken to drain, at most once
// until the next drain begins, so the main thread's queue holds at most a couple of wake-ups at any time.
//
// Thread: push and requestReconnect on the input thread (one producer); drain on the main thread (one consumer).
class MidiInputQueue
{
public:
    static constexpr std::size_t capacity = 1024;

    bool push(MidiBytes message) noexcept;
    bool requestReconnect() noexcept;

    // Delivers, in order: the queued messages, then the held-back note-offs (as 0x8n key 0) once every message
    // queued before them is out, then one reconnect request if any came. At most twice the capacity of
    // messages per call. Prints one line when messages were dropped since the last drain.
    void drain(const std::function<void(MidiBytes)>& deliver, const std::function<void()>& reconnect);

    std::size_t queuedCount() const noexcept;
    std::uint64_t droppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    bool wakeNeeded() noexcept { return ! wakePending.exchange(true, std::memory_order_acq_rel); }
    bool noteOffPending(MidiBytes message) const noexcept;

    std::array<MidiBytes, capacity> ring {};
    std::atomic<std::size_t> head { 0 }; // next to read (consumer)
    std::atomic<std::size_t> tail { 0 }; // next to write (producer)
    std::array<std::atomic<std::uint64_t>, 16 * 2> pendingNoteOffs {}; // 128 bits per MIDI channel
    std::atomic<bool> reconnectPending { false };
    std::atomic<bool> wakePending { false };
    std::atomic<std::uint64_t> dropped { 0 };
    std::uint64_t droppedReported = 0; // consumer
};

} // namespace tavo
