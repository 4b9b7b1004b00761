/*
 * Callers push work onto a deque under the mutex, and the worker thread pops it from the front and
 * runs it with the mutex released. sync() builds on async(), blocking on a promise the queued
 * wrapper fulfils.
 */
#include "engine/concurrency/SerialQueue.h"

#include <exception>
#include <future>
#include <iostream>
#include <pthread.h>

namespace tavo {

SerialQueue::SerialQueue(std::string label) : name(std::move(label))
{
    worker = std::thread([this] { run(); });
    // Linux limits thread names to 15 characters plus the terminator; a longer one would be
    // refused, not shortened.
    pthread_setname_np(worker.native_handle(), name.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (worker.joinable())
        worker.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    }
    wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& work)
{
    if (isCurrentThread())
    {
        // Queueing here would deadlock, the worker waiting on itself; inline, this work overtakes
        // whatever is still queued.
        runGuarded(work, name);
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        // Swallows exceptions, so set_value() is reached even when the work throws.
        runGuarded(work, name);
        done.set_value();
    });
    finished.wait();
}

void SerialQueue::run()
{
    for (;;)
    {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || ! queue.empty(); });
            if (queue.empty())
                return; // stopping, and everything queued has run
            // Taken out before unlocking, so running work can call async() on this queue.
            work = std::move(queue.front());
            queue.pop_front();
        }
        runGuarded(work, name);
    }
}

void SerialQueue::runGuarded(const std::function<void()>& work, const std::string& label) noexcept
{
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        std::cout << "Work on queue " << label << " failed: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Work on queue " << label << " failed" << std::endl;
    }
}

} // namespace tavo
