#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavo {

// Hands work from any thread to the message thread. Posted work waits here and runs, in posting order, the
// next time the message thread runs runPending(), which a JUCE async message asks for on the first post after
// each run. Once closed (its owner going away) the inbox drops what waits and everything posted later, so a
// late result from a decoding or building thread needs nothing of its sender alive.
// A process without a message loop (a benchmark, a test that wants to decide when work runs) calls
// runPending() itself.
// Thread: post from any thread; runPending and close on the message thread.
class MainThreadInbox : public std::enable_shared_from_this<MainThreadInbox>
{
public:
    static std::shared_ptr<MainThreadInbox> create() { return std::shared_ptr<MainThreadInbox>(new MainThreadInbox); }

    void post(std::function<void()> work);
    // Runs the work posted so far; an exception from a piece of work is caught and written as one line.
    void runPending();
    void close();
    bool isClosed() const;

private:
    MainThreadInbox() = default;

    mutable std::mutex mutex;
    std::vector<std::function<void()>> waiting;
    bool wakeAsked = false;
    bool closed = false;
};

} // namespace tavo
