/*
 * Passes frames from a producer that may block to a consumer that takes whichever frame is due,
 * with the shared state under one mutex. pushHead() fills the kept head and the queue together;
 * push() adds later frames and waits on spaceOrChange, which frameAt(), rewind() and close()
 * signal. The producer hands back the counter it read earlier, so a frame made for an old timeline
 * or an old head is refused under the lock.
 */
#include "visuals/ClipFrameQueue.h"

#include <algorithm>
#include <utility>

namespace tavo {

// At least one, because with zero the wait in push() would never let a frame beyond the head
// through.
ClipFrameQueue::ClipFrameQueue(std::size_t framesBeyondHead) : framesBeyondHead(std::max<std::size_t>(framesBeyondHead, 1))
{
}

ClipFrameQueue::FramePtr ClipFrameQueue::frameAt(double time)
{
    bool tookAny = false;
    FramePtr result;
    FramePtr released; // the replaced frame is let go outside the lock
    {
        std::lock_guard lock(mutex);
        // With frames queued at 0.00, 0.04 and 0.08, a call for 0.05 takes the first two and
        // leaves 0.04 as the current frame.
        while (!queue.empty() && queue.front().time <= time)
        {
            if (!queue.front().isHeadFrame)
                --queuedBeyondHead;
            released = std::exchange(current, std::move(queue.front().frame));
            queue.pop_front();
            tookAny = true;
        }
        result = current;
    }
    if (tookAny)
        spaceOrChange.notify_all();
    return result;
}

ClipFrameQueue::FramePtr ClipFrameQueue::currentFrame() const
{
    std::lock_guard lock(mutex);
    return current;
}

void ClipFrameQueue::rewind()
{
    // Declared outside the locked block, so the old entries are destroyed after the mutex is
    // released.
    std::deque<Entry> dropped;
    FramePtr released;
    {
        std::lock_guard lock(mutex);
        dropped.swap(queue);
        queue.assign(headEntries.begin(), headEntries.end());
        queuedBeyondHead = 0;
        released = std::exchange(current, headEntries.empty() ? nullptr : headEntries.front().frame);
        ++rewinds;
    }
    spaceOrChange.notify_all();
}

void ClipFrameQueue::keepFirstFrameOnly()
{
    std::vector<Entry> droppedHead;
    {
        std::lock_guard lock(mutex);
        if (headEntries.size() > 1)
            droppedHead.assign(headEntries.begin() + 1, headEntries.end());
        headEntries.resize(std::min<std::size_t>(headEntries.size(), 1));
        // Counted under the same lock as the cut, so pushHead() cannot append an old frame in
        // between.
        ++headCuts;
    }
    // rewind() locks the mutex itself, so the lock above must already be released.
    rewind();
}

double ClipFrameQueue::queuedUntil() const
{
    std::lock_guard lock(mutex);
    return queue.empty() ? -1.0 : queue.back().time;
}

std::uint64_t ClipFrameQueue::generation() const
{
    std::lock_guard lock(mutex);
    return rewinds;
}

std::uint64_t ClipFrameQueue::headResets() const
{
    std::lock_guard lock(mutex);
    return headCuts;
}

bool ClipFrameQueue::pushHead(Entry entry, std::uint64_t expectedHeadResets)
{
    entry.isHeadFrame = true;
    std::lock_guard lock(mutex);
    if (closed || headCuts != expectedHeadResets)
        return false;
    headEntries.push_back(entry);
    queue.push_back(std::move(entry));
    return true;
}

bool ClipFrameQueue::push(Entry entry, std::uint64_t expectedGeneration)
{
    std::unique_lock lock(mutex);
    // With a head of 5 and 3 frames allowed beyond it, a rewound queue holds 5 of 8 entries and
    // takes 3 more. A head frame queued again skips the second limit but still counts towards the
    // 8.
    spaceOrChange.wait(lock, [&] {
        return closed || rewinds != expectedGeneration
               || (queue.size() < headEntries.size() + framesBeyondHead
                   && (entry.isHeadFrame || queuedBeyondHead < framesBeyondHead));
    });
    // The wait also ends on closing or rewinding, and either one refuses the frame even if there
    // is room.
    if (closed || rewinds != expectedGeneration)
        return false;
    if (!entry.isHeadFrame)
        ++queuedBeyondHead;
    queue.push_back(std::move(entry));
    return true;
}

std::vector<ClipFrameQueue::Entry> ClipFrameQueue::head() const
{
    std::lock_guard lock(mutex);
    return headEntries;
}

std::size_t ClipFrameQueue::headSize() const
{
    std::lock_guard lock(mutex);
    return headEntries.size();
}

void ClipFrameQueue::close()
{
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    spaceOrChange.notify_all();
}

bool ClipFrameQueue::isClosed() const
{
    std::lock_guard lock(mutex);
    return closed;
}

} // namespace tavo
