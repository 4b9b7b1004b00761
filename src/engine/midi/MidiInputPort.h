#pragma once

#include "engine/midi/MidiBytes.h"
#include "engine/midi/MidiInputQueue.h"
#include "engine/midi/MidiSourceFilter.h"
#include "engine/midi/MidiSourceHolds.h"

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
// MIDI source of the system (MidiSourceFilter), and to the system's announce port, which tells when clients
// and ports come and go.
//
// An input thread of its own polls the sequencer (with a short timeout, so stopping is prompt), turns each
// event into status, data 1 and data 2 (MidiEventDecoder), hands it first to the hand-over function it was
// given (the engine's road to the instruments), then to the main thread through a MidiInputQueue; an announce
// asks the main thread for a new connection pass. The thread reads and writes no other engine state. The wake
// function it is given is called on that thread, at most once per drain.
//
// The thread also keeps what each source holds down (MidiSourceHolds). When a source's port or client exits,
// a patchbay disconnects the source from our port (the system tells the port PORT_UNSUBSCRIBED), or the
// system's input buffer overruns and drops events, it sends the note-offs and sustain-offs the source will
// never send, down the same road.
//
// Without an input port (its creation failed) no announce can arrive: the thread then lists the system's ports
// every second and asks for a connection pass when the list changes, so the header's name still follows.
//
// Thread: main for everything but the input thread's own work and the functions marked "input thread".
class MidiInputPort
{
public:
    // The client's input buffer in the kernel, in events (the kernel's largest).
    static constexpr int inputPoolEvents = 2000;

    // `handOver` is called on the input thread with every message, before the main thread may see it.
    explicit MidiInputPort(std::function<void()> wakeMain, std::function<void(MidiBytes)> handOver = {});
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

    // Subscribes the input port to every source (MidiSourceFilter); results are not examined (a source already
    // subscribed stays so). Returns the sources in the system's order. With no port, subscribes nothing but
    // still lists the sources.
    std::vector<MidiPortInfo> connectAllSources();
    // Every port of every client, in the system's order; none without a client. Any thread.
    std::vector<MidiPortInfo> listPorts() const;

    // The client id and (client << 8 | port) address; 0 when not created.
    std::uint32_t clientReference() const { return clientId > 0 ? static_cast<std::uint32_t>(clientId) : 0; }
    std::uint32_t portReference() const;

    MidiInputQueue& queue() { return input; }

    // Input thread (or a test standing in for it while the thread is stopped): one event read from the
    // sequencer, and an input overrun (the kernel emptied the client's input buffer).
    void handle(const snd_seq_event& event);
    void handleOverrun();
    const MidiSourceHolds& sourceHolds() const { return holds; }
    // The address of our input port (client 0 while there is none). A test standing in for the sequencer
    // gives the address the port would have.
    MidiSourceAddress inputPortAddress() const { return ownPort; }
    void standInForInputPort(MidiSourceAddress address) { ownPort = address; }
    // The source whose subscription to our port was removed (a patchbay's disconnect), when the event says so.
    static std::optional<MidiSourceAddress> unsubscribedSource(const snd_seq_event& event, MidiSourceAddress ourPort);

    // What the input thread does after poll() reported these events on the sequencer's descriptors.
    enum class PollOutcome
    {
        idle,
        read,
        failed, // the descriptor is broken: reading again would only spin
    };
    static PollOutcome pollOutcome(unsigned short revents);

private:
    void run();
    // Reads every event the sequencer holds.
    void readEvents();
    void releaseExitedSource(const snd_seq_event& event, bool& wakeNeeded);
    void watchPortList(std::vector<MidiPortInfo>& known);
    void wakeMain(bool needed) const;
    // Hands one message over, then queues it for the main thread.
    void forward(MidiBytes message, bool& wakeNeeded);

    std::function<void()> wake;
    std::function<void(MidiBytes)> handOver;
    MidiInputQueue input;
    MidiSourceHolds holds; // input thread
    _snd_seq* seq = nullptr;
    int clientId = -1;
    int portId = -1;
    MidiSourceAddress ownPort;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

} // namespace tavo
