#include "engine/midi/MidiInputPort.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace tavo {

namespace {

constexpr int pollTimeoutMs = 50;

std::uint8_t seven(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

std::uint8_t channelStatus(std::uint8_t kind, unsigned channel)
{
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

} // namespace

MidiInputPort::MidiInputPort(std::function<void()> wakeMain) : wake(std::move(wakeMain)) {}

MidiInputPort::~MidiInputPort()
{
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
    if (seq != nullptr)
        return 0;
    snd_seq_t* opened = nullptr;
    const int status = snd_seq_open(&opened, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (status < 0)
        return status;
    seq = opened;
    snd_seq_set_client_name(seq, clientName.c_str());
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
    // Clients and ports appearing and vanishing are announced here.
    snd_seq_connect_from(seq, portId, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    return 0;
}

std::uint32_t MidiInputPort::portReference() const
{
    if (clientId < 0 || portId < 0)
        return 0;
    return (static_cast<std::uint32_t>(clientId) << 8) | static_cast<std::uint32_t>(portId);
}

void MidiInputPort::start()
{
    if (seq == nullptr || thread.joinable())
        return;
    stopping = false;
    thread = std::thread([this] { run(); });
}

void MidiInputPort::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

std::vector<std::optional<std::string>> MidiInputPort::connectAllSources()
{
    std::vector<std::optional<std::string>> names;
    if (seq == nullptr)
        return names;

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0)
    {
        const int source = snd_seq_client_info_get_client(client);
        if (source == SND_SEQ_CLIENT_SYSTEM || source == clientId)
            continue;
        snd_seq_port_info_set_client(port, source);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
        {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
                continue;
            if (portId >= 0)
                snd_seq_connect_from(seq, portId, source, snd_seq_port_info_get_port(port)); // EBUSY: already
            const char* name = snd_seq_port_info_get_name(port);
            if (name != nullptr && *name != '\0')
                names.emplace_back(std::string(name));
            else
                names.emplace_back(std::nullopt);
        }
    }
    return names;
}

void MidiInputPort::run()
{
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> descriptors(static_cast<std::size_t>(std::max(count, 0)));
    snd_seq_poll_descriptors(seq, descriptors.data(), static_cast<unsigned>(descriptors.size()), POLLIN);

    while (! stopping.load())
    {
        if (poll(descriptors.data(), descriptors.size(), pollTimeoutMs) <= 0)
            continue;
        for (;;)
        {
            snd_seq_event_t* event = nullptr;
            const int status = snd_seq_event_input(seq, &event);
            if (status == -ENOSPC)
            {
                // The kernel's input pool overflowed and dropped events: nothing to hand on, keep reading.
                continue;
            }
            if (status < 0 || event == nullptr)
                break;
            handle(*event);
        }
    }
}

void MidiInputPort::handle(const snd_seq_event& event)
{
    bool wakeNeeded = false;
    if (isSourceListChange(event))
        wakeNeeded = input.requestReconnect();
    else if (const auto bytes = bytesFromEvent(event))
        wakeNeeded = input.push(*bytes);
    if (wakeNeeded && wake)
        wake();
}

bool MidiInputPort::isSourceListChange(const snd_seq_event& event)
{
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM)
        return false;
    switch (event.type)
    {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        return false;
    }
}

std::optional<MidiBytes> MidiInputPort::bytesFromEvent(const snd_seq_event& event)
{
    const auto& note = event.data.note;
    const auto& control = event.data.control;
    switch (event.type)
    {
    case SND_SEQ_EVENT_NOTEON:
        return MidiBytes { channelStatus(0x90, note.channel), seven(note.note), seven(note.velocity) };
    case SND_SEQ_EVENT_NOTEOFF:
        return MidiBytes { channelStatus(0x80, note.channel), seven(note.note), seven(note.velocity) };
    case SND_SEQ_EVENT_KEYPRESS:
        return MidiBytes { channelStatus(0xA0, note.channel), seven(note.note), seven(note.velocity) };
    case SND_SEQ_EVENT_CONTROLLER:
        return MidiBytes { channelStatus(0xB0, control.channel), seven(static_cast<int>(control.param)),
                           seven(control.value) };
    case SND_SEQ_EVENT_PGMCHANGE:
        return MidiBytes { channelStatus(0xC0, control.channel), seven(control.value), 0 };
    case SND_SEQ_EVENT_CHANPRESS:
        return MidiBytes { channelStatus(0xD0, control.channel), seven(control.value), 0 };
    case SND_SEQ_EVENT_PITCHBEND:
    {
        const int value = std::clamp(control.value + 8192, 0, 16383);
        return MidiBytes { channelStatus(0xE0, control.channel), static_cast<std::uint8_t>(value & 0x7F),
                           static_cast<std::uint8_t>(value >> 7) };
    }
    case SND_SEQ_EVENT_SONGPOS:
    {
        const int value = std::clamp(control.value, 0, 16383);
        return MidiBytes { 0xF2, static_cast<std::uint8_t>(value & 0x7F), static_cast<std::uint8_t>(value >> 7) };
    }
    case SND_SEQ_EVENT_QFRAME:
        return MidiBytes { 0xF1, seven(control.value), 0 };
    case SND_SEQ_EVENT_SONGSEL:
        return MidiBytes { 0xF3, seven(control.value), 0 };
    default:
        // SysEx, one-byte real-time and common messages, and the sequencer's own events never reach routing.
        return std::nullopt;
    }
}

} // namespace tavo
