#pragma once

#include "model/MidiControlAssignment.h"
#include "model/SongConfig.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tavo {

// A setlist in the form written to and read from a file. The open setlist otherwise lives in AppState.
// Deliberately has no equality.
struct SetlistFile
{
    SetlistFile(std::uint32_t version, std::vector<SongConfig> songs,
                std::vector<MidiControlAssignment> globalMidiControlAssignments)
        : version(version), songs(std::move(songs)),
          globalMidiControlAssignments(std::move(globalMidiControlAssignments))
    {
    }

    std::uint32_t version; // 3 when written; read but not used
    std::vector<SongConfig> songs;
    std::vector<MidiControlAssignment> globalMidiControlAssignments;
};

} // namespace tavo
