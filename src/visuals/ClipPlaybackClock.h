#pragma once

#include <functional>
#include <mutex>

namespace tavo {

// The position of a playing clip: seconds since it was last rewound, not counting paused time. A clip's
// frame for now is ClipDecoder::frameAt(clock.seconds()).
// Thread: any; the lock only guards three numbers.
class ClipPlaybackClock
{
public:
    // Seconds since an arbitrary fixed start; the steady clock unless a test drives time itself.
    using TimeSource = std::function<double()>;

    ClipPlaybackClock();
    explicit ClipPlaybackClock(TimeSource now);

    void play();   // runs on from the current position; no effect while playing
    void pause();  // holds the current position; no effect while paused
    void rewind(); // position 0; keeps playing or paused
    bool isPlaying() const;
    double seconds() const;

    static double steadySeconds();

private:
    TimeSource now;
    mutable std::mutex mutex;
    bool playing = false;
    double heldPosition = 0; // the position while paused
    double startedAt = 0;    // source time at position 0 while playing
};

} // namespace tavo
