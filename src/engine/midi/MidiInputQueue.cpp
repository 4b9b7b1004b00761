/*
 * Carries messages from one producer thread to one consumer without locks. Normally they pass
 * through a ring; when it is full, the producer switches to slots that keep just the newest value
 * per released note, controller, pitch bend or channel pressure. It returns to the ring once the
 * consumer has emptied every slot, which keeps both stores in arrival order. `drain` relies on
 * this: messages left from an earlier drain first, then the ring, then the slots. Losses are only
 * counted by the producer and printed by the consumer.
 */
#include "engine/midi/MidiInputQueue.h"

#include <algorithm>
#include <iostream>

namespace tavo {

std::size_t MidiInputQueue::slotOf(MidiBytes message) noexcept
{
    const auto channel = static_cast<std::size_t>(message.channel());
    switch (message.kind())
    {
    case 0x80:
    case 0x90:
        // A note-on gets no slot, so overflow may lose the start of a note but keeps its release.
        // Both spellings of a note-off share one slot.
        return message.isNoteOff() ? noteOffSlots + channel * 128 + (message.data1 & 0x7F) : noSlot;
    case 0xB0:
        // Controller 7 on channel nibble 2 lands at offset 2 * 128 + 7 = 263.
        return controllerSlots + channel * 128 + (message.data1 & 0x7F);
    case 0xE0:
        return pitchBendSlots + channel;
    case 0xD0:
        return pressureSlots + channel;
    default:
        return noSlot;
    }
}

std::uint16_t MidiInputQueue::valueOf(MidiBytes message) noexcept
{
    switch (message.kind())
    {
    case 0xE0:
        // A centred bend, LSB 0 and MSB 64, packs to 8192; `messageOf` splits it again.
        return static_cast<std::uint16_t>((message.data1 & 0x7F) | ((message.data2 & 0x7F) << 7));
    case 0xD0:
        return message.data1;
    default:
        return message.data2;
    }
}

MidiBytes MidiInputQueue::messageOf(std::size_t slot, std::uint16_t value) noexcept
{
    const auto low = static_cast<std::uint8_t>(value & 0x7F);
    // The ranges are tested from the highest start downwards, so each test only needs a lower
    // bound.
    if (slot >= pressureSlots)
        return { static_cast<std::uint8_t>(0xD0 | (slot - pressureSlots)), low, 0 };
    if (slot >= pitchBendSlots)
        return { static_cast<std::uint8_t>(0xE0 | (slot - pitchBendSlots)), low,
                 static_cast<std::uint8_t>(value >> 7) };
    const auto kind = slot >= controllerSlots ? 0xB0 : 0x80;
    const auto index = slot - (slot >= controllerSlots ? controllerSlots : noteOffSlots);
    // Undoes `slotOf`: offset 263 gives channel 263 / 128 = 2 and number 263 % 128 = 7. A note-on
    // with velocity 0 comes back as 0x80 with velocity 0.
    return { static_cast<std::uint8_t>(kind | (index / 128)), static_cast<std::uint8_t>(index % 128), low };
}

bool MidiInputQueue::push(MidiBytes message) noexcept
{
    // Back to the ring only once the main thread has taken every kept message: nothing may overtake them.
    if (overflowing && emptied.load(std::memory_order_acquire) == filledCount)
        overflowing = false;

    if (! overflowing)
    {
        const auto write = tail.load(std::memory_order_relaxed);
        // Both counters only grow, so their difference is the number of waiting messages. The
        // acquire pairs with the consumer's release of `head`, which shows that the cell has been
        // read and may be overwritten.
        if (write - head.load(std::memory_order_acquire) < capacity)
        {
            ring[write % capacity] = message;
            // Stored after the cell is written, so a consumer that sees the new count also sees
            // the message.
            tail.store(write + 1, std::memory_order_release);
            return wakeNeeded();
        }
        overflowing = true;
    }
    return keep(message);
}

bool MidiInputQueue::keep(MidiBytes message) noexcept
{
    const auto slot = slotOf(message);
    if (slot == noSlot)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        // Nothing was stored, so there is nothing to wake the main thread for.
        return false;
    }
    const auto sequence = nextSequence++;
    // The word holds sequence + 1 above the 16 value bits, so 0 can mean an empty slot even for
    // sequence 0 with value 0. Sequence 0 with value 64 is stored as 65536 + 64 = 65600.
    const auto previous = slots[slot].exchange(((sequence + 1) << 16) | valueOf(message), std::memory_order_acq_rel);
    // Only a slot that was empty counts as filled; a replacement does not, or `emptied` could
    // never catch up with `filledCount`.
    if (previous == 0)
        filled.store(++filledCount, std::memory_order_release);
    else
        dropped.fetch_add(1, std::memory_order_relaxed); // the older value it replaced
    // Published after the slot is written: `takeKept` takes sequences below this number only.
    published.store(sequence + 1, std::memory_order_release);
    return wakeNeeded();
}

bool MidiInputQueue::requestReconnect() noexcept
{
    // A flag, not a count: several requests before one drain lead to a single reconnection pass.
    reconnectPending.store(true, std::memory_order_release);
    return wakeNeeded();
}

