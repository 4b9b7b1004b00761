#pragma once

#include "model/MidiControlAssignment.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tavo {

// The decisions of MIDI Learn and of assignment dispatch, apart from their effects on the engine and the state.
// Thread: any; pure (the held-trigger set is the caller's).

// Whether a message can be learned and dispatched: note-off, note-on, control change and pitch bend.
bool isLearnableMessage(std::uint8_t status);

// The binding a message makes: status type, MIDI channel, and data 1 (0 for pitch bend).
MidiControlBinding bindingForMessage(std::uint8_t status, std::uint8_t data1);

// Channel volume, channel gain and the four performance controls belong to the setlist; the others to the song.
bool isStoredGlobally(MidiControlKind kind);

// Kinds that act only on a trigger (a key going down, a controller rising through 64); the others follow every
// matched message.
bool actsOnTriggerOnly(MidiControlKind kind);

// The five kinds that address a strip by its position.
bool addressesStrip(MidiControlKind kind);

// One matched assignment to run.
struct MidiControlAction
{
    MidiControlKind kind = MidiControlKind::panic;
    std::optional<std::int64_t> channelIndex;
    float value = 0.0f; // 0 to 1
    bool trigger = false;

    friend bool operator==(const MidiControlAction&, const MidiControlAction&) = default;
};

// The assignments a message drives, in the order given, with its value and trigger. A controller triggers once
// per rise through 64: heldTriggers holds the controller bindings now at 64 or above and is updated here, but
// only when some assignment matches. Pitch bend never triggers; a note triggers on note-on with a velocity.
std::vector<MidiControlAction> matchMidiControls(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                                 const std::vector<MidiControlAssignment>& assignments,
                                                 std::unordered_set<MidiControlBinding>& heldTriggers);

// A 0...1 value as a 14-bit pitch-bend word and as a 7-bit controller value: nearest integer, halves away from
// zero, limited to the range.
std::uint16_t pitchBendWord(float value);
std::uint8_t controllerValue(float value);

} // namespace tavo
