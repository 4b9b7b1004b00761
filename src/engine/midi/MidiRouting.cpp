/*
 * Turns one MIDI message and a list of strips into an ordered list of deliveries, without touching
 * an instrument itself. For each strip, route() tries the note-off memory first, then clip, file
 * player and instrument handling, and leaves the strip at the first that applies. Note-ons for
 * clips and instruments write into `held`, which later note-offs read and clear, so both must pass
 * through the same object. panic() empties that memory; performanceControl() and report() do not
 * use it. Deliveries are appended to `out`, which nothing here clears.
 */
#include "engine/midi/MidiRouting.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr std::uint8_t sustainController = 64;
constexpr std::uint8_t expressionController = 11;
constexpr std::uint8_t modulationController = 1;

// Channel 2, key 60 gives 2 * 128 + 60 = 316. The mask keeps a stray high bit in data1 from
// reaching into the next channel's row.
std::size_t heldIndex(MidiBytes message)
{
    return static_cast<std::size_t>(message.channel()) * 128 + (message.data1 & 0x7F);
}

} // namespace

MidiRouting::Report MidiRouting::report(MidiBytes message)
{
    Report result;
    if (message.isNoteOn() || message.isNoteOff())
    {
        result.noteActivityKey = message.data1;
        result.noteActivityIsOn = message.isNoteOn();
        result.controlMessage = true;
    }
    if (message.isController() || message.isPitchBend())
    {
        result.controlMessage = true;
        result.performanceMessage = true;
    }
    return result;
}

// Adds in int, so nothing wraps before the clamp: key 120 with transpose 12 gives 132, sent as
// 127. Keys near an end can thus share one sent key.
std::uint8_t MidiRouting::transposedKey(std::uint8_t key, std::int8_t transpose)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(key) + transpose, 0, 127));
}

// The controller rules shared by routeMIDI and sendPerformanceControl: sustain (possibly as the rotor switch),
// expression; anything else passes unchanged.
std::optional<MidiBytes> MidiRouting::controllerFor(MidiBytes message, const Strip& strip)
{
    if (message.isController() && message.data1 == sustainController)
    {
        // The rotor switch wins over sendSustain: a pedal value of 100 leaves as modulation 127,
        // one of 40 as modulation 0, on the same channel.
        if (strip.sustainControlsRotor)
            return MidiBytes { message.status, modulationController,
                               static_cast<std::uint8_t>(message.data2 >= 64 ? 127 : 0) };
        if (strip.sendSustain)
            return message;
        return std::nullopt;
    }
    if (message.isController() && message.data1 == expressionController && ! strip.sendExpression)
        return std::nullopt;
    return message;
}

// A strip's 2048 key sets are allocated at its first remembered note-on, so this can throw when
// memory runs out.
MidiRouting::HeldKeys& MidiRouting::heldKeysOf(const Uuid& id)
{
    auto& slot = held[id];
    if (! slot)
        slot = std::make_unique<HeldKeys>();
    return *slot;
}

void MidiRouting::forgetStripsNotIn(const std::vector<Strip>& strips)
{
    for (auto it = held.begin(); it != held.end();)
    {
        const bool present = std::any_of(strips.begin(), strips.end(),
                                         [&it](const Strip& strip) { return strip.id == it->first; });
        it = present ? std::next(it) : held.erase(it);
    }
}