bool MidiInputQueue::noteOverrun() noexcept
{
    overruns.fetch_add(1, std::memory_order_relaxed);
    return wakeNeeded();
}

bool MidiInputQueue::noteInputFailure() noexcept
{
    inputFailed.store(true, std::memory_order_release);
    return wakeNeeded();
}

bool MidiInputQueue::deliverRing(std::size_t end, const std::function<void(MidiBytes)>& deliver,
                                 const MayDeliver& mayDeliver)
{
    auto read = head.load(std::memory_order_relaxed);
    while (read != end)
    {
        // Asked before the message is taken, so a refusal leaves it in the ring for the next
        // drain.
        if (mayDeliver && ! mayDeliver())
            return false;
        const auto message = ring[read % capacity];
        // The message is copied before `head` moves, because the producer may then reuse the cell.
        // Moving it before the delivery also means that the callback finds the message already
        // taken.
        head.store(++read, std::memory_order_release);
        deliver(message);
    }
    return true;
}

void MidiInputQueue::takeKept()
{
    // Only what was published whole; anything later stays for the next drain, after all of this.
    const auto visible = published.load(std::memory_order_acquire);
    takenCount = 0;
    takenNext = 0;
    for (std::size_t slot = 0; slot < slotCount; ++slot)
    {
        auto held = slots[slot].load(std::memory_order_acquire);
        // With `visible` at 5, sequences 0 to 4 are taken and 5 stays.
        if (held == 0 || (held >> 16) - 1 >= visible)
            continue;
        // If the exchange fails, the newer value stays in its slot and is not counted as emptied,
        // so a later drain still finds it and the producer stays off the ring.
        if (! slots[slot].compare_exchange_strong(held, 0, std::memory_order_acq_rel))
            continue; // replaced by a newer value meanwhile
        taken[takenCount++] = { (held >> 16) - 1, static_cast<std::uint16_t>(slot),
                                static_cast<std::uint16_t>(held & 0xFFFF) };
    }
    // The scan went by slot number; sorting by sequence restores the order of arrival.
    std::sort(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(takenCount),
              [](const Kept& a, const Kept& b) { return a.sequence < b.sequence; });
    emptiedCount += takenCount;
    // This lets the producer use the ring again although the taken messages may still be
    // undelivered; `drain` therefore delivers leftovers before it touches the ring.
    emptied.store(emptiedCount, std::memory_order_release);
}

bool MidiInputQueue::deliverKept(const std::function<void(MidiBytes)>& deliver, const MayDeliver& mayDeliver)
{
    while (takenNext < takenCount)
    {
        if (mayDeliver && ! mayDeliver())
            return false;
        const auto kept = taken[takenNext++];
        deliver(messageOf(kept.slot, kept.value));
    }
    takenCount = 0;
    takenNext = 0;
    return true;
}

bool MidiInputQueue::drain(const std::function<void(MidiBytes)>& deliver, const std::function<void()>& reconnect,
                           const MayDeliver& mayDeliver)
{
    // Anything pushed from here on asks for another wake-up; and everything pushed before is visible.
    wakePending.exchange(false, std::memory_order_acq_rel);

    // Kept messages an earlier drain took but could not deliver come before anything in the ring now.
    bool finished = deliverKept(deliver, mayDeliver) && deliverRing(tail.load(std::memory_order_acquire), deliver,
                                                                    mayDeliver);
    // A difference means that slots were filled which no drain has taken yet.
    if (finished && filled.load(std::memory_order_acquire) != emptiedCount)
    {
        // The producer overflowed. Everything it wrote to the ring came before what it kept, and it writes no
        // more there until every slot is taken: finish the ring, then the kept messages in arrival order.
        finished = deliverRing(tail.load(std::memory_order_acquire), deliver, mayDeliver);
        if (finished)
        {
            takeKept();
            finished = deliverKept(deliver, mayDeliver);
        }
    }

    // Runs even when delivery was stopped early. The flag is cleared first, so a request arriving
    // during the pass is kept for the next drain.
    if (reconnectPending.exchange(false, std::memory_order_acq_rel) && reconnect)
        reconnect();
    report();
    return finished;
}

void MidiInputQueue::report()
{
    const auto droppedNow = dropped.load(std::memory_order_relaxed);
    // The counter is never reset; the difference gives the losses since the last report.
    if (droppedNow != droppedReported)
    {
        std::cout << "MIDI input queue full: dropped " << (droppedNow - droppedReported) << " messages"
                  << std::endl;
        droppedReported = droppedNow;
    }
    const auto overrunsNow = overruns.load(std::memory_order_relaxed);
    if (overrunsNow != overrunsReported)
    {
        std::cout << "MIDI input overrun: the system dropped incoming events, held notes released (" << overrunsNow
                  << " overruns in all)" << std::endl;
        overrunsReported = overrunsNow;
    }
    if (! failureReported && inputFailed.load(std::memory_order_acquire))
    {
        std::cout << "MIDI input stopped: the sequencer's descriptor failed" << std::endl;
        failureReported = true;
    }
}

std::size_t MidiInputQueue::queuedCount() const noexcept
{
    // Counts the ring only; messages kept in slots or already taken are not included.
    return tail.load(std::memory_order_acquire) - head.load(std::memory_order_acquire);
}

} // namespace tavo
