#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tavo {

// Runs work later on the main (message) thread: the one place every delayed step and timer of the
// model, the engine and the views goes through, so tests can drive them with virtual time.
// Thread: schedule from the main thread; the work always runs on the main thread.
class MainScheduler
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::duration<double>; // seconds

    // Cancels the scheduled work when dropped or cancelled (work already run is unaffected).
    class Handle
    {
    public:
        Handle() = default;
        explicit Handle(std::shared_ptr<bool> cancelled) : cancelled(std::move(cancelled)) {}
        Handle(Handle&&) noexcept = default;
        Handle& operator=(Handle&& other) noexcept
        {
            cancel();
            cancelled = std::move(other.cancelled);
            return *this;
        }
        ~Handle() { cancel(); }
        void cancel()
        {
            if (cancelled)
                *cancelled = true;
            cancelled.reset();
        }
        // Keeps the work scheduled after the handle is gone.
        void release() { cancelled.reset(); }

    private:
        std::shared_ptr<bool> cancelled;
    };

    virtual ~MainScheduler() = default;

    // Runs the work once after the delay (0: as soon as the main thread is free, never inside this call).
    [[nodiscard]] virtual Handle after(Duration delay, std::function<void()> work) = 0;

    // Runs the work every interval until the handle is dropped.
    [[nodiscard]] virtual Handle every(Duration interval, std::function<void()> work) = 0;

    // Fire and forget: runs the work once after the delay.
    void post(Duration delay, std::function<void()> work) { after(delay, std::move(work)).release(); }
    void post(std::function<void()> work) { post(Duration { 0 }, std::move(work)); }

    // Seconds since an arbitrary fixed start (the host's uptime in the app).
    virtual double uptimeSeconds() const = 0;
};

} // namespace tavo
