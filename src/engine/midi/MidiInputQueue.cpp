#include "engine/midi/MidiInputQueue.h"

#include <iostream>

namespace tavo {

namespace {

std::size_t wordOf(MidiBytes message)
{
    return static_cast<std::size_t>(message.channel()) * 2 + ((message.data1 & 0x7F) >> 6);
}

std::uint64_t bitOf(MidiBytes message)
{
    return std::uint64_t { 1 } << (message.data1 & 0x3F);
}

} // namespace

bool MidiInputQueue::noteOffPending(MidiBytes message) const noexcept
{
    return (pendingNoteOffs[wordOf(message)].load(std::memory_order_acquire) & bitOf(message)) != 0;
}

bool MidiInputQueue::push(MidiBytes message) noexcept
{
    const bool keyed = message.kind() == 0x80 || message.kind() == 0x90 || message.kind() == 0xA0;
    if (keyed && ! message.isNoteOff() && noteOffPending(message))
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    const auto write = tail.load(std::memory_order_relaxed);
    if (write - head.load(std::memory_order_acquire) < capacity)
    {
        ring[write % capacity] = message;
        tail.store(write + 1, std::memory_order_release);
        return wakeNeeded();
    }

    if (message.isNoteOff())
    {
        pendingNoteOffs[wordOf(message)].fetch_or(bitOf(message), std::memory_order_acq_rel);
        return wakeNeeded();
    }
    dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool MidiInputQueue::requestReconnect() noexcept
{
    reconnectPending.store(true, std::memory_order_release);
    return wakeNeeded();
}

void MidiInputQueue::drain(const std::function<void(MidiBytes)>& deliver, const std::function<void()>& reconnect)
{
    // Anything pushed from here on asks for another wake-up.
    wakePending.store(false, std::memory_order_seq_cst);

    auto read = head.load(std::memory_order_relaxed);
    const auto deliverUpTo = [&](std::size_t end) {
        while (read != end)
        {
            const auto message = ring[read % capacity];
            head.store(++read, std::memory_order_release);
            deliver(message);
        }
    };
    deliverUpTo(tail.load(std::memory_order_acquire));

    // A held-back note-off was set only after everything before it had filled the ring, and it is published
    // after that ring position: so take the bits first, then the ring up to where it stands now, then the
    // note-offs. Every message older than a held note-off (its note-on above all) comes out before it.
    std::array<std::uint64_t, 16 * 2> held {};
    for (std::size_t word = 0; word < pendingNoteOffs.size(); ++word)
        held[word] = pendingNoteOffs[word].exchange(0, std::memory_order_acq_rel);
    deliverUpTo(tail.load(std::memory_order_acquire));
    for (std::size_t word = 0; word < held.size(); ++word)
    {
        for (auto bits = held[word]; bits != 0; bits &= bits - 1)
        {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(bits));
            const auto channel = static_cast<std::uint8_t>(word / 2);
            const auto key = static_cast<std::uint8_t>((word % 2) * 64 + bit);
            deliver({ static_cast<std::uint8_t>(0x80 | channel), key, 0 });
        }
    }

    if (reconnectPending.exchange(false, std::memory_order_acq_rel) && reconnect)
        reconnect();

    const auto droppedNow = dropped.load(std::memory_order_relaxed);
    if (droppedNow != droppedReported)
    {
        std::cout << "MIDI input queue full: dropped " << (droppedNow - droppedReported) << " messages"
                  << std::endl;
        droppedReported = droppedNow;
    }
}

std::size_t MidiInputQueue::queuedCount() const noexcept
{
    return tail.load(std::memory_order_acquire) - head.load(std::memory_order_acquire);
}

} // namespace tavo
