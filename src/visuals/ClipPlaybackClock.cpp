/*
 * Computes the position by subtraction instead of counting ticks: now() minus startedAt while
 * playing, heldPosition while paused. play() and pause() convert one into the other under the
 * mutex.
 */
#include "visuals/ClipPlaybackClock.h"

#include <chrono>
#include <utility>

namespace tavo {

ClipPlaybackClock::ClipPlaybackClock() : ClipPlaybackClock(&ClipPlaybackClock::steadySeconds)
{
}

ClipPlaybackClock::ClipPlaybackClock(TimeSource now) : now(std::move(now))
{
}

double ClipPlaybackClock::steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ClipPlaybackClock::play()
{
    std::lock_guard lock(mutex);
    if (playing)
        return;
    // Resuming from position 3 at source time 100 sets startedAt to 97, so seconds() continues
    // from 3.
    startedAt = now() - heldPosition;
    playing = true;
}

void ClipPlaybackClock::pause()
{
    std::lock_guard lock(mutex);
    if (!playing)
        return;
    heldPosition = now() - startedAt;
    playing = false;
}

void ClipPlaybackClock::rewind()
{
    std::lock_guard lock(mutex);
    heldPosition = 0;
    startedAt = now();
}

bool ClipPlaybackClock::isPlaying() const
{
    std::lock_guard lock(mutex);
    return playing;
}

double ClipPlaybackClock::seconds() const
{
    std::lock_guard lock(mutex);
    return playing ? now() - startedAt : heldPosition;
}

} // namespace tavo
