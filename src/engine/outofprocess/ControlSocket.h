#pragma once

#include "engine/outofprocess/ControlMessage.h"

#include <mutex>
#include <vector>

namespace tavo {

// One end of the private stream socket between Tavo and a plug-in host (a socketpair: it has no name anyone
// else could connect to). Sends whole frames, optionally with one file descriptor attached; receives whatever
// has arrived without blocking and hands out complete frames.
// Thread: send from any thread (sends are serialised, and give up after the send timeout when the peer stops
// reading); receive from one thread at a time.
class ControlSocket
{
public:
    // Takes ownership of the descriptor, which is made non-blocking for reads.
    explicit ControlSocket(int fd, int sendTimeoutMs = 5000);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // A connected pair of stream sockets, both close-on-exec; false when the system refuses.
    static bool makePair(int& first, int& second);

    int descriptor() const { return fd; }

    // False when the frame could not be sent whole (peer gone, or it stopped reading for the send timeout); errno
    // then says which (EPIPE or ECONNRESET: the peer closed its end).
    bool send(const ControlMessage& message, int passedFd = -1);

    enum class Status
    {
        open,   // everything available was read
        closed, // the peer closed its end
        broken, // a frame was malformed, or reading failed
    };

    // Reads what is available; complete frames go to messages, received descriptors (close-on-exec) to fds
    // when given, and are closed otherwise.
    Status receive(std::vector<ControlMessage>& messages, std::vector<int>* fds = nullptr);

    // Ends both directions: a peer blocked on this socket wakes up.
    void shutdown();

private:
    int fd = -1;
    std::mutex sending;
    ControlMessage::Assembler assembler;
};

} // namespace tavo
