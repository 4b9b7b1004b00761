#include "engine/outofprocess/PluginHostProcess.h"

#include "engine/concurrency/SerialQueue.h"
#include "engine/outofprocess/PluginHostMonitor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavo {

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string describeStatus(int status)
{
    if (WIFSIGNALED(status))
    {
        const int number = WTERMSIG(status);
        const char* name = strsignal(number);
        return "killed by signal " + std::to_string(number) + (name != nullptr ? " (" + std::string(name) + ")" : "");
    }
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "stopped";
}

// The host's end of the socket goes to this descriptor number in the child.
constexpr int childSocketFd = 3;

// Hosts are started from one thread that lasts as long as Tavo: a host has itself killed when the thread that
// started it ends (the kernel's parent-death signal follows the starting thread, not the process), so that
// thread must live as long as the process. Never destroyed: it ends with the process, and its hosts with it.
SerialQueue& startingThread()
{
    static auto* queue = new SerialQueue("tavo.plugin.hosts.start");
    return *queue;
}

} // namespace

PluginHostProcess::PluginHostProcess(Options options, pid_t processId, int processFd, int socketFd,
                                     std::unique_ptr<RenderBlock> renderBlock)
    : opts(std::move(options)), pid(processId), pidfd(processFd), socket(socketFd), block(std::move(renderBlock))
{
}

