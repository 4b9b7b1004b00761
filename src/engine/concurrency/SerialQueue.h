#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavo {

// A serial queue: one thread of its own runs the work it is given, one piece at a time, in the order given.
// async() returns at once; sync() waits for the work (run inline when called from the queue's own thread, so
// a piece of work may call sync on its own queue). Work that throws is caught and reported on one line.
// Destruction runs the work already queued, then joins the thread.
// Thread: any, except that sync() must not be called from a thread the queued work waits for.
class SerialQueue
{
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return name; }

    void async(std::function<void()> work);
    void sync(const std::function<void()>& work);

    // Waits until every piece of work given before this call has run.
    void drain() { sync([] {}); }

    bool isCurrentThread() const { return std::this_thread::get_id() == worker.get_id(); }

private:
    void run();
    static void runGuarded(const std::function<void()>& work, const std::string& label) noexcept;

    const std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread worker;
};

} // namespace tavo
