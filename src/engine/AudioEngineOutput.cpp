// AudioEngine: output devices and the I/O buffer size, over juce::AudioDeviceManager (ALSA, JACK).

#include "engine/AudioEngine.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace tavo {

namespace {

void printOutputLine(const std::string& line)
{
    std::cout << line << std::endl;
}

} // namespace

// Until a scan has stored a list, this answers with an empty one, so a caller cannot tell "not
// scanned yet" from "no outputs".
std::vector<AudioOutputDevice> AudioEngine::availableOutputDevices() const
{
    return outputDevices.value_or(std::vector<AudioOutputDevice> {});
}

// Scans on the calling thread and returns once the list is stored; rescanOutputDevicesInBackground
// is the variant that does not wait.
bool AudioEngine::rescanOutputDevices()
{
    return storeOutputDevices(OutputDeviceScan::scan(graph.deviceManager().getAvailableDeviceTypes()));
}

bool AudioEngine::storeOutputDevices(std::vector<AudioOutputDevice> devices)
{
    // Compared before the move below empties the argument. An unset list differs from every
    // vector, so the first store reports a change even when no device was found.
    const bool changed = outputDevices != devices;
    outputDevices = std::move(devices);
    return changed;
}

// Every call replaces the callback, so of several requests made during one scan only the last is
// told, once the final result is in.
void AudioEngine::rescanOutputDevicesInBackground(std::function<void(bool changed)> done)
{
    outputDeviceScanDone = std::move(done);
    if (outputDeviceScanPending)
    {
        // The scan under way may already have passed the device this request is about, so one more
        // follows it. Any number of requests made meanwhile share that single extra scan.
        outputDeviceScanAgain = true;
        return;
    }
    outputDeviceScanPending = true;
    // Cleared here and not in startOutputDeviceScan, so a change found by the first scan survives
    // the repeat.
    outputDeviceScanChangedList = false;
    startOutputDeviceScan();
    constexpr MainScheduler::Duration pollInterval { 0.02 };
    outputDeviceScanPoll = scheduler.every(pollInterval, [this] { takeOutputDeviceScanResult(); });
}

void AudioEngine::startOutputDeviceScan()
{
    // Only the names of the types go to the background scan, not the device manager's own type
    // objects.
    juce::StringArray typeNames;
    for (auto* type : graph.deviceManager().getAvailableDeviceTypes())
        typeNames.add(type->getTypeName());
    outputDeviceScan.start(typeNames);
}

void AudioEngine::takeOutputDeviceScanResult()
{
    auto devices = outputDeviceScan.takeResult();
    if (! devices)
        return;
    // The store stands first because || skips its right side: the other way round, a second result
    // would not be stored once the first had changed the list. If the first scan changes the list
    // and the repeat does not, the callback still gets true.
    outputDeviceScanChangedList = storeOutputDevices(std::move(*devices)) || outputDeviceScanChangedList;
    // The exchange clears the request as it is read. The pending flag and the poll stay as they
    // are, so the same poll collects the repeat's result.
    if (std::exchange(outputDeviceScanAgain, false))
    {
        startOutputDeviceScan();
        return;
    }
    outputDeviceScanPending = false;
    auto finished = std::exchange(outputDeviceScanDone, nullptr);
    outputDeviceScanPoll.cancel(); // last: the handle owns this work
    // Called after the pending flag, the stored callback and the poll are all cleared, so the
    // callback may itself ask for a new background scan without that scan's poll being cancelled
    // here.
    if (finished)
        finished(outputDeviceScanChangedList);
}

bool AudioEngine::finishOutputDeviceScanWithin(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the running scan and any repeat, so a repeat does not get the full limit
    // again.
    const auto deadline = Clock::now() + limit;
    while (outputDeviceScanPending)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // On a timeout the scan stays pending and the poll goes on, so the result still arrives
        // later. Less than a whole millisecond left counts as none.
        if (left.count() <= 0 || ! outputDeviceScan.waitForResult(left))
            return false;
        takeOutputDeviceScanResult(); // may start the scan once more, for a request made while it ran
    }
    return true;
}

// Scans the types afresh but leaves the stored device list untouched.
std::optional<AudioOutputDevice> AudioEngine::defaultOutputDevice()
{
    for (auto* type : graph.deviceManager().getAvailableDeviceTypes())
        OutputDeviceScan::scanType(*type);
    return defaultOfScannedTypes();
}

// Reads the names the types already hold, so they must have been scanned first. JACK is asked
// before the others, which keep their order; the first type with any output name decides.
std::optional<AudioOutputDevice> AudioEngine::defaultOfScannedTypes()
{
    auto& types = graph.deviceManager().getAvailableDeviceTypes();
    std::vector<juce::AudioIODeviceType*> ordered;
    for (auto* type : types)
        if (type->getTypeName() == "JACK")
            ordered.push_back(type);
    for (auto* type : types)
        if (type->getTypeName() != "JACK")
            ordered.push_back(type);

    for (auto* type : ordered)
    {
        const auto names = type->getDeviceNames(false);
        if (names.isEmpty())
            continue;
        // A negative index, meaning the type names no default, becomes 0 and picks the first
        // output.
        const auto name = names[std::max(0, type->getDefaultDeviceIndex(false))];
        return AudioOutputDevice::of(type->getTypeName().toStdString(), name.toStdString());
    }
    return std::nullopt;
}

