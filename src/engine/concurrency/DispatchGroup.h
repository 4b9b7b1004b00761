#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace tavo {

// Counts pieces of work in flight (enter before starting one, leave when it ends) and lets a caller wait for the
// count to reach zero or be told when it does.
// Thread: any. notify() callbacks run on the thread whose leave() brings the count to zero (or at once, on the
// caller's thread, when nothing is in flight).
class DispatchGroup
{
public:
    void enter()
    {
        std::lock_guard lock(mutex);
        ++count;
    }

    void leave()
    {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard lock(mutex);
            if (count == 0)
                return;
            if (--count == 0)
                ready.swap(waiting);
        }
        idle.notify_all();
        for (auto& callback : ready)
            callback();
    }

    // True when the count reached zero within the timeout.
    bool wait(std::chrono::duration<double> timeout)
    {
        std::unique_lock lock(mutex);
        return idle.wait_for(lock, timeout, [this] { return count == 0; });
    }

    void notify(std::function<void()> callback)
    {
        {
            std::lock_guard lock(mutex);
            if (count > 0)
            {
                waiting.push_back(std::move(callback));
                return;
            }
        }
        callback();
    }

    int pending() const
    {
        std::lock_guard lock(mutex);
        return count;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
    std::vector<std::function<void()>> waiting;
};

} // namespace tavo
