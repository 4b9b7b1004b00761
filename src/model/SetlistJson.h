#pragma once

#include "model/MidiControlAssignment.h"
#include "model/Result.h"
#include "model/SongConfig.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavo {

// What a setlist file gives back when read: its songs and the setlist-wide MIDI assignments.
struct SetlistContents
{
    std::vector<SongConfig> songs;
    std::vector<MidiControlAssignment> globalMidiControlAssignments;
};

// The JSON form of a setlist (".tavo" files). Pure conversions between records and UTF-8 bytes; any thread.
//
// writeSetlist: a setlist object with "version" 3, pretty-printed: two-space indentation, one member or element
// per line, `"key" : value`, empty lists as [] on one line, a final line break. Keys come in a fixed order;
// optional texts without a value are left out. The solidus is escaped as \/, control characters as JSON
// requires, everything else is written as UTF-8. Floats are written as the shortest text that reads back to the
// same value. Fails as a whole, naming the field, when a number is NaN or infinite or a text is not valid UTF-8.
Result<std::string> writeSetlist(const std::vector<SongConfig>& songs,
                                 const std::vector<MidiControlAssignment>& globalMidiControlAssignments);

// readSetlist: reads a setlist object, or else a bare array of song objects (then with no setlist-wide
// assignments). Missing or null keys take their defaults; unknown keys are ignored; a wrong type, an integer out
// of range or not whole, an unknown enum text, a missing required MIDI key or malformed JSON fails the read as a
// whole. Every record read gets a fresh id; colours end up with exactly three components. Never throws.
Result<SetlistContents> readSetlist(std::string_view bytes);

} // namespace tavo