void MidiRouting::route(MidiBytes message, const std::vector<Strip>& strips, std::vector<Delivery>& out, Road road)
{
    if (! held.empty())
        forgetStripsNotIn(strips);

    const auto kind = message.kind();
    const bool noteOn = message.isNoteOn();
    const bool noteOff = message.isNoteOff();
    const auto key = message.data1;

    for (std::size_t index = 0; index < strips.size(); ++index)
    {
        const auto& strip = strips[index];
        const bool instrument = strip.takesInstrumentMidi();
        if ((road == Road::instruments && ! instrument) || (road == Road::others && instrument))
            continue;

        if (noteOff)
        {
            // The keys this strip's note-on actually sounded, wherever its range and transpose stand now.
            const auto found = held.find(strip.id);
            // Key 60 struck at transpose 12 sounded 72; if the transpose is 0 by now, the note-off
            // still goes to 72. Had 60 been struck again after the change, both 60 and 72 would be
            // remembered and both released.
            if (found != held.end() && (*found->second)[heldIndex(message)].any())
            {
                auto& sent = (*found->second)[heldIndex(message)];
                if (strip.isVisual)
                    out.push_back({ index, Action::hideClip, message });
                else if (instrument)
                    for (int sentKey = 0; sentKey < 128; ++sentKey)
                        if (sent.test(static_cast<std::size_t>(sentKey)))
                            out.push_back({ index, Action::sendToInstrument,
                                            { message.status, static_cast<std::uint8_t>(sentKey), message.data2 } });
                // Forgotten once released, so a repeated note-off takes the path by present range
                // below. The continue keeps this one from going out twice.
                sent.reset();
                continue;
            }
        }

        if (strip.isVisual && strip.holdsKey(key))
        {
            if (noteOn)
            {
                out.push_back({ index, Action::showClip, message });
                heldKeysOf(strip.id)[heldIndex(message)].set(key & 0x7F);
            }
            else if (noteOff)
                out.push_back({ index, Action::hideClip, message });
            continue;
        }

        // A file trigger remembers no key, so the note-off that follows finds nothing in `held` to
        // release.
        if (noteOn && strip.isPlayback && strip.holdsKey(key) && strip.hasPlayerNode && strip.hasLoadedFile)
        {
            out.push_back({ index, Action::triggerPlayback, message });
            continue;
        }

        if (! instrument)
            continue;

        // These three carry a key in data1, so range and transpose apply; the channel-wide
        // messages further down skip both.
        if (kind == 0x80 || kind == 0x90 || kind == 0xA0)
        {
            if (! strip.holdsKey(key))
                continue;
            const auto sentKey = transposedKey(key, strip.transpose);
            out.push_back({ index, Action::sendToInstrument, { message.status, sentKey, message.data2 } });
            if (noteOn)
                heldKeysOf(strip.id)[heldIndex(message)].set(sentKey);
        }
        else if (kind == 0xB0)
        {
            if (message.data1 == 0 || message.data1 == 32)
                continue; // bank select
            if (const auto sent = controllerFor(message, strip))
                out.push_back({ index, Action::sendToInstrument, *sent });
        }
        else if (kind == 0xD0 || kind == 0xE0)
        {
            out.push_back({ index, Action::sendToInstrument, message });
        }
        // Program change, system messages and data bytes in the status position are dropped.
    }
}

// Applies no key range or transpose and leaves held notes alone: a message other than the sustain
// and expression controllers reaches each instrument strip as it came.
void MidiRouting::performanceControl(MidiBytes message, const std::vector<Strip>& strips,
                                     std::vector<Delivery>& out)
{
    for (std::size_t index = 0; index < strips.size(); ++index)
    {
        if (! strips[index].takesInstrumentMidi())
            continue;
        if (const auto sent = controllerFor(message, strips[index]))
            out.push_back({ index, Action::sendToInstrument, *sent });
    }
}

void MidiRouting::panic(const std::vector<Strip>& strips, std::vector<Delivery>& out)
{
    held.clear();
    for (std::size_t index = 0; index < strips.size(); ++index)
    {
        const auto& strip = strips[index];
        if (strip.hasPlayerNode)
            out.push_back({ index, Action::stopPlayer, {} });
        // Asks for an instrument in place, unlike route(): a strip still waiting for one has
        // nothing sounding to silence.
        if (! strip.hasMidiInstrument)
            continue;
        for (std::uint8_t channel = 0; channel < 16; ++channel)
        {
            const auto status = static_cast<std::uint8_t>(0xB0 + channel);
            // Sent without controllerFor, so a strip with sendSustain off still gets its pedal
            // released. With the note-offs below, an instrument receives 16 * 4 + 128 = 192
            // messages.
            for (const std::uint8_t controller : { 64, 1, 121, 123 })
                out.push_back({ index, Action::sendToInstrument, { status, controller, 0 } });
        }
        for (int note = 0; note < 128; ++note)
            out.push_back({ index, Action::sendToInstrument, { 0x80, static_cast<std::uint8_t>(note), 0 } });
    }
}

std::size_t MidiRouting::heldNoteCount() const
{
    std::size_t count = 0;
    // Counts sent keys, so one received key struck under two transposes can count as two; clip
    // strips count as well.
    for (const auto& [id, keys] : held)
        for (const auto& sent : *keys)
            count += sent.count();
    return count;
}

} // namespace tavo
