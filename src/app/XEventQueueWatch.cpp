// JUCE's X11 window system, whose connection holds the events of Tavo's windows, and Xlib with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>
// JUCE's run loop, whose reader of the X connection the watch runs for events already off the socket.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace tavo {

namespace {

// A key waits at most this long in Xlib's queue (a few wakeups a second more cost nothing that shows).
constexpr int checkEveryMs = 10;

} // namespace

XEventQueueWatch::XEventQueueWatch()
{
    startTimer(checkEveryMs);
}

XEventQueueWatch::~XEventQueueWatch()
{
    stopTimer();
}

void XEventQueueWatch::readEventsAlreadyQueued()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XEventsQueued(display, QueuedAlready) == 0) // looks at Xlib's queue only, never at the socket
            return;
    }
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
}

void XEventQueueWatch::timerCallback()
{
    readEventsAlreadyQueued();
}

} // namespace tavo
