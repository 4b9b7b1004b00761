#pragma once

#include "engine/outofprocess/ControlMessage.h"
#include "engine/outofprocess/ControlSocket.h"
#include "engine/outofprocess/RenderBlock.h"
#include "model/Result.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavo {

// One running tavo-plugin-host program, seen from Tavo: the child process (watched through a pidfd, so its
// death is seen at once, whatever killed it), the private socket for control messages and the render block
// (a sealed memfd handed over that socket). A PluginHostMonitor thread reads the socket, matches replies to
// requests, enforces the requests' deadlines and reaps the process.
//
// A host that dies, closes its socket, sends a malformed message, misses a control request's deadline or is
// reported hung by the rendering side is lost: it is killed if still running, every pending request fails,
// and onLost runs once, on the monitor thread, with the reason.
// Thread: start, requests and posts from any thread except the monitor's own (requestAndWait blocks the
// caller until the reply or the deadline); reportHang from the audio thread (no lock, no allocation);
// onNotification and onLost run on the monitor thread and must only hand work on.
class PluginHostProcess : public std::enable_shared_from_this<PluginHostProcess>
{
public:
    struct Options
    {
        std::string executable;              // the tavo-plugin-host program
        std::vector<std::string> lv2Folders; // LV2 bundles to load beside the standard ones
        int requestTimeoutMs = 10000;        // default deadline of a control request
        int exitGraceMs = 2000;              // after terminate(), how long the host may take to exit
    };

    // Starts the program and sends it its render block; returns without waiting for it to be ready.
    static Result<std::shared_ptr<PluginHostProcess>> start(const Options& options);

    ~PluginHostProcess();
    PluginHostProcess(const PluginHostProcess&) = delete;
    PluginHostProcess& operator=(const PluginHostProcess&) = delete;

    using ReplyHandler = std::function<void(std::optional<ControlMessage> reply)>;

    // Sends a request; the handler runs once on the monitor thread with the reply, or with none when the host
    // is lost or the deadline passes (the host then counts as hung and is killed). A host that has already
    // closed its end counts as sent to: its loss, with the reason, answers the request. False when the host is
    // lost already or the request could not be sent (the handler is then not called).
    bool request(ControlMessage::Type type, std::vector<std::uint8_t> payload, int timeoutMs, ReplyHandler handler);
    // The same, waiting for the reply; onReply, when given, sees the reply first, on the monitor thread, in order
    // with the host's other messages.
    std::optional<ControlMessage> requestAndWait(ControlMessage::Type type, std::vector<std::uint8_t> payload,
                                                 int timeoutMs,
                                                 std::function<void(const ControlMessage&)> onReply = {});
    // A message that has no reply.
    bool post(ControlMessage::Type type, std::vector<std::uint8_t> payload = {});

    // Installed before the host can send anything that needs them (right after start); monitor thread.
    void setCallbacks(std::function<void(const ControlMessage&)> notification,
                      std::function<void(const std::string& reason)> lost);

    RenderBlock& renderBlock() const { return *block; }
    pid_t processId() const { return pid; }
    bool isReady() const { return ready.load(std::memory_order_acquire); }
    bool isLost() const { return lost.load(std::memory_order_acquire); }
    const Options& options() const { return opts; }

    // Why the host was lost ("" while it runs). Any thread, once isLost().
    std::string lostReason() const;

    // The rendering side saw no reply for too long: the monitor kills the host. Audio thread.
    void reportHang() noexcept;

    // Asks the host to exit (closes the socket); killed if it has not exited after exitGraceMs.
    void terminate();

    // Kills the host now (SIGKILL): it is lost with the given reason.
    void kill(const std::string& reason);

    // The host's resident and proportional memory in bytes (from /proc), 0 when unknown.
    std::pair<std::uint64_t, std::uint64_t> memoryUse() const;

private:
    friend class PluginHostMonitor;

    PluginHostProcess(Options options, pid_t pid, int pidfd, int socketFd, std::unique_ptr<RenderBlock> block);

    // Monitor thread. False once the socket is closed or broken.
    bool readMessages();
    void signal(int number) noexcept;
    void expireRequests(std::int64_t nowMs);
    void checkClosedSocket(std::int64_t nowMs);
    std::int64_t nextDeadlineMs();
    void markLost(const std::string& reason);
    bool reap(); // true once the process has been reaped

    struct Pending
    {
        std::int64_t deadlineMs;
        ReplyHandler handler;
    };

    const Options opts;
    const pid_t pid;
    const int pidfd;
    ControlSocket socket;
    std::unique_ptr<RenderBlock> block;

    std::mutex pendingLock;
    std::map<std::uint32_t, Pending> pending;
    std::uint32_t nextRequestId = 1;
    std::function<void(const ControlMessage&)> onNotification;
    std::function<void(const std::string&)> onLost;

    std::atomic<bool> ready { false };
    std::atomic<bool> lost { false };
    std::atomic<bool> hangReported { false };
    std::atomic<bool> terminating { false };
    std::atomic<std::int64_t> killAtMs { 0 }; // 0: no kill scheduled
    std::string reason;                       // written once before `lost` is set
    bool reaped = false;                      // monitor thread
    std::int64_t closedAtMs = 0;              // monitor thread: when the host closed its socket unasked
    static constexpr std::int64_t closedGraceMs = 100;
};

} // namespace tavo
