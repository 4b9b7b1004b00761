#include "app/NotificationCenter.h"

namespace tavo {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

Subscription NotificationCenter::addObserver(const std::string& name, Handler handler)
{
    auto& signal = signals[name];
    if (signal == nullptr)
        signal = std::make_unique<Signal<Notification>>();
    return signal->subscribe(std::move(handler));
}

void NotificationCenter::post(const std::string& name, std::any object)
{
    const auto found = signals.find(name);
    if (found == signals.end())
        return;
    // Signals are never removed from the map, so the one being published stays alive whatever a handler does.
    found->second->publish(Notification { name, std::move(object) });
}

std::size_t NotificationCenter::observerCount(const std::string& name) const
{
    const auto found = signals.find(name);
    return found == signals.end() ? 0 : found->second->listenerCount();
}

} // namespace tavo