void AudioEngine::applyAudioSettings(std::uint32_t bufferFrameSize, const std::optional<std::string>& outputDeviceUID)
{
    rescanOutputDevices(); // a device may have come or gone since the menus last looked
    const auto devices = availableOutputDevices();
    const auto fallback = defaultOfScannedTypes(); // each scan of JACK costs a client's start and end
    const auto target = AudioOutputDevice::choose(devices, outputDeviceUID,
                                                  fallback ? std::optional(fallback->id) : std::nullopt);

    const bool wasRunning = graph.isRunning();
    if (wasRunning)
        graph.stop();

    if (target)
    {
        // The device goes first: setDeviceBufferFrameSize refuses an id that is not the one in
        // use.
        setOutputDevice(target->id);
        setDeviceBufferFrameSize(bufferFrameSize, target->id);
    }

    // A graph that is not running because its last start found no output to open starts with the chosen one:
    // the player chose an output so as to hear it.
    const bool startAfterFailure = ! wasRunning && lastStartError.has_value() && target.has_value();
    if (wasRunning || startAfterFailure)
    {
        connectMainMixerToOutput();
        if (auto error = graph.start())
        {
            // Kept so that updateOutputStatus can report that there is no output, and so that the
            // next change of settings tries to start again.
            lastStartError = error;
            printOutputLine("Audio engine restart failed after audio settings change: " + *error);
        }
        else
        {
            lastStartError.reset();
            // The rate is read only after a successful start, as another device may run at another
            // one.
            transport.setSampleRate(graph.sampleRate());
        }
    }
    updateOutputStatus();
}

void AudioEngine::updateOutputStatus()
{
    auto status = currentOutputStatus; // stopped for a change, or not started yet: as it was
    if (graph.isRunning())
        status = graph.isDeviceLost() ? AudioOutputStatus::stopped : AudioOutputStatus::open;
    else if (lastStartError)
        status = AudioOutputStatus::none;
    if (status == currentOutputStatus)
        return;
    // Stored before the callback runs, so a nested call sees the new status and does not report it
    // twice.
    currentOutputStatus = status;
    if (onOutputStatusChanged)
        onOutputStatusChanged(status);
}

void AudioEngine::setOutputDevice(std::uint32_t deviceID)
{
    const auto devices = availableOutputDevices();
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [deviceID](const AudioOutputDevice& candidate) { return candidate.id == deviceID; });
    if (device == devices.end())
    {
        printOutputLine("Failed to set audio output device: no output device with id " + std::to_string(deviceID));
        return;
    }

    // The type name is the part of the uid before its first colon: "ALSA:x" gives "ALSA".
    const auto separator = device->uid.find(':');
    const juce::String typeName(device->uid.substr(0, separator));
    const juce::String deviceName(device->name);
    const auto& current = graph.options();
    // A device lost from under the graph (its JACK server quit, its interface was unplugged) is not in use:
    // choosing it again opens it afresh.
    const bool inUse = current.rendering == EngineGraph::Options::Rendering::device && current.deviceType == typeName
                       && current.outputDeviceName == deviceName && graph.currentDevice() != nullptr
                       && ! graph.isDeviceLost();
    if (! inUse)
        graph.useDevice(typeName, deviceName);
    if (auto error = graph.openDeviceNow())
        printOutputLine("Failed to set audio output device: " + *error);
}

void AudioEngine::setDeviceBufferFrameSize(std::uint32_t frames, std::uint32_t deviceID)
{
    const auto& current = graph.options();
    const auto inUse = AudioOutputDevice::uidFor(current.deviceType.toStdString(), current.outputDeviceName.toStdString());
    if (current.rendering != EngineGraph::Options::Rendering::device || AudioOutputDevice::idForUid(inUse) != deviceID)
    {
        printOutputLine("Failed to set audio I/O buffer frame size: the device is not the one in use");
        return;
    }

    const int requested = static_cast<int>(frames);
    // A device that runs at one size only (a JACK server's, which its clients cannot change) is not asked for
    // another: the menu shows the size it runs at.
    if (const auto sizes = deviceBufferSizes(); sizes && sizes->settable.size() == 1 && sizes->current != frames)
        return;
    int actual = graph.requestDeviceBufferSize(requested);
    if (actual == 0)
    {
        if (auto error = graph.openDeviceNow())
        {
            printOutputLine("Failed to set audio I/O buffer frame size: " + *error);
            return;
        }
        // With no device this is 0, which the check below reports as a mismatch.
        actual = graph.currentDevice() != nullptr ? graph.currentDevice()->getCurrentBufferSizeSamples() : 0;
    }
    if (actual != requested)
        printOutputLine("Failed to set audio I/O buffer frame size: the device runs at " + std::to_string(actual)
                        + " frames");
}

// Empty unless a device is being rendered to, is open and is not lost.
std::optional<AudioEngine::DeviceBufferSizes> AudioEngine::deviceBufferSizes() const
{
    auto* device = graph.currentDevice();
    if (graph.options().rendering != EngineGraph::Options::Rendering::device || device == nullptr
        || ! device->isOpen() || graph.isDeviceLost())
        return std::nullopt;
    DeviceBufferSizes sizes;
    // Clamped before the cast, since -1 would turn into 4294967295.
    sizes.current = static_cast<std::uint32_t>(std::max(0, device->getCurrentBufferSizeSamples()));
    for (const int size : device->getAvailableBufferSizes())
        if (size > 0)
            sizes.settable.push_back(static_cast<std::uint32_t>(size));
    return sizes;
}

} // namespace tavo
