/*
 * Events travel on the input thread from `run` through `readEvents` to `handle`, which decodes
 * them, records what each source holds and passes every message to `forward`. Releases made up for
 * a vanished source or an overrun take that same last step, so receivers cannot tell them from
 * played ones. The main thread opens the client, creates the port and only then starts the thread,
 * because `run` decides from `portId` whether it must watch the port list itself. The two threads
 * meet in the queue and the `stopping` flag.
 */
#include "engine/midi/MidiInputPort.h"

#include "engine/midi/MidiEventDecoder.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace tavo {

namespace {

constexpr int pollTimeoutMs = 50;
// 1000 / 50 gives 20 rounds of the poll loop.
constexpr int portListRounds = 1000 / pollTimeoutMs; // without a port: list the ports every second

MidiSourceAddress sourceOf(const snd_seq_event& event)
{
    return { event.source.client, event.source.port };
}

} // namespace

MidiInputPort::MidiInputPort(std::function<void()> wakeMain, std::function<void(MidiBytes)> handOverMessage)
    : wake(std::move(wakeMain)), handOver(std::move(handOverMessage))
{
}

MidiInputPort::~MidiInputPort()
{
    // The thread polls and reads through `seq`, so it must have ended before the port is deleted
    // and the handle closed.
    stop();
    if (seq != nullptr)
    {
        if (portId >= 0)
            snd_seq_delete_simple_port(seq, portId);
        snd_seq_close(seq);
    }
}

int MidiInputPort::openClient(const std::string& clientName)
{
    // A repeated call succeeds without effect: the first client and its name stay.
    if (seq != nullptr)
        return 0;
    snd_seq_t* opened = nullptr;
    // Non-blocking mode is what lets `readEvents` drain until an error says the buffer is empty; a
    // blocking read would hang there and `stop` would wait for it.
    const int status = snd_seq_open(&opened, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (status < 0)
        return status;
    seq = opened;
    snd_seq_set_client_name(seq, clientName.c_str());
    // The kernel's default buffer (200 events) overruns in a burst of controllers while the thread is
    // descheduled; the result is not examined: a smaller buffer still works.
    snd_seq_set_client_pool_input(seq, inputPoolEvents);
    clientId = snd_seq_client_id(seq);
    return 0;
}

int MidiInputPort::createInputPort(const std::string& portName)
{
    if (seq == nullptr)
        return -ENODEV;
    const int port = snd_seq_create_simple_port(seq, portName.c_str(),
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0)
        return port;
    portId = port;
    // `unsubscribedSource` compares against this address to tell our disconnects from those of
    // other ports.
    ownPort = { static_cast<std::uint8_t>(clientId), static_cast<std::uint8_t>(portId) };
    // Clients and ports appearing and vanishing are announced here.
    snd_seq_connect_from(seq, portId, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    return 0;
}

std::uint32_t MidiInputPort::portReference() const
{
    if (clientId < 0 || portId < 0)
        return 0;
    // Client 128 with port 1 gives 128 * 256 + 1 = 32769.
    return (static_cast<std::uint32_t>(clientId) << 8) | static_cast<std::uint32_t>(portId);
}

void MidiInputPort::start()
{
    // A thread that ended by itself after a failure is still joinable, so input restarts only
    // after `stop` has joined it.
    if (seq == nullptr || thread.joinable())
        return;
    // Must be cleared before the thread exists, or a restarted thread could see the old stop
    // request and leave at once.
    stopping = false;
    thread = std::thread([this] { run(); });
}

void MidiInputPort::stop()
{
    // The flag is set before joining; an idle thread sees it when its current poll times out,
    // within about 50 ms.
    stopping = true;
    if (thread.joinable())
        thread.join();
}

std::vector<MidiPortInfo> MidiInputPort::listPorts() const
{
    std::vector<MidiPortInfo> ports;
    if (seq == nullptr)
        return ports;

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query looks for the next client above the given number, so -1 also finds client 0.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0)
    {
        const int clientNumber = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, clientNumber);
        // Reset for each client, otherwise the search would continue from the previous client's
        // last port.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
        {
            const char* name = snd_seq_port_info_get_name(port);
            ports.push_back({ clientNumber, snd_seq_port_info_get_port(port), snd_seq_port_info_get_capability(port),
                              snd_seq_port_info_get_type(port), name != nullptr ? name : "" });
        }
    }
    return ports;
}

std::vector<MidiPortInfo> MidiInputPort::connectAllSources()
{
    auto sources = MidiSourceFilter::sources(listPorts(), clientId);
    if (portId >= 0)
        for (const auto& source : sources)
            snd_seq_connect_from(seq, portId, source.client, source.port); // EBUSY: already subscribed
    return sources;
}

MidiInputPort::PollOutcome MidiInputPort::pollOutcome(unsigned short revents)
{
    // Failure bits win over readable data: POLLIN together with POLLHUP counts as failed.
    if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return PollOutcome::failed;
    return (revents & POLLIN) != 0 ? PollOutcome::read : PollOutcome::idle;
}

