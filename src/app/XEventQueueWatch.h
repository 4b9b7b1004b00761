#pragma once

#include <juce_events/juce_events.h>

namespace tavo {

// JUCE reads the events of its X connection only when the connection's socket has data. A round trip on that
// connection made anywhere else (JUCE asking where the mouse is for its tooltips, Tavo's modifier sync, OpenGL)
// takes every event then arriving off the socket into Xlib's queue, where JUCE does not look until the server next
// sends something unasked: on a busy machine a key typed into a still window could wait there for good. While a
// watch lives, such events are handed to JUCE's reader within a few milliseconds. Nothing without an X connection.
// Thread: message thread.
class XEventQueueWatch : private juce::Timer
{
public:
    XEventQueueWatch();
    ~XEventQueueWatch() override;

    // Has JUCE read the events already in Xlib's queue, if there are any: at once, so call it only where events
    // may be dispatched (never from inside the handling of one).
    static void readEventsAlreadyQueued();

private:
    void timerCallback() override;
};

} // namespace tavo
