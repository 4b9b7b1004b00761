#pragma once

#include "model/AudioPluginSlot.h"
#include "model/ChannelConfig.h"
#include "model/MidiControlAssignment.h"
#include "model/RecordColour.h"
#include "model/Uuid.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavo {

// One song of a setlist. A plain value: copying copies its lists. The id names the song in the user interface
// and is never saved.
struct SongConfig
{
    // Every field but the id, in declaration order; the id is always fresh.
    SongConfig(std::string name, std::uint32_t tempoBpm, std::string songNotes, std::uint8_t keyboardStartNote,
               std::uint8_t keyboardKeyCount, std::vector<ChannelConfig> channels, RecordColour masterChannelColor,
               std::vector<AudioPluginSlot> masterEffectSlots,
               std::vector<MidiControlAssignment> midiControlAssignments)
        : name(std::move(name)), tempoBpm(tempoBpm), songNotes(std::move(songNotes)),
          keyboardStartNote(keyboardStartNote), keyboardKeyCount(keyboardKeyCount), channels(std::move(channels)),
          masterChannelColor(std::move(masterChannelColor)), masterEffectSlots(std::move(masterEffectSlots)),
          midiControlAssignments(std::move(midiControlAssignments))
    {
    }

    Uuid id;
    std::string name;
    std::uint32_t tempoBpm;
    std::string songNotes;
    std::uint8_t keyboardStartNote; // MIDI note of the lowest on-screen key
    std::uint8_t keyboardKeyCount;
    std::vector<ChannelConfig> channels; // strip order
    RecordColour masterChannelColor;
    std::vector<AudioPluginSlot> masterEffectSlots; // chain order
    std::vector<MidiControlAssignment> midiControlAssignments; // the song's own assignments

    // Field by field in declaration order, the id included.
    friend bool operator==(const SongConfig&, const SongConfig&) = default;
};

} // namespace tavo
