#pragma once

#include <chrono>
#include <functional>

namespace tavo {

// Every look this process takes at a JACK server (a client opened to list its ports, then closed), and every call
// on a JACK output that waits for the server (WatchedJackDevice), is made here, one at a time, on a thread of its
// own; the caller waits for it no longer than a hang guard. libjack can block a client's close for good when the
// server notifies it of other clients coming and going just as it closes (seen with many JACK clients starting
// and stopping at once): the close cancels the client's notification thread while that thread holds a lock of
// libjack's, so the close, and every later open or close in the process, waits on that lock for ever.
// Made here, such a look holds up only this thread, never the message thread. While a look is stuck, later looks
// are refused at once (libjack's own lock is held by then), one line says so, and looks work again once the
// stuck one returns.
// Thread: any (the message thread and the output scans' threads).
class JackLooks
{
public:
    static constexpr std::chrono::milliseconds hangGuard { 10000 };

    // Runs the look and waits for it up to the limit. True when it ran to its end; false when it did not end in
    // time or was refused because an earlier look is stuck. A look that did not end in time still runs to its
    // end if it ever can, so it must own (or share) everything it touches. What a look owns is let go on the
    // looks' thread, also when it was refused, never on the caller's: a look may own a JACK device, whose end
    // closes a client.
    static bool run(std::function<void()> look, std::chrono::milliseconds limit = hangGuard);
    // Whether a look has run past its caller's limit and not yet returned.
    static bool stuck();
};

} // namespace tavo
