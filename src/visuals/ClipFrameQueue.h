#pragma once

#include "visuals/ClipFrame.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tavo {

// The hand-over between a clip's decoding thread and the one consumer that shows it.
// Frames are queued with their times on the playback timeline (seconds since the last rewind), which runs on
// across loop ends. The first few frames of the clip (the head) are kept for good, so a rewind puts them
// back in front at once and the clip starts again from its first frame without waiting for a seek.
// Thread: the consumer side (frameAt, currentFrame, rewind, queuedUntil) may be called from any one thread
// at a time, the producer side from the decoding thread. The lock is held only to move pointers; a full
// queue blocks the producer, never the consumer.
class ClipFrameQueue
{
public:
    using FramePtr = std::shared_ptr<const ClipFrame>;

    struct Entry
    {
        FramePtr frame;
        double time = 0;          // seconds on the playback timeline
        bool isHeadFrame = false; // a frame of the kept head, which costs no memory of its own to queue
    };

    // Bounds the frames beyond the head that may wait in the queue (they are what the queue costs in
    // memory); all entries together may number the head's length plus the same, so a rewound queue (the
    // head alone) always has room for decoding to go on behind it.
    explicit ClipFrameQueue(std::size_t framesBeyondHead);

    // --- consumer ---
    // The latest frame due at the given time: every queued frame due by then is taken off the queue and the
    // last of them becomes the current frame. Never waits; a frame that is not decoded yet leaves the
    // current one in place (null before anything was due).
    FramePtr frameAt(double time);
    FramePtr currentFrame() const;
    // Back to time zero: the queue becomes the head, the current frame the clip's first frame.
    void rewind();
    // Back to time zero with only the clip's first frame kept: what a clip that is not playing holds. The
    // producer's head under way is refused from now on (see pushHead).
    void keepFirstFrameOnly();
    // Time of the newest queued frame; below zero when the queue is empty.
    double queuedUntil() const;

    // --- producer ---
    // Counts rewinds; a producer compares it to see that the timeline was restarted under it.
    std::uint64_t generation() const;
    // Counts keepFirstFrameOnly calls; a producer that built on the old head must start over.
    std::uint64_t headResets() const;
    // Adds a frame of the clip's start to the head and to the queue (time: its time in the clip). While the
    // head fills the producer is exactly where a rewound timeline continues, so this never waits and never
    // looks at the generation. False (the frame dropped) when the queue was closed or its head was cut back
    // since the producer read headResets().
    bool pushHead(Entry entry, std::uint64_t expectedHeadResets);
    // Queues a frame, waiting while the queue is full. False when the queue was closed or rewound (the
    // generation differs from the one given); the frame is then dropped.
    bool push(Entry entry, std::uint64_t expectedGeneration);
    std::vector<Entry> head() const;
    std::size_t headSize() const;

    // Wakes and refuses every producer from now on.
    void close();
    bool isClosed() const;

private:
    const std::size_t framesBeyondHead;
    mutable std::mutex mutex;
    std::condition_variable spaceOrChange;
    std::deque<Entry> queue;
    std::size_t queuedBeyondHead = 0; // entries in the queue that are not head frames
    std::vector<Entry> headEntries;
    FramePtr current;
    std::uint64_t rewinds = 0;
    std::uint64_t headCuts = 0;
    bool closed = false;
};

} // namespace tavo
