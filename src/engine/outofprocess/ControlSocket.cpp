/*
 * Carries control frames over a connected Unix stream socket, with file descriptors attached as
 * ancillary data. Sending writes one encoded frame under a mutex until all of it is out. Receiving
 * reads chunks without blocking and feeds them to an assembler, which keeps a partial frame from
 * one call to the next. Receiving does not take the send mutex, so a send that waits for the peer
 * does not hold up the reader.
 */
#include "engine/outofprocess/ControlSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tavo {

ControlSocket::ControlSocket(int descriptor, int sendTimeoutMs) : fd(descriptor)
{
    // 2500 ms becomes 2 s and 500000 µs. A total of zero would mean no timeout at all.
    timeval timeout {};
    timeout.tv_sec = sendTimeoutMs / 1000;
    timeout.tv_usec = (sendTimeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

ControlSocket::~ControlSocket()
{
    if (fd >= 0)
        close(fd);
}

bool ControlSocket::makePair(int& first, int& second)
{
    int fds[2] = { -1, -1 };
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    first = fds[0];
    second = fds[1];
    return true;
}

bool ControlSocket::send(const ControlMessage& message, int passedFd)
{
    const auto frame = message.encode();
    // Held for the whole frame: the stream has no message boundaries, so pieces of two frames
    // could otherwise interleave.
    const std::scoped_lock lock(sending);
    std::size_t sent = 0;
    bool first = true;
    while (sent < frame.size())
    {
        iovec part { const_cast<std::uint8_t*>(frame.data() + sent), frame.size() - sent };
        msghdr header {};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
        // The descriptor goes with the first bytes only, or the peer would get a duplicate with
        // each further piece. After EINTR first is still true, so the retry carries it again.
        if (first && passedFd >= 0)
        {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            auto* attached = CMSG_FIRSTHDR(&header);
            attached->cmsg_level = SOL_SOCKET;
            attached->cmsg_type = SCM_RIGHTS;
            attached->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(attached), &passedFd, sizeof(int));
        }
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE instead of a SIGPIPE, which by default
        // ends the process.
        const auto written = sendmsg(fd, &header, MSG_NOSIGNAL);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false; // EAGAIN here means the send timeout passed
        }
        sent += static_cast<std::size_t>(written);
        first = false;
    }
    return true;
}

ControlSocket::Status ControlSocket::receive(std::vector<ControlMessage>& messages, std::vector<int>* fds)
{
    std::uint8_t chunk[65536];
    // A bounded amount per call, so a flooding peer cannot keep the reader here; the rest waits for the next.
    for (int round = 0; round < 64; ++round)
    {
        iovec part { chunk, sizeof chunk };
        msghdr header {};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] {};
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const auto received = recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // A peer that exits with our messages unread resets the connection: it is gone, not malformed.
            return errno == ECONNRESET || errno == EPIPE ? Status::closed : Status::broken;
        }

        for (auto* attached = CMSG_FIRSTHDR(&header); attached != nullptr; attached = CMSG_NXTHDR(&header, attached))
        {
            if (attached->cmsg_level != SOL_SOCKET || attached->cmsg_type != SCM_RIGHTS)
                continue;
            // cmsg_len includes the header; without it, two descriptors leave 8 bytes, so count is
            // 2.
            const auto count = (attached->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i)
            {
                int passed;
                std::memcpy(&passed, CMSG_DATA(attached) + i * sizeof(int), sizeof(int));
                // A received descriptor is already open in this process, so one nobody asked for
                // would leak unless closed.
                if (fds != nullptr)
                    fds->push_back(passed);
                else
                    close(passed);
            }
        }
        // Zero bytes mean end of stream. Frames completed in earlier rounds are already in
        // messages, so the caller can get messages together with closed.
        if (received == 0)
            return Status::closed;
        assembler.append(chunk, static_cast<std::size_t>(received));
        while (auto message = assembler.next())
            messages.push_back(std::move(*message));
        if (assembler.failed())
            return Status::broken;
    }
    // Also reached after 64 full chunks (4 MiB), when more may still be waiting in the socket.
    return Status::open;
}

// Leaves the descriptor open until the destructor, so its number cannot be reused while another
// thread is still in a call on it.
void ControlSocket::shutdown()
{
    ::shutdown(fd, SHUT_RDWR);
}

} // namespace tavo
