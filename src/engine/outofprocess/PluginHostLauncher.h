#pragma once

#include "engine/concurrency/SerialQueue.h"
#include "engine/outofprocess/PluginHostProcess.h"

#include <deque>
#include <memory>
#include <mutex>

namespace tavo {

// Starts plug-in host programs, keeping a few started ahead of need: a host takes a few tens of milliseconds
// to start and load the LV2 world, so an instantiation that takes a pre-started one only waits for the
// plug-in itself. Every host handed out is replaced in the background.
// Thread: take, prestart and idleCount from any thread; hosts start on the launcher's own queue, except when
// none is idle and take() starts one itself.
class PluginHostLauncher
{
public:
    struct Options
    {
        PluginHostProcess::Options host;
        int idleHosts = 1; // hosts kept started and waiting
    };

    explicit PluginHostLauncher(Options options);
    ~PluginHostLauncher(); // idle hosts are asked to exit

    PluginHostLauncher(const PluginHostLauncher&) = delete;
    PluginHostLauncher& operator=(const PluginHostLauncher&) = delete;

    // A running host nobody else uses: a pre-started one when one is idle, else a new one.
    Result<std::shared_ptr<PluginHostProcess>> take();

    // Starts hosts in the background until idleHosts are waiting.
    void prestart();

    std::size_t idleCount();
    const Options& options() const { return opts; }

    // The host program beside the running one.
    static std::string defaultExecutable();

private:
    void startOneIdle();

    const Options opts;
    std::mutex lock;
    std::deque<std::shared_ptr<PluginHostProcess>> idle;
    int starting = 0;
    bool failureReported = false;
    SerialQueue queue { "tavo.plugin.hosts" };
};

} // namespace tavo
