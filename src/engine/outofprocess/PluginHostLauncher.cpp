/*
 * Keeps a small stock of started plug-in hosts and hands them out. take() pops from the front of
 * the idle list and has prestart() order replacements, which startOneIdle() starts on the serial
 * queue and appends at the back. The idle list and the number of starts under way share one lock,
 * so together they tell how many hosts are missing.
 */
#include "engine/outofprocess/PluginHostLauncher.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace tavo {

PluginHostLauncher::PluginHostLauncher(Options options) : opts(std::move(options)) {}

PluginHostLauncher::~PluginHostLauncher()
{
    queue.drain();
    const std::scoped_lock guard(lock);
    for (auto& host : idle)
        host->terminate();
    // Drops only the launcher's references: the monitor holds each host until it is reaped.
    idle.clear();
}

std::string PluginHostLauncher::defaultExecutable()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getSiblingFile("tavo-plugin-host")
        .getFullPathName()
        .toStdString();
}

Result<std::shared_ptr<PluginHostProcess>> PluginHostLauncher::take()
{
    std::shared_ptr<PluginHostProcess> host;
    {
        const std::scoped_lock guard(lock);
        while (! idle.empty() && host == nullptr)
        {
            host = std::move(idle.front());
            idle.pop_front();
            if (host->isLost())
                host = nullptr; // died while waiting: not worth handing out
        }
    }
    // Called with the lock released, because prestart() takes the same non-recursive mutex.
    prestart();
    if (host != nullptr)
        return Result<std::shared_ptr<PluginHostProcess>>::success(std::move(host));
    return PluginHostProcess::start(opts.host);
}

void PluginHostLauncher::prestart()
{
    int missing = 0;
    {
        const std::scoped_lock guard(lock);
        // With idleHosts 3, one idle and one starting, one is missing; a negative result starts
        // nothing.
        missing = opts.idleHosts - static_cast<int>(idle.size()) - starting;
        starting += std::max(0, missing);
    }
    for (int i = 0; i < missing; ++i)
        queue.async([this] { startOneIdle(); });
}

void PluginHostLauncher::startOneIdle()
{
    // Runs outside the lock, so take() and idleCount() need not wait for a start.
    auto started = PluginHostProcess::start(opts.host);
    const std::scoped_lock guard(lock);
    --starting;
    if (started)
        idle.push_back(std::move(started).value());
    else if (! failureReported) // the same reason would come with every load; once is enough
        std::cout << "Failed to start a plug-in host: " << started.error() << std::endl;
    failureReported = ! started;
}

std::size_t PluginHostLauncher::idleCount()
{
    const std::scoped_lock guard(lock);
    return idle.size();
}

} // namespace tavo
