/*
 * Runs device scans on a detached thread and leaves the sorted list in a box that the scan object
 * and the thread share. The box's mutex guards its running and abandoned flags and the result, and
 * its shared ownership lets the thread outlive the scan object. JACK types take a longer path
 * through scanType(), which retries an empty look and reports a failing server once.
 */
#include "engine/output/OutputDeviceScan.h"

#include "engine/output/JackMessages.h"
#include "engine/output/WatchedJackDeviceType.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace tavo {

OutputDeviceScan::~OutputDeviceScan()
{
    // The lock makes this atomic with the thread's own check: the result is either stored before
    // the flag is set or dropped after it.
    const std::lock_guard lock(shared->mutex);
    shared->abandoned = true;
}

void OutputDeviceScan::start(const juce::StringArray& typeNames)
{
    {
        const std::lock_guard lock(shared->mutex);
        if (shared->running)
            return;
        shared->running = true;
        // An untaken result of an earlier scan is dropped, so takeResult() cannot hand out an old
        // list while the new scan runs.
        shared->result.reset();
    }
    // Counted before the thread exists, so threadsRunning() cannot read 0 between this call and
    // the thread's first step.
    runningThreads.fetch_add(1);
    // The thread captures the names and the shared box by value and never this, which may be
    // destroyed while it scans.
    std::thread([names = typeNames, box = shared] {
        {
            // The inner scope destroys the device types before the thread is counted as finished.
            juce::OwnedArray<juce::AudioIODeviceType> types;
            for (const auto& name : names)
                if (auto type = createType(name))
                    types.add(type.release());
            auto devices = scan(types);
            {
                const std::lock_guard lock(box->mutex);
                // Cleared in the same locked step that stores the result, so a waiter that sees
                // running false also finds the list.
                box->running = false;
                if (! box->abandoned)
                    box->result = std::move(devices);
            }
            box->finished.notify_all();
        }
        runningThreads.fetch_sub(1); // after the device types are gone
    }).detach();
}

bool OutputDeviceScan::isRunning() const
{
    const std::lock_guard lock(shared->mutex);
    return shared->running;
}

bool OutputDeviceScan::waitForResult(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(shared->mutex);
    // The predicate covers spurious wake-ups and returns at once when no scan is running; after a
    // timeout the result is still empty, so the answer is false.
    shared->finished.wait_for(lock, limit, [this] { return ! shared->running; });
    return shared->result.has_value();
}

int OutputDeviceScan::threadsRunning()
{
    return runningThreads.load();
}

std::optional<std::vector<AudioOutputDevice>> OutputDeviceScan::takeResult()
{
    const std::lock_guard lock(shared->mutex);
    return std::exchange(shared->result, std::nullopt);
}

std::vector<AudioOutputDevice> OutputDeviceScan::scan(const juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    std::vector<AudioOutputDevice> devices;
    for (auto* type : types)
    {
        scanType(*type);
        // False asks for output names rather than input names.
        for (const auto& name : type->getDeviceNames(false))
            devices.push_back(AudioOutputDevice::of(type->getTypeName().toStdString(), name.toStdString()));
    }
    AudioOutputDevice::sortByName(devices);
    return devices;
}

void OutputDeviceScan::scanType(juce::AudioIODeviceType& type)
{
    if (type.getTypeName() != "JACK")
    {
        type.scanForDevices();
        return;
    }
    JackMessages::takeOver();
    // Read before the first look, so errors from either look count in the verdict below.
    const auto errorsBefore = JackMessages::errorCount();
    type.scanForDevices();
    if (type.getDeviceNames(false).isEmpty())
    {
        constexpr auto settle = std::chrono::milliseconds(50);
        std::this_thread::sleep_for(settle);
        type.scanForDevices();
    }
    // An empty list alone does not mean failure: with no names and the count still at 5 the server
    // answered without outputs, while a rise from 5 to 7 marks it as failing.
    noteJackLook(! type.getDeviceNames(false).isEmpty() || JackMessages::errorCount() == errorsBefore);
}

void OutputDeviceScan::noteJackLook(bool serverAnswered)
{
    // One line when looks at a server start failing, none while they go on failing (the menus look each time
    // they open).
    static std::mutex mutex;
    // The server the last look failed to reach; empty after a look succeeded. Never destroyed: a scan's thread
    // may still be looking when the process exits.
    static auto& failingServer = *new std::string;
    const auto server = JackMessages::serverName();
    {
        const std::lock_guard lock(mutex);
        if (serverAnswered)
        {
            failingServer.clear();
            return;
        }
        // The exchange stores this server and returns the previous one: a repeat failure of
        // "default" stays silent, but a failure of another server name prints again. After a
        // success the stored name is empty and matches no server.
        if (std::exchange(failingServer, server) == server)
            return;
    }
    std::cout << ("No JACK server is running (\"" + server + "\"): no JACK outputs to list\n") << std::flush;
}

std::unique_ptr<juce::AudioIODeviceType> OutputDeviceScan::createType(const juce::String& typeName)
{
    if (typeName == "JACK")
    {
        std::unique_ptr<juce::AudioIODeviceType> jack(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        // The wrapper takes ownership of JUCE's type; a null from JUCE is passed on as null, which
        // callers skip.
        return jack != nullptr ? std::make_unique<WatchedJackDeviceType>(std::move(jack)) : nullptr;
    }
    if (typeName == "ALSA")
        return std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    return nullptr;
}

} // namespace tavo