void MidiInputPort::run()
{
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> descriptors(static_cast<std::size_t>(std::max(count, 0)));
    snd_seq_poll_descriptors(seq, descriptors.data(), static_cast<unsigned>(descriptors.size()), POLLIN);

    std::vector<MidiPortInfo> knownPorts;
    // The starting list is the baseline; with an empty one the first check would take every
    // existing port for a change.
    if (portId < 0)
        knownPorts = listPorts();
    // Counting from 1 puts the first list check after a full interval; 0 would trigger it
    // immediately.
    for (int round = 1; ! stopping.load(); ++round)
    {
        if (portId < 0 && round % portListRounds == 0)
            watchPortList(knownPorts);

        const int ready = poll(descriptors.data(), descriptors.size(), pollTimeoutMs);
        // A timeout or an interrupted call is no failure; going round again also tests `stopping`.
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        unsigned short revents = 0;
        if (ready > 0)
            snd_seq_poll_descriptors_revents(seq, descriptors.data(), static_cast<unsigned>(descriptors.size()),
                                             &revents);
        const auto outcome = ready < 0 ? PollOutcome::failed : pollOutcome(revents);
        if (outcome == PollOutcome::failed)
        {
            // The main thread is told before the thread ends, since no later event could wake it
            // for this.
            wakeMain(input.noteInputFailure());
            return;
        }
        if (outcome == PollOutcome::read)
            readEvents();
    }
}

void MidiInputPort::readEvents()
{
    for (;;)
    {
        snd_seq_event_t* event = nullptr;
        const int status = snd_seq_event_input(seq, &event);
        // An overrun is reported in place of an event. Held notes are released first, then reading
        // goes on with whatever arrived after the loss.
        if (status == -ENOSPC)
        {
            handleOverrun();
            continue;
        }
        // The usual way out: an empty buffer gives -EAGAIN.
        if (status < 0 || event == nullptr)
            return;
        handle(*event);
    }
}

void MidiInputPort::watchPortList(std::vector<MidiPortInfo>& known)
{
    auto ports = listPorts();
    if (ports == known)
        return;
    known = std::move(ports);
    wakeMain(input.requestReconnect());
}

void MidiInputPort::wakeMain(bool needed) const
{
    if (needed && wake)
        wake();
}

void MidiInputPort::handle(const snd_seq_event& event)
{
    // Gathers the answers of all pushes, so an event that yields several messages calls the wake
    // function at most once.
    bool wakeNeeded = false;
    if (MidiEventDecoder::isSourceListChange(event))
    {
        // An exited source can send no more note-offs, so its releases are queued before the new
        // connection pass is requested.
        releaseExitedSource(event, wakeNeeded);
        wakeNeeded = input.requestReconnect() || wakeNeeded;
    }
    else if (const auto disconnected = unsubscribedSource(event, ownPort))
    {
        holds.releaseSource(*disconnected, [&](MidiBytes message) { forward(message, wakeNeeded); });
    }
    else
    {
        for (const auto message : MidiEventDecoder::decode(event))
        {
            // The source is recorded here because the forwarded message no longer carries it, and
            // a later release must know whose notes to end.
            holds.observe(sourceOf(event), message);
            forward(message, wakeNeeded);
        }
    }
    wakeMain(wakeNeeded);
}

void MidiInputPort::releaseExitedSource(const snd_seq_event& event, bool& wakeNeeded)
{
    const auto push = [&](MidiBytes message) { forward(message, wakeNeeded); };
    // The announce comes from the system client; the port or client that vanished is named in the
    // event's data, not in its source.
    const auto& gone = event.data.addr;
    if (event.type == SND_SEQ_EVENT_PORT_EXIT)
        holds.releaseSource({ gone.client, gone.port }, push);
    else if (event.type == SND_SEQ_EVENT_CLIENT_EXIT)
        holds.releaseClient(gone.client, push);
}

std::optional<MidiSourceAddress> MidiInputPort::unsubscribedSource(const snd_seq_event& event,
                                                                   MidiSourceAddress ourPort)
{
    if (event.type != SND_SEQ_EVENT_PORT_UNSUBSCRIBED || event.source.client != SND_SEQ_CLIENT_SYSTEM)
        return std::nullopt;
    const auto& connection = event.data.connect;
    // The connection must end at our port. Client 0 is the system itself, so an own address with
    // client 0 means no port exists yet and nothing can match.
    if (MidiSourceAddress { connection.dest.client, connection.dest.port } != ourPort || ourPort.client == 0)
        return std::nullopt;
    return MidiSourceAddress { connection.sender.client, connection.sender.port };
}

void MidiInputPort::handleOverrun()
{
    // The kernel emptied the buffer: whatever the sources released meanwhile is gone, so release it all.
    bool wakeNeeded = input.noteOverrun();
    holds.releaseAll([&](MidiBytes message) { forward(message, wakeNeeded); });
    wakeMain(wakeNeeded);
}

void MidiInputPort::forward(MidiBytes message, bool& wakeNeeded)
{
    if (handOver)
        handOver(message);
    // The push stands left of `||` on purpose: the other way round, an earlier true would skip it
    // and lose the message.
    wakeNeeded = input.push(message) || wakeNeeded;
}

} // namespace tavo
