#pragma once

#include "model/MainScheduler.h"

#include <memory>

namespace tavo {

// The application's main scheduler: work with a delay waits on one juce::Timer that is always set for the
// earliest due item; work with no delay is posted through juce::MessageManager::callAsync. Work left
// scheduled when the scheduler is destroyed never runs. An exception thrown by a piece of work is caught
// here and written as one diagnostic line, so it never reaches the message loop.
// Uptime is std::chrono::steady_clock's time since its epoch (the system's boot on Linux).
// Thread: message thread only (create, schedule, destroy).
class JuceMainScheduler final : public MainScheduler
{
public:
    JuceMainScheduler();
    ~JuceMainScheduler() override;

    [[nodiscard]] Handle after(Duration delay, std::function<void()> work) override;
    [[nodiscard]] Handle every(Duration interval, std::function<void()> work) override;
    double uptimeSeconds() const override;

private:
    class Core;
    std::shared_ptr<Core> core;
};

} // namespace tavo
