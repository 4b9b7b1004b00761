#pragma once

#include "engine/concurrency/SerialQueue.h"
#include "model/MainScheduler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavo {

// How the work of playback runs moves between threads: player completions (notice thread) hop to the playback
// queue, and queue steps hop to the main thread. The engine owns one; runs and completions keep its port, which
// stays safe to use after the engine has gone (work handed over then is dropped), so a late completion never
// needs the engine alive, and never keeps it alive.
// Main-thread work waits in the port and runs on the next tick of a short main-scheduler timer (the scheduler
// takes work from the main thread only); the timer starts with the first run.
// Thread: the owner (construction, startMainDelivery, destruction) on the main thread; the port on any thread.
class PlaybackHops
{
public:
    static constexpr double mainTickSeconds = 0.005;

    class Port
    {
    public:
        // Queues the work on the playback queue; dropped once the engine is gone.
        void toQueue(std::function<void()> work);
        // Hands the work to the main thread; dropped once the engine is gone.
        void toMain(std::function<void()> work);
        // Main thread: runs the work handed over so far.
        void runMainWork();

    private:
        friend class PlaybackHops;
        std::mutex mutex;
        SerialQueue* queue = nullptr;
        bool open = true;
        std::vector<std::function<void()>> mainWork;
    };

    PlaybackHops(SerialQueue& queue, MainScheduler& scheduler);
    ~PlaybackHops();
    PlaybackHops(const PlaybackHops&) = delete;
    PlaybackHops& operator=(const PlaybackHops&) = delete;

    const std::shared_ptr<Port>& port() const { return shared; }
    // Starts the main-thread timer once.
    void startMainDelivery();

private:
    MainScheduler& scheduler;
    std::shared_ptr<Port> shared = std::make_shared<Port>();
    MainScheduler::Handle timer;
    bool delivering = false;
};

} // namespace tavo
