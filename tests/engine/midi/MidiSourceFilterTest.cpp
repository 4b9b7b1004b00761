/*
 * Checks which ALSA sequencer ports count as MIDI sources and which name is shown for them. A
 * table pairs hand-made port descriptions with the expected verdict; the first test asks isSource
 * about each row alone, the second passes the same rows as lists through sources and then
 * portName. The ports are plain values, so no sequencer is opened. The second test picks rows by
 * index and counts the accepted ones, so both tests depend on the table.
 */
#include "engine/midi/MidiSourceFilter.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

namespace tavo {
namespace {

// Matters to the last two rows: port 1 of this client differs from the accepted unnamed output of
// client 132 in address and name only, yet must be refused.
constexpr int ownClient = 129;
constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned duplex = readable | writable | SND_SEQ_PORT_CAP_DUPLEX;
constexpr unsigned hardware = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT;
constexpr unsigned program = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
constexpr unsigned ump = MidiSourceFilter::umpType;
constexpr unsigned umpEndpoint = MidiSourceFilter::umpEndpointCapability;

// The ports a Linux machine with a sequencer lists, as the kernel, alsa-lib and PipeWire create them.
struct Case
{
    const char* what;
    MidiPortInfo port;
    bool source;
};

// Rows 0, 1, 2, 3, 11, 13 and 14 are picked by index below, so add new rows at the end or renumber
// those uses. A new row marked true also changes the expected count of five, and if it has a name,
// the expected last name.
const std::vector<Case> ports = {
    { "system timer", { 0, 0, readable | writable, 0, "Timer" }, false },
    { "system announce", { 0, 1, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, 0, "Announce" }, false },
    { "Midi Through", { 14, 0, duplex, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE,
                        "Midi Through Port-0" }, false },
    { "USB keyboard", { 24, 0, duplex, hardware, "Keystation 49 MIDI 1" }, true },
    { "keyboard's second port", { 24, 1, duplex, hardware, "Keystation 49 MIDI 2" }, true },
    { "MIDI 2.0 device: UMP endpoint", { 28, 0, duplex | umpEndpoint, ump | SND_SEQ_PORT_TYPE_HARDWARE |
                                          SND_SEQ_PORT_TYPE_PORT, "MIDI 2.0" }, false },
    { "MIDI 2.0 device: a UMP endpoint without the capability bit (MIDI 1.0 type bit missing)",
      { 28, 0, duplex, ump | SND_SEQ_PORT_TYPE_HARDWARE, "MIDI 2.0" }, false },
    { "MIDI 2.0 device: group port", { 28, 1, duplex, hardware | ump, "Group 1 (Keys)" }, true },
    { "MIDI 2.0 program: endpoint", { 130, 0, duplex | umpEndpoint, program | ump, "MIDI 2.0" }, false },
    { "MIDI 2.0 program: group port", { 130, 1, duplex, program | ump, "Group 1" }, true },
    { "output-only synth port", { 20, 0, writable, hardware, "Synth input" }, false },
    { "PipeWire input port (readable, not subscribable)", { 142, 0, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE,
                                                            program, "input" }, false },
    { "a program's private port", { 131, 0, readable | SND_SEQ_PORT_CAP_NO_EXPORT, program, "private" }, false },
    { "a program's output, unnamed", { 132, 0, readable, program, "" }, true },
    { "our own input port", { ownClient, 0, writable, program, "TAVOMIDIInputPort" }, false },
    { "a readable port of our own client", { ownClient, 1, readable, program, "out" }, false },
};

TEST(MidiSourceFilter, SubscribesToRealSourcesOnlyEachEventOnce)
{
    for (const auto& c : ports)
        EXPECT_EQ(MidiSourceFilter::isSource(c.port, ownClient), c.source) << c.what;
}

TEST(MidiSourceFilter, PortNameIsTheLastNamedRealSourceElseDisconnected)
{
    // A machine without a keyboard: only the system, Midi Through, PipeWire and us.
    const std::vector<MidiPortInfo> bare = { ports[0].port, ports[1].port, ports[2].port, ports[11].port,
                                             ports[14].port };
    EXPECT_TRUE(MidiSourceFilter::sources(bare, ownClient).empty());
    EXPECT_EQ(MidiSourceFilter::portName(MidiSourceFilter::sources(bare, ownClient)), "Disconnected");

    std::vector<MidiPortInfo> all;
    for (const auto& c : ports)
        all.push_back(c.port);
    const auto sources = MidiSourceFilter::sources(all, ownClient);
    // Rows 3, 4, 7, 9 and 13: two keyboard ports, two group ports and the unnamed output. The
    // assertion ends the test on an empty list, where front() would be undefined.
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources.front().name, "Keystation 49 MIDI 1") << "in the system's order";
    // Row 13 comes last but its name is empty, so the name is taken from row 9.
    EXPECT_EQ(MidiSourceFilter::portName(sources), "Group 1") << "the last source without a name changes nothing";

    EXPECT_EQ(MidiSourceFilter::portName({ ports[3].port, ports[13].port }), "Keystation 49 MIDI 1");
}

} // namespace
} // namespace tavo
