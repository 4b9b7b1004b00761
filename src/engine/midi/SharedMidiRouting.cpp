/*
 * Carries MIDI from the input thread to the instruments under one mutex, against a snapshot whose
 * strips, instruments and waiting buffers share one index. routeFromInput() checks whether input
 * is accepted, then sets the message aside during an input hold or waits for queue room; deliver()
 * routes it and gives each result to an instrument or to the strip's waiting buffer. publish()
 * replaces the snapshot, first emptying those buffers into instruments that have arrived. Messages
 * that find no place are counted in `refused`.
 */
#include "engine/midi/SharedMidiRouting.h"

#include "engine/graph/EngineGraph.h"
#include "engine/graph/EngineNode.h"
#include "engine/hosting/HostedPluginProcessor.h"

#include <algorithm>
#include <thread>

namespace tavo {

static_assert(SharedMidiRouting::KeptMidi::capacity <= HostedPluginProcessor::midiQueueCapacity,
              "what waited for an instrument goes into its queue at once");

bool SharedMidiRouting::KeptMidi::keep(MidiBytes message)
{
    if (messages.size() == capacity)
        return false;
    messages.push_back(message);
    return true;
}

SharedMidiRouting::SharedMidiRouting(const EngineGraph& engineGraph) : graph(engineGraph)
{
    deliveries.reserve(4 * roomPerMessage);
}

SharedMidiRouting::~SharedMidiRouting() = default;

void SharedMidiRouting::publish(Snapshot snapshot)
{
    // A snapshot that routes alike is discarded, so the lock and the waiting buffers stay
    // untouched.
    if (current != nullptr && current->routesLike(snapshot))
        return;
    carryAwaited(snapshot);
    auto next = std::make_unique<const Snapshot>(std::move(snapshot));
    {
        const std::lock_guard lock(mutex);
        // Done before the swap and under the same lock, so the input thread cannot send a new
        // message to an arrived instrument ahead of those that waited for it.
        handOverAwaited(*next);
        std::swap(current, next);
    }
    // `next` now holds the old snapshot: its nodes are let go here, on the main thread.
}

// Buffers are shared by pointer, not copied, so a message the input thread keeps between this call
// and the swap is still there afterwards.
void SharedMidiRouting::carryAwaited(Snapshot& next) const
{
    next.awaited.assign(next.strips.size(), nullptr);
    for (std::size_t index = 0; index < next.strips.size(); ++index)
    {
        if (! next.strips[index].awaitsInstrument)
            continue;
        if (current != nullptr) // only this thread replaces it: read without the lock
            for (std::size_t old = 0; old < current->strips.size(); ++old)
                if (current->strips[old].id == next.strips[index].id && current->awaited[old] != nullptr)
                    next.awaited[index] = current->awaited[old];
        if (next.awaited[index] == nullptr)
            next.awaited[index] = std::make_shared<KeptMidi>();
    }
}

void SharedMidiRouting::handOverAwaited(const Snapshot& next)
{
    if (current == nullptr)
        return;
    for (std::size_t old = 0; old < current->strips.size(); ++old)
    {
        const auto& waiting = current->awaited[old];
        if (waiting == nullptr || waiting->kept().empty())
            continue;
        for (std::size_t index = 0; index < next.strips.size(); ++index)
        {
            // The same pointer on both sides means the strip is still waiting, so its messages
            // stay where they are.
            if (next.strips[index].id != current->strips[old].id || next.awaited[index] == waiting)
                continue;
            // Its instrument is there: first what waited for it, in order. Otherwise (the load failed, the strip
            // took another kind of source) it is dropped with the strip's wait.
            if (auto* instrument = next.instruments[index])
                for (const auto& message : waiting->kept())
                    if (! instrument->sendMidiEvent(message.status, message.data1, message.data2))
                        refused.fetch_add(1, std::memory_order_relaxed);
        }
        if (std::none_of(next.awaited.begin(), next.awaited.end(), [&](const auto& w) { return w == waiting; }))
            waiting->clear();
    }
}

// Returns false both when the strip has no waiting buffer and when that buffer is full. Takes no
// lock, while deliver() writes the same buffers under the mutex, so the caller must hold it.
bool SharedMidiRouting::keepForAwaitedInstrument(const Uuid& stripId, MidiBytes message)
{
    if (current == nullptr)
        return false;
    for (std::size_t index = 0; index < current->strips.size(); ++index)
        if (current->strips[index].id == stripId && current->awaited[index] != nullptr)
            return current->awaited[index]->keep(message);
    return false;
}

void SharedMidiRouting::dropAwaitedMidi()
{
    if (current == nullptr)
        return;
    for (const auto& waiting : current->awaited)
        if (waiting != nullptr)
            waiting->clear();
}

void SharedMidiRouting::holdInput()
{
    const std::lock_guard lock(mutex);
    ++inputHolds;
}

void SharedMidiRouting::releaseInput()
{
    const std::lock_guard lock(mutex);
    // Holds nest: after two holdInput() calls the first release only lowers the count to 1 and the
    // second replays. A release without a hold does nothing.
    if (inputHolds == 0 || --inputHolds > 0)
        return;
    // Replayed in arrival order without asking mayDeliver(), and with the lock held, so new input
    // cannot slip in between.
    if (current != nullptr)
        for (const auto& message : heldInput.kept())
            deliver(message, *current);
    heldInput.clear();
}

bool SharedMidiRouting::accepting() const noexcept
{
    return fastPath.load(std::memory_order_relaxed)
           && (graph.isRunning() || holdingThroughChange.load(std::memory_order_acquire));
}

bool SharedMidiRouting::mayDeliver(const Snapshot& snapshot)
{
    bool roomEverywhere = true;
    for (const auto* instrument : snapshot.instruments)
        if (instrument != nullptr && instrument->midiQueueRoom() < roomPerMessage)
            roomEverywhere = false;
    const auto now = std::chrono::steady_clock::now();
    if (roomEverywhere)
    {
        pausedSince.reset();
        return true;
    }
    if (! pausedSince)
        pausedSince = now;
    // Once the pause outlasts maxPause, messages go through even to a full queue, where they may
    // be refused. pausedSince stays set, so later ones do not wait either until there is room
    // everywhere again.
    return now - *pausedSince > maxPause;
}

void SharedMidiRouting::deliver(MidiBytes message, const Snapshot& snapshot)
{
    deliveries.clear();
    routing.route(message, snapshot.strips, deliveries, MidiRouting::Road::instruments);
    for (const auto& delivery : deliveries)
    {
        auto* instrument = snapshot.instruments[delivery.strip];
        const auto& waiting = snapshot.awaited[delivery.strip];
        const auto& bytes = delivery.message;
        const bool taken = instrument != nullptr ? instrument->sendMidiEvent(bytes.status, bytes.data1, bytes.data2)
                                                 : waiting != nullptr && waiting->keep(bytes);
        if (! taken)
            refused.fetch_add(1, std::memory_order_relaxed);
    }
}

void SharedMidiRouting::routeFromInput(MidiBytes message) noexcept
{
    try
    {
        // Each turn locks afresh and reads `current` again, so the wait ends when input is no
        // longer accepted, and a snapshot published meanwhile is the one used.
        for (;;)
        {
            {
                const std::lock_guard lock(mutex);
                if (! accepting() || current == nullptr)
                    return;
                if (inputHolds > 0)
                {
                    if (! heldInput.keep(message))
                        refused.fetch_add(1, std::memory_order_relaxed);
                    return;
                }
                if (mayDeliver(*current))
                {
                    deliver(message, *current);
                    return;
                }
            }
            // Sleeps outside the lock's scope, so publish() and the input holds can take the mutex
            // during the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    catch (...)
    {
        refused.fetch_add(1, std::memory_order_relaxed); // out of memory for the held-note memory: dropped
    }
}

} // namespace tavo
