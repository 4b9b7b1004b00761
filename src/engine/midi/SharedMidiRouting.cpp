#include "engine/midi/SharedMidiRouting.h"

#include "engine/graph/EngineGraph.h"
#include "engine/graph/EngineNode.h"
#include "engine/hosting/HostedPluginProcessor.h"

#include <thread>

namespace tavo {

SharedMidiRouting::SharedMidiRouting(const EngineGraph& engineGraph) : graph(engineGraph)
{
    deliveries.reserve(4 * roomPerMessage);
}

SharedMidiRouting::~SharedMidiRouting() = default;

void SharedMidiRouting::publish(Snapshot snapshot)
{
    if (current != nullptr && current->routesLike(snapshot))
        return;
    auto next = std::make_unique<const Snapshot>(std::move(snapshot));
    {
        const std::lock_guard lock(mutex);
        std::swap(current, next);
    }
    // `next` now holds the old snapshot: its nodes are let go here, on the main thread.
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
    return now - *pausedSince > maxPause;
}

void SharedMidiRouting::deliver(MidiBytes message, const Snapshot& snapshot)
{
    deliveries.clear();
    routing.route(message, snapshot.strips, deliveries, MidiRouting::Road::instruments);
    for (const auto& delivery : deliveries)
    {
        auto* instrument = snapshot.instruments[delivery.strip];
        const auto& bytes = delivery.message;
        if (instrument == nullptr || ! instrument->sendMidiEvent(bytes.status, bytes.data1, bytes.data2))
            refused.fetch_add(1, std::memory_order_relaxed);
    }
}

void SharedMidiRouting::routeFromInput(MidiBytes message) noexcept
{
    try
    {
        for (;;)
        {
            {
                const std::lock_guard lock(mutex);
                if (! accepting() || current == nullptr)
                    return;
                if (mayDeliver(*current))
                {
                    deliver(message, *current);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    catch (...)
    {
        refused.fetch_add(1, std::memory_order_relaxed); // out of memory for the held-note memory: dropped
    }
}

} // namespace tavo
