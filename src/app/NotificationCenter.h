#pragma once

#include "model/Observable.h"

#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tavo {

// A named command posted through the notification centre, with an optional object (the file of
// "tavo.openRecentSetlist", for example, as a std::filesystem::path).
struct Notification
{
    std::string name;
    std::any object;
};

// The process's command channel between the menu bar, the application delegate and the main view: a post
// runs every observer of its name synchronously, in the order they were added, before post returns.
// Observers are held by their Subscription: dropping it removes the observer, also from inside a handler.
// Thread: the message thread only.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    // The process-wide centre (the menu bar and the delegate post here, the main view observes it).
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    [[nodiscard]] Subscription addObserver(const std::string& name, Handler handler);
    void post(const std::string& name, std::any object = {});

    // How many observers the name has now.
    std::size_t observerCount(const std::string& name) const;

private:
    std::map<std::string, std::unique_ptr<Signal<Notification>>, std::less<>> signals;
};

} // namespace tavo
