/*
 * Keeps work in a map ordered by due time and then sequence number, so the first entry is always
 * next. advance() takes entries off the front, sets the clock to each due time and runs them.
 */
#include "model/VirtualScheduler.h"

#include <algorithm>

namespace tavo {

namespace {
// A repeating interval of zero would never let virtual time move on.
constexpr double minimumInterval = 0.001;
} // namespace

MainScheduler::Handle VirtualScheduler::after(Duration delay, std::function<void()> work)
{
    return schedule(now + std::max(0.0, delay.count()), 0, std::move(work));
}

MainScheduler::Handle VirtualScheduler::every(Duration interval, std::function<void()> work)
{
    const double seconds = std::max(minimumInterval, interval.count());
    return schedule(now + seconds, seconds, std::move(work));
}

MainScheduler::Handle VirtualScheduler::schedule(double due, double interval, std::function<void()> work)
{
    auto cancelled = std::make_shared<bool>(false);
    queue.emplace(Key { due, nextSequence++ }, Item { std::move(work), cancelled, interval });
    return Handle { std::move(cancelled) };
}

void VirtualScheduler::advance(double seconds)
{
    const double target = now + std::max(0.0, seconds);
    while (! queue.empty() && queue.begin()->first.first <= target)
    {
        // Taken out before running, so the work can schedule more without disturbing this entry.
        auto node = queue.extract(queue.begin());
        auto& item = node.mapped();
        now = std::max(now, node.key().first);
        // Cancelling only sets the shared flag; the entry is dropped here once due.
        if (*item.cancelled)
            continue;
        item.work();
        // Checked again because the work may have cancelled itself. With every(1), advance(2.5)
        // runs at 1 and 2 and leaves the next at 3.
        if (item.interval > 0 && ! *item.cancelled)
        {
            node.key() = Key { now + item.interval, nextSequence++ };
            queue.insert(std::move(node));
        }
    }
    now = target;
}

std::size_t VirtualScheduler::pendingCount() const
{
    return static_cast<std::size_t>(
        std::count_if(queue.begin(), queue.end(), [](const auto& entry) { return ! *entry.second.cancelled; }));
}

} // namespace tavo
