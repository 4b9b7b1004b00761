/*
 * Narrows a list of sequencer ports to those worth subscribing to, each port judged on its own by
 * its client number, capability bits and type bits, and picks a display name from the result.
 */
#include "engine/midi/MidiSourceFilter.h"

#include <alsa/asoundlib.h>

namespace tavo {

bool MidiSourceFilter::isSource(const MidiPortInfo& port, int ownClient)
{
    if (port.client == systemClient || port.client == ownClient || port.client == midiThroughClient)
        return false;

    const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    // Both bits must be set, hence the comparison with the whole mask; a non-zero test would let
    // through a port with just one of them.
    if ((port.capability & readable) != readable || (port.capability & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
        return false;

    if ((port.capability & umpEndpointCapability) != 0)
        return false;
    const bool midi1 = (port.type & SND_SEQ_PORT_TYPE_MIDI_GENERIC) != 0;
    return (port.type & umpType) == 0 || midi1;
}

std::vector<MidiPortInfo> MidiSourceFilter::sources(const std::vector<MidiPortInfo>& ports, int ownClient)
{
    std::vector<MidiPortInfo> result;
    for (const auto& port : ports)
        if (isSource(port, ownClient))
            result.push_back(port);
    return result;
}

std::string MidiSourceFilter::portName(const std::vector<MidiPortInfo>& sources)
{
    std::string name = "Disconnected";
    for (const auto& source : sources)
        if (! source.name.empty())
            name = source.name;
    return name;
}

} // namespace tavo
