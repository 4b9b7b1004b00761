#include "engine/output/JackLooks.h"

#include "engine/output/JackMessages.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tavo {

namespace {

struct Look
{
    std::function<void()> work;
    bool done = false;
    bool abandoned = false; // its caller stopped waiting
};

// The looks waiting for the thread, and the one it runs. Never destroyed: the thread may still be held up in
// libjack when the process exits.
struct Looks
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Look>> waiting;
    std::shared_ptr<Look> running;
    bool threadStarted = false;
    bool stuckReported = false;
};

Looks& looks()
{
    static auto* shared = new Looks;
    return *shared;
}

// Lets go of what a look owns on this thread with the lock free: a JACK device it holds closes its client as it
// goes, and that close can be held up like any other look.
void letGo(const std::shared_ptr<Look>& look, std::unique_lock<std::mutex>& lock)
{
    if (lock.owns_lock())
        lock.unlock();
    look->work = nullptr;
    lock.lock();
}

void runLooks()
{
    auto& state = looks();
    std::unique_lock lock(state.mutex);
    for (;;)
    {
        state.changed.wait(lock, [&] { return ! state.waiting.empty(); });
        auto look = std::move(state.waiting.front());
        state.waiting.pop_front();
        if (look->abandoned)
        {
            // Its caller gave up before its turn came: it is not run, but what it owns is let go here.
            letGo(look, lock);
            continue;
        }
        state.running = look;
        lock.unlock();
        look->work();
        letGo(look, lock);
        look->done = true;
        state.running.reset();
        state.stuckReported = false;
        state.changed.notify_all();
    }
}

bool isStuck(const Looks& state)
{
    return state.running != nullptr && state.running->abandoned;
}

void reportStuck(Looks& state)
{
    if (std::exchange(state.stuckReported, true))
        return;
    std::cout << ("The JACK server (\"" + JackMessages::serverName()
                  + "\") does not answer: JACK outputs are not listed until it does\n")
              << std::flush;
}

} // namespace

bool JackLooks::run(std::function<void()> work, std::chrono::milliseconds limit)
{
    auto& state = looks();
    std::unique_lock lock(state.mutex);
    if (! std::exchange(state.threadStarted, true))
        std::thread(runLooks).detach();
    auto look = std::make_shared<Look>();
    look->work = std::move(work);
    state.waiting.push_back(look);
    state.changed.notify_all();
    if (isStuck(state))
    {
        // Refused, but handed to the thread all the same, which lets go of what it owns once its turn comes.
        look->abandoned = true;
        reportStuck(state);
        return false;
    }
    if (state.changed.wait_for(lock, limit, [&] { return look->done; }))
        return true;
    look->abandoned = true;
    reportStuck(state);
    return false;
}

bool JackLooks::stuck()
{
    auto& state = looks();
    const std::lock_guard lock(state.mutex);
    return isStuck(state);
}

} // namespace tavo
