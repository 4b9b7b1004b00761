/*
 * Keeps delayed and repeating work in a map ordered by due time, which one timer callback drains,
 * while one-shot work without delay is posted straight to the message loop. Both public scheduling
 * calls end in Core::schedule, which shares a cancelled flag between the returned handle and the
 * stored work. Core is held by shared_ptr so that posted lambdas can refer to it weakly and a
 * running callback can outlast the scheduler.
 */
#include "app/JuceMainScheduler.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <utility>

namespace tavo {

namespace {

constexpr double minimumInterval = 0.001; // a repeating interval of zero would starve the message loop

void runGuarded(const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        std::cout << "Scheduled work failed: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Scheduled work failed: unknown exception" << std::endl;
    }
}

} // namespace

class JuceMainScheduler::Core final : private juce::Timer, public std::enable_shared_from_this<Core>
{
public:
    ~Core() override { stopTimer(); }

    // Drops every scheduled item, also while the timer is running work.
    void shutDown()
    {
        // Clearing the queue cannot reach work already posted with callAsync, so that work checks
        // this flag itself.
        stopped = true;
        queue.clear();
        stopTimer();
    }

    static double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

    Handle schedule(double delay, double interval, std::function<void()> work)
    {
        auto cancelled = std::make_shared<bool>(false);
        if (delay <= 0 && interval <= 0)
        {
            std::weak_ptr<Core> weakCore = weak_from_this();
            juce::MessageManager::callAsync([weakCore, cancelled, work = std::move(work)] {
                const auto core = weakCore.lock();
                if (core == nullptr || core->stopped || *cancelled)
                    return;
                runGuarded(work);
            });
        }
        else
        {
            // The sequence number keeps keys unique and runs items with equal due times in the
            // order they were scheduled.
            queue.emplace(Key { now() + std::max(0.0, delay), nextSequence++ }, Item { std::move(work), cancelled, interval });
            rearm();
        }
        return Handle { std::move(cancelled) };
    }

private:
    struct Item
    {
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
        double interval = 0;
    };
    using Key = std::pair<double, std::uint64_t>; // due time, sequence

    void timerCallback() override
    {
        // Keep this object alive while running work that may drop the scheduler.
        auto self = shared_from_this();
        const double current = now();
        while (! queue.empty() && queue.begin()->first.first <= current)
        {
            // Taken out of the map before it runs, so the work may schedule more or clear the
            // queue without destroying itself.
            auto node = queue.extract(queue.begin());
            if (*node.mapped().cancelled)
                continue;
            runGuarded(node.mapped().work);
            if (node.mapped().interval > 0 && ! *node.mapped().cancelled)
            {
                // Missed repeats collapse into one: due at 10 with interval 1 but reached at 13.5,
                // the item is requeued for 13.5, runs again in this loop, then waits until 14.5.
                node.key() = Key { std::max(node.key().first + node.mapped().interval, current), nextSequence++ };
                queue.insert(std::move(node));
            }
        }
        rearm();
    }

    void rearm()
    {
        // Cancelled items are dropped only once they reach the front; until then they stay queued.
        while (! queue.empty() && *queue.begin()->second.cancelled)
            queue.erase(queue.begin());
        if (queue.empty() || stopped)
        {
            stopTimer();
            return;
        }
        const double wait = queue.begin()->first.first - now();
        // Rounded up so the timer does not fire early: 0.0123 s becomes 13 ms, and an overdue item
        // gets 1 ms.
        startTimer(std::max(1, static_cast<int>(std::ceil(wait * 1000.0))));
    }

    std::map<Key, Item> queue;
    std::uint64_t nextSequence = 0;
    bool stopped = false;
};

JuceMainScheduler::JuceMainScheduler() : core(std::make_shared<Core>()) {}

JuceMainScheduler::~JuceMainScheduler()
{
    // Needed explicitly, because a timer callback in progress may still own the core.
    core->shutDown();
}

MainScheduler::Handle JuceMainScheduler::after(Duration delay, std::function<void()> work)
{
    return core->schedule(delay.count(), 0, std::move(work));
}

MainScheduler::Handle JuceMainScheduler::every(Duration interval, std::function<void()> work)
{
    const double seconds = std::max(minimumInterval, interval.count());
    // The interval is also the first delay, so nothing runs immediately.
    return core->schedule(seconds, seconds, std::move(work));
}

double JuceMainScheduler::uptimeSeconds() const
{
    return Core::now();
}

} // namespace tavo
