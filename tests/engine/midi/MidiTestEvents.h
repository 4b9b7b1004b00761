#pragma once

#include <alsa/asoundlib.h>

namespace tavo::testing {

// Sequencer events as the kernel hands them to our client, made by hand.
inline snd_seq_event_t seqEvent(snd_seq_event_type_t type, int client = 24, int port = 0)
{
    snd_seq_event_t e {};
    e.type = type;
    e.source.client = static_cast<unsigned char>(client);
    e.source.port = static_cast<unsigned char>(port);
    return e;
}

inline snd_seq_event_t noteEvent(snd_seq_event_type_t type, unsigned channel, unsigned note, unsigned velocity,
                                 int client = 24, int port = 0)
{
    auto e = seqEvent(type, client, port);
    e.data.note.channel = static_cast<unsigned char>(channel);
    e.data.note.note = static_cast<unsigned char>(note);
    e.data.note.velocity = static_cast<unsigned char>(velocity);
    return e;
}

inline snd_seq_event_t controlEvent(snd_seq_event_type_t type, unsigned channel, unsigned param, int value,
                                    int client = 24, int port = 0)
{
    auto e = seqEvent(type, client, port);
    e.data.control.channel = static_cast<unsigned char>(channel);
    e.data.control.param = param;
    e.data.control.value = value;
    return e;
}

// What the system's announce port sends when a port or a whole client goes away.
inline snd_seq_event_t exitAnnounce(snd_seq_event_type_t type, int client, int port = 0)
{
    auto e = seqEvent(type, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    e.data.addr.client = static_cast<unsigned char>(client);
    e.data.addr.port = static_cast<unsigned char>(port);
    return e;
}

// What the system tells a port when a subscription into it is removed (a patchbay's disconnect, `aconnect -d`).
inline snd_seq_event_t unsubscribedNotice(int senderClient, int senderPort, int destClient, int destPort)
{
    auto e = seqEvent(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    e.data.connect.sender.client = static_cast<unsigned char>(senderClient);
    e.data.connect.sender.port = static_cast<unsigned char>(senderPort);
    e.data.connect.dest.client = static_cast<unsigned char>(destClient);
    e.data.connect.dest.port = static_cast<unsigned char>(destPort);
    return e;
}

} // namespace tavo::testing
