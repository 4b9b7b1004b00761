#pragma once

namespace tavo {

// JUCE's run loop sleeps in poll() until one of its file descriptors has data, and once quit() has posted its
// message nothing more can be posted to wake it. A handler that runs inside the message queue's own dispatch (a
// key the X queue watch hands to JUCE on its timer, a command passed on from the projection with callAsync),
// opens a modal loop there (the save-before-quit alert) and then quits, leaves the loop under it asleep with the
// quit already taken off the queue: the program would not end until the next X event. A run loop kept awake comes
// back round at every level and sees the quit. Thread: message thread.
class RunLoopWake
{
public:
    RunLoopWake() = default;
    ~RunLoopWake();
    RunLoopWake(const RunLoopWake&) = delete;
    RunLoopWake& operator=(const RunLoopWake&) = delete;

    // From now on, while this lives, the run loop never sleeps: call it only once quit() has been called.
    void keepAwake();

private:
    int descriptor = -1;
};

} // namespace tavo
