/*
 * Keeps one entry per source address, with a key set and a pedal bit for each channel. observe()
 * makes the entry at the first press and erases it when the last key or pedal goes up. The three
 * public release calls share releaseWhere(), which removes the matching entries and turns what
 * they held into note-offs and pedal-offs through `deliver`.
 */
#include "engine/midi/MidiSourceHolds.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr std::size_t reservedSources = 16;
constexpr std::uint8_t sustainController = 64;

} // namespace

MidiSourceHolds::MidiSourceHolds()
{
    sources.reserve(reservedSources);
}

bool MidiSourceHolds::Held::empty() const
{
    return sustain.none() && std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.none(); });
}

MidiSourceHolds::Held* MidiSourceHolds::find(MidiSourceAddress source)
{
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [source](const Held& held) { return held.source == source; });
    return found == sources.end() ? nullptr : &*found;
}

void MidiSourceHolds::observe(MidiSourceAddress source, MidiBytes message)
{
    const bool pedal = message.isController() && message.data1 == sustainController;
    if (! message.isNoteOn() && ! message.isNoteOff() && ! pedal)
        return;

    const bool down = message.isNoteOn() || (pedal && message.data2 >= 64);
    auto* held = find(source);
    if (held == nullptr)
    {
        // A release from a source without an entry has nothing to clear, so it does not create
        // one.
        if (! down)
            return;
        sources.push_back({ source });
        // This points into the vector, so it holds only until the next insertion or erasure.
        held = &sources.back();
    }

    // One bit per key, not a count: after two note-ons for key 60, a single note-off clears it.
    if (pedal)
        held->sustain.set(message.channel(), down);
    else
        held->keys[message.channel()].set(message.data1 & 0x7F, down);

    if (! down && held->empty())
        sources.erase(sources.begin() + (held - sources.data()));
}

void MidiSourceHolds::release(const Held& held, const Deliver& deliver)
{
    for (std::uint8_t channel = 0; channel < 16; ++channel)
    {
        const auto& keys = held.keys[channel];
        for (std::uint8_t key = 0; key < 128; ++key)
            if (keys.test(key))
                deliver({ static_cast<std::uint8_t>(0x80 | channel), key, 0 });
        if (held.sustain.test(channel))
            deliver({ static_cast<std::uint8_t>(0xB0 | channel), sustainController, 0 });
    }
}

// Each match is copied before it is erased, so by the first deliver call the sources are already
// forgotten and heldKeyCount() no longer includes their keys.
void MidiSourceHolds::releaseWhere(const std::function<bool(const Held&)>& matches, const Deliver& deliver)
{
    // Taken out first, so a deliver that observes again cannot disturb the walk.
    std::vector<Held> released;
    for (auto it = sources.begin(); it != sources.end();)
    {
        if (matches(*it))
        {
            released.push_back(*it);
            it = sources.erase(it);
        }
        else
            ++it;
    }
    for (const auto& held : released)
        release(held, deliver);
}

void MidiSourceHolds::releaseSource(MidiSourceAddress source, const Deliver& deliver)
{
    releaseWhere([source](const Held& held) { return held.source == source; }, deliver);
}

void MidiSourceHolds::releaseClient(std::uint8_t client, const Deliver& deliver)
{
    releaseWhere([client](const Held& held) { return held.source.client == client; }, deliver);
}

void MidiSourceHolds::releaseAll(const Deliver& deliver)
{
    releaseWhere([](const Held&) { return true; }, deliver);
}

std::size_t MidiSourceHolds::heldKeyCount() const
{
    std::size_t count = 0;
    for (const auto& held : sources)
        for (const auto& keys : held.keys)
            count += keys.count();
    return count;
}

} // namespace tavo
