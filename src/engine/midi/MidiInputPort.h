#pragma once

#include "engine/midi/MidiBytes.h"
#include "engine/midi/MidiInputQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct snd_seq_event;
struct _snd_seq;

namespace tavo {

// Tavo's MIDI input over the ALSA sequencer: one sequencer client with one input port, subscribed to every
// readable source of the system (but the system's own ports and ours), and to the system's announce port, which
// tells when clients and ports come and go.
//
// An input thread of its own polls the sequencer (with a short timeout, so stopping is prompt), turns each
// event into status, data 1 and data 2, and hands it to the main thread through a MidiInputQueue; an announce
// asks the main thread for a new connection pass. The thread copies bytes and nothing else: it reads and writes
// no engine state. The wake function it is given is called on that thread, at most once per drain.
//
// Thread: main for everything but the input thread's own work.
class MidiInputPort
{
public:
    explicit MidiInputPort(std::function<void()> wakeMain);
    ~MidiInputPort();

    MidiInputPort(const MidiInputPort&) = delete;
    MidiInputPort& operator=(const MidiInputPort&) = delete;

    // Opens the sequencer as a client of that name. 0, or a negative error code (no sequencer: -ENOENT).
    int openClient(const std::string& clientName);
    // Creates the input port on the open client, subscribed to the announce port. 0 or a negative error code.
    int createInputPort(const std::string& portName);
    // Starts the input thread (after openClient succeeded).
    void start();
    void stop();

    // Subscribes the input port to every readable source; results are not examined (a source already
    // subscribed stays so). Returns each source's name in the system's order (none when it has no name). With no
    // port, subscribes nothing but still lists the sources.
    std::vector<std::optional<std::string>> connectAllSources();

    // The client id and (client << 8 | port) address; 0 when not created.
    std::uint32_t clientReference() const { return clientId > 0 ? static_cast<std::uint32_t>(clientId) : 0; }
    std::uint32_t portReference() const;

    MidiInputQueue& queue() { return input; }

    // One sequencer event as the three bytes routing takes, or none for events that are not a short channel or
    // system-common message (SysEx, real-time, sequencer bookkeeping). Pure.
    static std::optional<MidiBytes> bytesFromEvent(const snd_seq_event& event);
    // Whether the event is an announce that the system's clients or ports changed.
    static bool isSourceListChange(const snd_seq_event& event);

private:
    void run();
    void handle(const snd_seq_event& event);

    std::function<void()> wake;
    MidiInputQueue input;
    _snd_seq* seq = nullptr;
    int clientId = -1;
    int portId = -1;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

} // namespace tavo
