#pragma once

#include "engine/output/AudioOutputDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavo {

// Looks for output devices on a thread of its own, with device type objects of its own, so the message thread
// never waits on a sound server: a JACK scan opens and closes a client, which takes as long as the server takes
// to answer (and hangs with a server that has stopped answering). The owner polls for the result.
// Destruction does not wait for a scan that is still running: that thread finishes on its own and its result
// is dropped.
// Thread: message thread (all calls); the scan runs on its own detached thread.
class OutputDeviceScan
{
public:
    OutputDeviceScan() = default;
    ~OutputDeviceScan();
    OutputDeviceScan(const OutputDeviceScan&) = delete;
    OutputDeviceScan& operator=(const OutputDeviceScan&) = delete;

    // Starts a scan of the named device types ("ALSA", "JACK") unless one is running.
    void start(const juce::StringArray& typeNames);
    bool isRunning() const;
    // Scan threads of every scan object still running, those whose owner has gone included (tests wait for them
    // before they change what a scan reads, such as the environment).
    static int threadsRunning();
    // The finished scan's devices, sorted by name, once; nothing while it runs or after it was taken.
    std::optional<std::vector<AudioOutputDevice>> takeResult();
    // Waits until the running scan has a result, at most for the limit; true when a result is there to take.
    bool waitForResult(std::chrono::milliseconds limit) const;

    // Scans the device types given on the calling thread; used by the scan's own thread and by callers that
    // need the list at once.
    static std::vector<AudioOutputDevice> scan(const juce::OwnedArray<juce::AudioIODeviceType>& types);
    // Has one device type look for its devices. A JACK look opens a client of the server, and a server under
    // load can refuse one such open now and then, which would make its devices vanish from one look: a JACK
    // look that finds nothing is made once more after a moment. (Without a server an open fails in a few
    // milliseconds, so the second look costs little.) libjack's own messages are kept quiet (JackMessages); when
    // JACK looks start failing (no server answers) one line says so, and nothing more until a look succeeds.
    static void scanType(juce::AudioIODeviceType& type);
    // A fresh device type object of the name, or none for a name this build does not know.
    static std::unique_ptr<juce::AudioIODeviceType> createType(const juce::String& typeName);

private:
    struct Shared
    {
        mutable std::mutex mutex;
        std::condition_variable finished;
        bool running = false;
        bool abandoned = false;
        std::optional<std::vector<AudioOutputDevice>> result;
    };
    static void noteJackLook(bool serverAnswered);

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    static inline std::atomic<int> runningThreads { 0 };
};

} // namespace tavo
