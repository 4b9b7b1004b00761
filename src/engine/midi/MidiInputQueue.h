#pragma once

#include "engine/midi/MidiBytes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavo {

// Hands MIDI messages and source-list changes from the MIDI input thread to the main thread without a lock and
// without growing: a ring of `capacity` messages.
//
// When the ring is full (the main thread is stalled) the queue overflows into one slot per message that matters
// for the state a player leaves behind: a note-off per MIDI channel and key, the latest value per channel and
// controller, and the latest pitch bend and channel pressure per channel. So a flood may drop notes, but never a
// note-off, a released pedal, a wheel back at centre or an all-notes-off. Until the main thread has taken every
// slot, later messages go to the slots too (or are dropped: note-ons, key pressure, program changes, system
// messages), so nothing overtakes what was kept. Dropped and overwritten messages are counted and reported by the
// next drain.
//
// The input thread also reports here an input overrun of the system's own buffer and a failed input, so the
// main thread prints the one line about them.
//
// Wake-up: push() and the other producer calls return true when the main thread must be woken to drain, at most
// once until the next drain begins, so the main thread's queue holds at most a couple of wake-ups at any time.
//
// Thread: push, requestReconnect, noteOverrun, noteInputFailure on the input thread (one producer); drain on
// the main thread (one consumer).
class MidiInputQueue
{
public:
    static constexpr std::size_t capacity = 1024;

    bool push(MidiBytes message) noexcept;
    bool requestReconnect() noexcept;
    bool noteOverrun() noexcept;
    bool noteInputFailure() noexcept;

    // Whether the next message may be delivered now (the instruments have room); checked before each one.
    using MayDeliver = std::function<bool()>;

    // Delivers, in order: the queued messages, then the messages kept in slots while the ring was full, in the
    // order their latest values arrived (a note-off as 0x8n key velocity); then runs one reconnect request if
    // any came, and prints one line each for dropped messages, overruns and a failed input since the last drain.
    // Stops early, keeping the rest in order for the next drain, when mayDeliver says no: returns false then,
    // true when everything was delivered.
    bool drain(const std::function<void(MidiBytes)>& deliver, const std::function<void()>& reconnect,
               const MayDeliver& mayDeliver = {});

    std::size_t queuedCount() const noexcept;
    std::uint64_t droppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }
    std::uint64_t overrunCount() const noexcept { return overruns.load(std::memory_order_relaxed); }

private:
    // Slots: note-offs (channel × key), controllers (channel × controller), pitch bend, channel pressure.
    static constexpr std::size_t noteOffSlots = 0;
    static constexpr std::size_t controllerSlots = noteOffSlots + 16 * 128;
    static constexpr std::size_t pitchBendSlots = controllerSlots + 16 * 128;
    static constexpr std::size_t pressureSlots = pitchBendSlots + 16;
    static constexpr std::size_t slotCount = pressureSlots + 16;
    static constexpr std::size_t noSlot = slotCount;

    // One held message: the slot and the value, ordered by when it arrived.
    struct Kept
    {
        std::uint64_t sequence = 0;
        std::uint16_t slot = 0;
        std::uint16_t value = 0;
    };

    static std::size_t slotOf(MidiBytes message) noexcept;
    static std::uint16_t valueOf(MidiBytes message) noexcept;
    static MidiBytes messageOf(std::size_t slot, std::uint16_t value) noexcept;

    bool wakeNeeded() noexcept { return ! wakePending.exchange(true, std::memory_order_acq_rel); }
    bool keep(MidiBytes message) noexcept;

    bool deliverRing(std::size_t end, const std::function<void(MidiBytes)>& deliver, const MayDeliver& mayDeliver);
    bool deliverKept(const std::function<void(MidiBytes)>& deliver, const MayDeliver& mayDeliver);
    void takeKept();
    void report();

    std::array<MidiBytes, capacity> ring {};
    std::atomic<std::size_t> head { 0 }; // next to read (consumer)
    std::atomic<std::size_t> tail { 0 }; // next to write (producer)

    // A slot holds (sequence + 1) << 16 | value, or 0 when empty.
    std::array<std::atomic<std::uint64_t>, slotCount> slots {};
    std::atomic<std::uint64_t> published { 0 }; // sequences below this are visible in the slots
    std::atomic<std::uint64_t> filled { 0 };    // slots the producer filled, in all
    std::atomic<std::uint64_t> emptied { 0 };   // slots the consumer emptied, in all
    std::uint64_t nextSequence = 0;             // producer
    std::uint64_t filledCount = 0;              // producer
    bool overflowing = false;                   // producer

    std::array<Kept, slotCount> taken {}; // consumer: emptied from the slots, not yet delivered
    std::size_t takenCount = 0;
    std::size_t takenNext = 0;
    std::uint64_t emptiedCount = 0;

    std::atomic<bool> reconnectPending { false };
    std::atomic<bool> wakePending { false };
    std::atomic<std::uint64_t> dropped { 0 };
    std::atomic<std::uint64_t> overruns { 0 };
    std::atomic<bool> inputFailed { false };
    std::uint64_t droppedReported = 0;  // consumer
    std::uint64_t overrunsReported = 0; // consumer
    bool failureReported = false;       // consumer
};

} // namespace tavo
