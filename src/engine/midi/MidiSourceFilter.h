#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavo {

// One port of the ALSA sequencer as the connection pass lists it.
struct MidiPortInfo
{
    int client = 0;
    int port = 0;
    unsigned capability = 0; // SND_SEQ_PORT_CAP_* bits
    unsigned type = 0;       // SND_SEQ_PORT_TYPE_* bits
    std::string name;

    friend bool operator==(const MidiPortInfo&, const MidiPortInfo&) = default;
};

// Which ports of the sequencer are MIDI sources the input port subscribes to, and the port name the header
// shows for them. Pure.
//
// A source is a port others may read from and subscribe to (READ and SUBS_READ, not NO_EXPORT) that carries
// each event exactly once. Left out:
// - the system client (timer, announce) and Tavo's own client;
// - "Midi Through" (the kernel's client 14): it forwards to every subscriber whatever any program routes into
//   it, so a note sent to it and to us would arrive twice; it is always there, so its name would also hide
//   "Disconnected";
// - the UMP endpoint port of a MIDI 2.0 device or program: it repeats every event of the group ports. It has the
//   endpoint capability, and a device's endpoint also lacks the MIDI 1.0 (generic) type bit beside its UMP type.
//   The group ports carry both type bits and are sources: they are where a MIDI 2.0 keyboard's notes arrive,
//   converted to MIDI 1.0 events.
class MidiSourceFilter
{
public:
    static constexpr int systemClient = 0;
    static constexpr int midiThroughClient = 14;
    // Defined by alsa-lib 1.2.10 and the kernel's sequencer from 6.5 on; Debian 12's headers predate them.
    static constexpr unsigned umpEndpointCapability = 1u << 9;
    static constexpr unsigned umpType = 1u << 7;

    static bool isSource(const MidiPortInfo& port, int ownClient);

    // The sources among the ports, in the system's order.
    static std::vector<MidiPortInfo> sources(const std::vector<MidiPortInfo>& ports, int ownClient);

    // The header's port name after a pass over these sources: the last one that has a name, else
    // "Disconnected".
    static std::string portName(const std::vector<MidiPortInfo>& sources);
};

} // namespace tavo
