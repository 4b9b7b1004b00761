#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo {

class PluginHostProcess;

// The one thread that watches every plug-in host of this process: an epoll over each host's pidfd (its
// death, seen the moment it happens) and its socket (replies and notices), an eventfd by which other threads
// hand it new hosts and hang reports, and the deadlines of pending requests and of exiting hosts. It keeps a
// host until the process has been reaped, so no host is left a zombie or running on its own.
// Thread: watch and wake from any thread (wake from the audio thread too: one non-blocking write); the
// callbacks of the hosts run on the monitor's own thread.
class PluginHostMonitor
{
public:
    static PluginHostMonitor& shared();

    PluginHostMonitor();
    ~PluginHostMonitor(); // kills and reaps every host still watched
    PluginHostMonitor(const PluginHostMonitor&) = delete;
    PluginHostMonitor& operator=(const PluginHostMonitor&) = delete;

    void watch(std::shared_ptr<PluginHostProcess> host);
    void wake() noexcept;

    // Hosts still watched (running, or exiting and not yet reaped).
    std::size_t watchedCount() const { return count.load(std::memory_order_relaxed); }

private:
    enum Kind : std::uint64_t
    {
        socketEvent = 0,
        processEvent = 1,
    };

    void run();
    void adoptNewHosts();
    void service(std::int64_t nowMs);
    int timeoutMs(std::int64_t nowMs);
    void forget(std::uint64_t id);

    int epollFd = -1;
    int eventFd = -1;
    std::atomic<bool> stopping { false };
    std::atomic<std::size_t> count { 0 };

    std::mutex incomingLock;
    std::vector<std::shared_ptr<PluginHostProcess>> incoming;

    // Monitor thread only.
    std::map<std::uint64_t, std::shared_ptr<PluginHostProcess>> hosts;
    std::uint64_t nextId = 1;

    std::thread thread;
};

} // namespace tavo
