/*
 * Collects callables under a mutex and runs them in batches on the message thread. post() asks for
 * one wake-up per batch, remembered in wakeAsked, and runPending() clears that flag as it takes
 * the whole list.
 */
#include "visuals/MainThreadInbox.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <iostream>

namespace tavo {

void MainThreadInbox::post(std::function<void()> work)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex);
        if (closed)
            return; // dropped outside the lock, with the argument
        waiting.push_back(std::move(work));
        // exchange returns the old value, so the first post after a run wakes the message thread
        // and later ones rely on that wake-up.
        wake = ! std::exchange(wakeAsked, true);
    }
    if (! wake)
        return;
    std::weak_ptr<MainThreadInbox> weakSelf = weak_from_this();
    const bool posted = juce::MessageManager::callAsync([weakSelf] {
        if (auto self = weakSelf.lock())
            self->runPending();
    });
    if (! posted)
    {
        // No message loop: whoever runs runPending() next takes the work; ask again on the next post.
        const std::lock_guard lock(mutex);
        wakeAsked = false;
    }
}

void MainThreadInbox::runPending()
{
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(mutex);
        work.swap(waiting);
        wakeAsked = false;
    }
    // The lock is not held here, so a step may post more work, which waits for the next run.
    for (auto& step : work)
    {
        try
        {
            step();
        }
        catch (const std::exception& e)
        {
            std::cout << "Visual clip work failed: " << e.what() << std::endl;
        }
        catch (...)
        {
            std::cout << "Visual clip work failed: unknown exception" << std::endl;
        }
    }
}

void MainThreadInbox::close()
{
    // Declared before the lock and therefore destroyed after it is released, so destructors of
    // captured objects run unlocked.
    std::vector<std::function<void()>> dropped;
    const std::lock_guard lock(mutex);
    closed = true;
    dropped.swap(waiting);
}

bool MainThreadInbox::isClosed() const
{
    const std::lock_guard lock(mutex);
    return closed;
}

} // namespace tavo
