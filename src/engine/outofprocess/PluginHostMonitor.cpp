/*
 * Runs one epoll loop that drives the hosts' message reading, deadlines and reaping. watch()
 * leaves a host in a locked list and wakes the loop, which moves it into its own map and registers
 * its descriptors. Each pass handles the ready events, then service() checks every host for what
 * has no event of its own. The map needs no lock, since other threads stay out of it until the
 * loop's thread is joined.
 */
#include "engine/outofprocess/PluginHostMonitor.h"

#include "engine/outofprocess/PluginHostProcess.h"

#include <chrono>
#include <csignal>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo {

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int idleTimeoutMs = 200;

} // namespace

PluginHostMonitor& PluginHostMonitor::shared()
{
    static PluginHostMonitor monitor;
    return monitor;
}

PluginHostMonitor::PluginHostMonitor()
{
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    // Non-blocking, so the loop in run() that empties it ends instead of waiting for another wake.
    eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = 0; // id 0: the eventfd
    epoll_ctl(epollFd, EPOLL_CTL_ADD, eventFd, &event);
    // Started last, because run() uses both descriptors at once.
    thread = std::thread([this] { run(); });
}

PluginHostMonitor::~PluginHostMonitor()
{
    // Set before the wake, so the woken loop sees it and ends.
    stopping = true;
    wake();
    if (thread.joinable())
        thread.join();
    // Hosts handed over but not yet adopted must be killed and reaped too.
    adoptNewHosts();
    for (auto& [id, host] : hosts)
        if (! host->reaped)
        {
            host->signal(SIGKILL);
            waitpid(host->pid, nullptr, 0);
            // Keeps the host's destructor from signalling and waiting a second time.
            host->reaped = true;
        }
    hosts.clear();
    close(eventFd);
    close(epollFd);
}

void PluginHostMonitor::watch(std::shared_ptr<PluginHostProcess> host)
{
    {
        const std::scoped_lock lock(incomingLock);
        incoming.push_back(std::move(host));
    }
    count.fetch_add(1, std::memory_order_relaxed);
    wake();
}

void PluginHostMonitor::wake() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(eventFd, &one, sizeof one);
}

void PluginHostMonitor::adoptNewHosts()
{
    std::vector<std::shared_ptr<PluginHostProcess>> adopted;
    {
        const std::scoped_lock lock(incomingLock);
        // The swap keeps the lock short: registration runs without it.
        adopted.swap(incoming);
    }
    for (auto& host : adopted)
    {
        const auto id = nextId++;
        epoll_event event {};
        event.events = EPOLLIN;
        // The lowest bit holds the kind: id 3 gives 6 for the socket and 7 for the process. Ids
        // start at 1, so 0 stays free for the eventfd.
        event.data.u64 = (id << 1) | socketEvent;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, host->socket.descriptor(), &event);
        event.data.u64 = (id << 1) | processEvent;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, host->pidfd, &event);
        hosts.emplace(id, std::move(host));
    }
}

int PluginHostMonitor::timeoutMs(std::int64_t now)
{
    // A deadline 50 ms ahead gives a wait of 50, one already past gives 0, and none gives 200.
    std::int64_t next = now + idleTimeoutMs;
    for (auto& [id, host] : hosts)
    {
        next = std::min(next, host->nextDeadlineMs());
        if (const auto killAt = host->killAtMs.load(); killAt != 0)
            next = std::min(next, killAt);
    }
    return static_cast<int>(std::clamp<std::int64_t>(next - now, 0, idleTimeoutMs));
}

void PluginHostMonitor::run()
{
    epoll_event events[32];
    while (! stopping.load())
    {
        const int ready = epoll_wait(epollFd, events, 32, timeoutMs(nowMs()));
        for (int i = 0; i < ready; ++i)
        {
            const auto data = events[i].data.u64;
            if (data == 0)
            {
                std::uint64_t value;
                while (read(eventFd, &value, sizeof value) > 0)
                {
                }
                adoptNewHosts();
                continue;
            }
            // An earlier event of the same batch may have removed this host; ids are not reused,
            // so the lookup then finds nothing.
            const auto found = hosts.find(data >> 1);
            if (found == hosts.end())
                continue;
            auto& host = *found->second;
            if ((data & 1) == socketEvent)
            {
                // A closed socket stays readable, so leaving it registered would wake the loop
                // again and again.
                if (! host.readMessages()) // closed or broken: only the process is left to watch
                    epoll_ctl(epollFd, EPOLL_CTL_DEL, host.socket.descriptor(), nullptr);
            }
            else if (host.reap())
                forget(found->first);
        }
        service(nowMs());
    }
}

void PluginHostMonitor::service(std::int64_t now)
{
    // Collected first, because forget() erases from the map being walked here.
    std::vector<std::uint64_t> done;
    for (auto& [id, shared] : hosts)
    {
        auto& host = *shared;
        if (host.hangReported.load(std::memory_order_acquire) && ! host.isLost())
            host.kill("stopped answering");
        host.expireRequests(now);
        host.checkClosedSocket(now);
        if (const auto killAt = host.killAtMs.load(); killAt != 0 && now >= killAt && ! host.reaped)
            host.signal(SIGKILL);
        if (host.reap())
            done.push_back(id);
    }
    for (const auto id : done)
        forget(id);
}

void PluginHostMonitor::forget(std::uint64_t id)
{
    const auto found = hosts.find(id);
    if (found == hosts.end())
        return;
    // Both descriptors are removed before the erase, which may destroy the host and close them. If
    // run() already removed the socket, this call merely fails.
    epoll_ctl(epollFd, EPOLL_CTL_DEL, found->second->socket.descriptor(), nullptr);
    epoll_ctl(epollFd, EPOLL_CTL_DEL, found->second->pidfd, nullptr);
    hosts.erase(found); // the host object goes when its owner lets go too
    count.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace tavo
