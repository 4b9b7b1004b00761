/*
 * Work for the queue is passed on at once, work for the main thread is parked in a shared port
 * until a timer tick drains it, and one mutex orders both against the closing of the port.
 */
#include "engine/playback/PlaybackHops.h"

namespace tavo {

void PlaybackHops::Port::toQueue(std::function<void()> work)
{
    const std::lock_guard lock(mutex);
    if (open && queue != nullptr)
        queue->async(std::move(work));
}

void PlaybackHops::Port::toMain(std::function<void()> work)
{
    const std::lock_guard lock(mutex);
    if (open)
        mainWork.push_back(std::move(work));
}

void PlaybackHops::Port::runMainWork()
{
    // Swapped out so the steps run unlocked: a step may call toMain itself, and what it adds waits
    // for the next tick.
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(mutex);
        work.swap(mainWork);
    }
    for (auto& step : work)
        if (step)
            step();
}

PlaybackHops::PlaybackHops(SerialQueue& queue, MainScheduler& mainScheduler) : scheduler(mainScheduler)
{
    shared->queue = &queue;
}

PlaybackHops::~PlaybackHops()
{
    timer.cancel();
    // Declared outside the locked block, so the dropped closures are destroyed after the mutex is
    // released.
    std::vector<std::function<void()>> dropped;
    {
        const std::lock_guard lock(shared->mutex);
        shared->open = false;
        shared->queue = nullptr;
        dropped.swap(shared->mainWork);
    }
}

void PlaybackHops::startMainDelivery()
{
    if (delivering)
        return;
    delivering = true;
    std::weak_ptr<Port> weakPort = shared;
    timer = scheduler.every(MainScheduler::Duration { mainTickSeconds }, [weakPort] {
        if (auto port = weakPort.lock())
            port->runMainWork();
    });
}

} // namespace tavo