PluginHostProcess::~PluginHostProcess()
{
    if (! reaped)
    {
        // Only when the monitor never took the host (it keeps every host until it is reaped).
        signal(SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (pidfd >= 0)
        close(pidfd);
}

Result<std::shared_ptr<PluginHostProcess>> PluginHostProcess::start(const Options& options)
{
    using R = Result<std::shared_ptr<PluginHostProcess>>;
    if (access(options.executable.c_str(), X_OK) != 0)
        return R::failure("the plug-in host program is missing: " + options.executable);

    auto renderBlock = RenderBlock::create();
    if (! renderBlock)
        return R::failure(renderBlock.error());

    int parentFd = -1, childFd = -1;
    if (! ControlSocket::makePair(parentFd, childFd))
        return R::failure(std::string("socketpair: ") + std::strerror(errno));
    if (childFd == childSocketFd)
    {
        // dup2 onto itself would keep close-on-exec set: move it out of the way first.
        const int moved = fcntl(childFd, F_DUPFD_CLOEXEC, childSocketFd + 1);
        close(childFd);
        childFd = moved;
    }

    std::string folders;
    for (const auto& folder : options.lv2Folders)
        folders += (folders.empty() ? "" : ":") + folder;
    std::vector<std::string> arguments { options.executable, "--socket-fd=" + std::to_string(childSocketFd),
                                         "--lv2-path=" + folders, "--parent-pid=" + std::to_string(getpid()) };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childFd, childSocketFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, childSocketFd + 1); // nothing else of Tavo's leaks in

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own: a Ctrl+C meant for Tavo does not reach the hosts (they leave when Tavo's socket closes).
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    int spawned = 0;
    startingThread().sync([&] {
        spawned = posix_spawn(&pid, options.executable.c_str(), &actions, &attributes, argv.data(), environ);
    });
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(childFd);
    if (spawned != 0)
    {
        close(parentFd);
        return R::failure(std::string("could not start the plug-in host: ") + std::strerror(spawned));
    }

    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
    {
        const auto error = std::string("pidfd_open: ") + std::strerror(errno);
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(parentFd);
        return R::failure(error);
    }

    std::shared_ptr<PluginHostProcess> host(
        new PluginHostProcess(options, pid, pidfd, parentFd, std::move(renderBlock).value()));
    ControlMessage attach;
    attach.type = ControlMessage::Type::attach;
    if (! host->socket.send(attach, host->block->descriptor()) && errno != EPIPE && errno != ECONNRESET)
    {
        const auto error = std::string("could not hand the render block to the plug-in host: ") + std::strerror(errno);
        host->signal(SIGKILL);
        waitpid(pid, nullptr, 0);
        host->reaped = true;
        return R::failure(error);
    }
    // A host that already closed its end died as it started (or closed it unasked): it is watched all the same,
    // and lost like any host that dies, named by what ended it.
    PluginHostMonitor::shared().watch(host);
    return R::success(std::move(host));
}

void PluginHostProcess::setCallbacks(std::function<void(const ControlMessage&)> notification,
                                     std::function<void(const std::string&)> lostHandler)
{
    std::function<void(const std::string&)> runNow;
    {
        const std::scoped_lock lock(pendingLock);
        onNotification = std::move(notification);
        onLost = std::move(lostHandler);
        if (lost.load() && ! terminating.load())
            runNow = onLost; // lost before anyone listened: tell the new listener
    }
    if (runNow)
        runNow(lostReason());
}

bool PluginHostProcess::request(ControlMessage::Type type, std::vector<std::uint8_t> payload, int timeoutMs,
                                ReplyHandler handler)
{
    ControlMessage message;
    message.type = type;
    message.payload = std::move(payload);
    {
        const std::scoped_lock lock(pendingLock);
        if (lost.load())
            return false;
        message.requestId = nextRequestId++;
        pending[message.requestId] = Pending { nowMs() + timeoutMs, std::move(handler) };
    }
    const bool sent = socket.send(message);
    const bool peerGone = ! sent && (errno == EPIPE || errno == ECONNRESET);
    if (! sent)
    {
        const std::scoped_lock lock(pendingLock);
        const auto request = pending.find(message.requestId);
        // Not pending any more: the host was lost meanwhile, and that answered it. A host that has closed its
        // end is dying (or is lost for closing it): its loss answers the request, with the reason set.
        if (request != pending.end() && ! peerGone)
        {
            pending.erase(request);
            return false;
        }
    }
    PluginHostMonitor::shared().wake(); // its next deadline may be this one
    return true;
}

std::optional<ControlMessage> PluginHostProcess::requestAndWait(ControlMessage::Type type,
                                                                std::vector<std::uint8_t> payload, int timeoutMs,
                                                                std::function<void(const ControlMessage&)> onReply)
{
    struct Waiter
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::optional<ControlMessage> reply;
    };
    auto waiter = std::make_shared<Waiter>();
    const bool sent = request(type, std::move(payload), timeoutMs,
                              [waiter, onReply = std::move(onReply)](std::optional<ControlMessage> reply) {
        if (reply && onReply)
            onReply(*reply);
        const std::scoped_lock lock(waiter->lock);
        waiter->reply = std::move(reply);
        waiter->finished = true;
        waiter->done.notify_all();
    });
    if (! sent)
        return std::nullopt;
    std::unique_lock lock(waiter->lock);
    // The monitor answers every request by its deadline; the extra second only guards against a stopped monitor.
    waiter->done.wait_for(lock, std::chrono::milliseconds(timeoutMs + 1000), [&] { return waiter->finished; });
    return std::move(waiter->reply);
}

bool PluginHostProcess::post(ControlMessage::Type type, std::vector<std::uint8_t> payload)
{
    if (isLost())
        return false;
    ControlMessage message;
    message.type = type;
    message.payload = std::move(payload);
    return socket.send(message);
}

std::string PluginHostProcess::lostReason() const
{
    return isLost() ? reason : std::string();
}

void PluginHostProcess::reportHang() noexcept
{
    if (! hangReported.exchange(true, std::memory_order_acq_rel))
        PluginHostMonitor::shared().wake();
}

void PluginHostProcess::terminate()
{
    {
        const std::scoped_lock lock(pendingLock);
        terminating = true;
        onNotification = nullptr;
        onLost = nullptr;
    }
    socket.shutdown(); // the host sees the end of its socket and exits
    killAtMs = nowMs() + opts.exitGraceMs;
    PluginHostMonitor::shared().wake();
}

void PluginHostProcess::kill(const std::string& why)
{
    signal(SIGKILL);
    markLost(why);
}

void PluginHostProcess::signal(int number) noexcept
{
    if (! reaped)
        syscall(SYS_pidfd_send_signal, pidfd, number, nullptr, 0);
}

bool PluginHostProcess::readMessages()
{
    std::vector<ControlMessage> messages;
    const auto status = socket.receive(messages);
    for (const auto& message : messages)
    {
        if (message.type == ControlMessage::Type::ready)
        {
            ready = true;
            continue;
        }
        if (message.type == ControlMessage::Type::reply)
        {
            ReplyHandler handler;
            {
                const std::scoped_lock lock(pendingLock);
                const auto found = pending.find(message.requestId);
                if (found == pending.end())
                    continue; // late, after its deadline
                handler = std::move(found->second.handler);
                pending.erase(found);
            }
            handler(message);
            continue;
        }
        std::function<void(const ControlMessage&)> notify;
        {
            const std::scoped_lock lock(pendingLock);
            notify = onNotification;
        }
        if (notify)
            notify(message);
    }
    if (status == ControlSocket::Status::open)
        return true;
    if (terminating.load())
        return false; // the end we asked for
    if (status == ControlSocket::Status::closed)
    {
        // A dying process closes its socket a moment before it can be reaped: the reaping names what ended it
        // (a signal, an exit status). A process still running a moment later is lost for closing it.
        closedAtMs = nowMs();
        return false;
    }
    markLost("sent a malformed message");
    return false;
}

void PluginHostProcess::checkClosedSocket(std::int64_t now)
{
    if (closedAtMs != 0 && ! isLost() && now - closedAtMs >= closedGraceMs)
        markLost("closed its connection");
}

std::int64_t PluginHostProcess::nextDeadlineMs()
{
    const std::scoped_lock lock(pendingLock);
    std::int64_t next = closedAtMs != 0 && ! isLost() ? closedAtMs + closedGraceMs : INT64_MAX;
    for (const auto& [id, request] : pending)
        next = std::min(next, request.deadlineMs);
    return next;
}

void PluginHostProcess::expireRequests(std::int64_t now)
{
    bool expired = false;
    {
        const std::scoped_lock lock(pendingLock);
        for (const auto& [id, request] : pending)
            expired = expired || request.deadlineMs <= now;
    }
    if (expired && ! isLost())
        kill("did not answer in time");
}

void PluginHostProcess::markLost(const std::string& why)
{
    std::map<std::uint32_t, Pending> failed;
    std::function<void(const std::string&)> notifyLost;
    {
        const std::scoped_lock lock(pendingLock);
        if (! lost.load())
        {
            reason = why;
            lost.store(true, std::memory_order_release);
            if (! terminating.load())
                notifyLost = onLost;
        }
        failed.swap(pending);
    }
    signal(SIGKILL); // a host that is no longer trusted does not run on
    for (auto& [id, request] : failed)
        request.handler(std::nullopt);
    if (notifyLost)
        notifyLost(reason);
}

bool PluginHostProcess::reap()
{
    if (reaped)
        return true;
    int status = 0;
    const auto result = waitpid(pid, &status, WNOHANG);
    if (result == 0)
        return false;
    reaped = true;
    if (! isLost() && ! terminating.load())
        markLost(result == pid ? describeStatus(status) : "vanished");
    else if (! isLost())
        markLost("exited");
    return true;
}

std::pair<std::uint64_t, std::uint64_t> PluginHostProcess::memoryUse() const
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::uint64_t rss = 0, pss = 0;
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (rollup >> key)
    {
        if (key == "Rss:" && rollup >> value >> unit)
            rss = value * 1024;
        else if (key == "Pss:" && rollup >> value >> unit)
            pss = value * 1024;
    }
    return { rss, pss };
}

} // namespace tavo
