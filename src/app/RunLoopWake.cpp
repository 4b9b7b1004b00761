#include "app/RunLoopWake.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tavo {

RunLoopWake::~RunLoopWake()
{
    if (descriptor < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(descriptor);
    ::close(descriptor);
}

void RunLoopWake::keepAwake()
{
    if (descriptor >= 0)
        return;
    // Never read: its count stays above zero, so every poll() of the run loop finds it ready.
    descriptor = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback(descriptor, [](int) {});
}

} // namespace tavo
