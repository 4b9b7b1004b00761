#pragma once

#include <functional>
#include <memory>

namespace tavo {

class AppState;
class NotificationCenter;

// Turns every request to quit (the Quit item, Ctrl+Q, the window's close button, the window manager's close)
// into a deferred one: it posts "tavo.requestTermination", which the main view answers after its
// save-before-quit alert through replyToApplicationShouldTerminate. The process ends only after a yes.
// While a request waits for its answer, further requests are folded into it (no second alert). With no
// observer of the command (no main view: its window is gone, or start-up failed) nobody could answer, so the
// request is answered yes at once.
// Thread: the message thread only.
class TavoAppDelegate
{
public:
    enum class TerminateReply
    {
        terminateCancel,
        terminateNow,
        terminateLater,
    };

    // terminate ends the application (JUCEApplication::quit in the app); it is called once, after a yes.
    TavoAppDelegate(NotificationCenter& center, std::function<void()> terminate);

    // Set each time the main window is resolved; the answer to a request does not consult it.
    std::weak_ptr<AppState> appState;

    TerminateReply applicationShouldTerminate();
    // The answer to the waiting request; ignored when none waits.
    void replyToApplicationShouldTerminate(bool shouldTerminate);

    bool isTerminationPending() const { return pending; }
    bool hasTerminated() const { return terminated; }

private:
    NotificationCenter& center;
    std::function<void()> terminate;
    bool pending = false;
    bool terminated = false;
};

} // namespace tavo
