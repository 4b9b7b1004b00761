/*
 * Turns a raw MIDI message into the actions of the assignments bound to it. matchMidiControls
 * reduces the message to a binding, compares it with each assignment, then works out one value and
 * one trigger that all matches share. The kind predicates are plain lookups, and the two functions
 * at the end convert a 0 to 1 value back to MIDI integers. The only state is the caller's
 * heldTriggers, which must persist between calls for controllers to trigger once per rise.
 */
#include "app/MidiControlDispatch.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {
constexpr std::uint8_t noteOff = 0x80;
constexpr std::uint8_t noteOn = 0x90;
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t pitchBend = 0xE0;

// The high four bits hold the message type and the low four the channel: 0x91 gives 0x90.
std::uint8_t statusType(std::uint8_t status) { return static_cast<std::uint8_t>(status & 0xF0); }
} // namespace

bool isLearnableMessage(std::uint8_t status)
{
    const auto type = statusType(status);
    return type == noteOff || type == noteOn || type == controlChange || type == pitchBend;
}

MidiControlBinding bindingForMessage(std::uint8_t status, std::uint8_t data1)
{
    const auto type = statusType(status);
    // Data 1 of a pitch bend is part of its position, so keeping it would make a new binding at
    // nearly every step. Status 0xB2 with data 1 of 7 gives type 0xB0, channel 2, number 7.
    return { type, static_cast<std::uint8_t>(status & 0x0F), type == pitchBend ? std::uint8_t { 0 } : data1 };
}

bool isStoredGlobally(MidiControlKind kind)
{
    // A kind not listed here falls to the default and counts as the song's.
    switch (kind)
    {
    case MidiControlKind::channelVolume:
    case MidiControlKind::channelGain:
    case MidiControlKind::performancePitchBend:
    case MidiControlKind::performanceModulation:
    case MidiControlKind::performanceSustain:
    case MidiControlKind::performanceExpression:
        return true;
    default:
        return false;
    }
}

bool actsOnTriggerOnly(MidiControlKind kind)
{
    switch (kind)
    {
    case MidiControlKind::panic:
    case MidiControlKind::tapTempo:
    case MidiControlKind::channelMute:
    case MidiControlKind::channelSolo:
    case MidiControlKind::masterMute:
        return true;
    default:
        return false;
    }
}

bool addressesStrip(MidiControlKind kind)
{
    switch (kind)
    {
    case MidiControlKind::channelVolume:
    case MidiControlKind::channelGain:
    case MidiControlKind::channelReverb:
    case MidiControlKind::channelMute:
    case MidiControlKind::channelSolo:
        return true;
    default:
        return false;
    }
}

std::vector<MidiControlAction> matchMidiControls(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                                 const std::vector<MidiControlAssignment>& assignments,
                                                 std::unordered_set<MidiControlBinding>& heldTriggers)
{
    if (! isLearnableMessage(status))
        return {};
    const auto binding = bindingForMessage(status, data1);

    std::vector<const MidiControlAssignment*> matched;
    for (const auto& assignment : assignments)
        if (assignment.binding == binding)
            matched.push_back(&assignment);
    if (matched.empty())
        return {};

    float value = 0.0f;
    bool trigger = false;
    switch (binding.statusType)
    {
    case pitchBend:
        // Data 2 carries the upper seven bits: 64 and 0 make 8192, about 0.5, and 127 and 127 make
        // 16383, exactly 1.
        value = std::min(1.0f, static_cast<float>((data2 << 7) | data1) / 16383.0f);
        break;
    case controlChange:
        value = static_cast<float>(data2) / 127.0f;
        if (data2 < 64)
            heldTriggers.erase(binding);
        else
            trigger = heldTriggers.insert(binding).second;
        break;
    default: // notes
        value = static_cast<float>(data2) / 127.0f;
        // A note-on with velocity 0 is MIDI's other form of note-off, so it yields value 0 and no
        // trigger.
        trigger = binding.statusType == noteOn && data2 > 0;
        break;
    }

    std::vector<MidiControlAction> actions;
    actions.reserve(matched.size());
    for (const auto* assignment : matched)
        actions.push_back({ assignment->target.kind, assignment->target.channelIndex, value, trigger });
    return actions;
}

std::uint16_t pitchBendWord(float value)
{
    // Rounding comes before the limit, and the limit before the cast, so an out-of-range value
    // cannot wrap: 0.5 gives 8192, 1.2 gives 16383.
    return static_cast<std::uint16_t>(std::clamp(std::round(double(value) * 16383.0), 0.0, 16383.0));
}

std::uint8_t controllerValue(float value)
{
    return static_cast<std::uint8_t>(std::clamp(std::round(double(value) * 127.0), 0.0, 127.0));
}

} // namespace tavo
