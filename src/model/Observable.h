#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavo {

// Ends a subscription when dropped. Safe to drop after the observed object is gone.
class Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel(std::exchange(other.cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            cancel = std::exchange(other.cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        if (auto c = std::exchange(cancel, nullptr))
            c();
    }

private:
    std::function<void()> cancel;
};

// A list of listeners called synchronously, in subscription order. A listener may drop its own or
// another subscription, or subscribe anew, while being called: the call sees the listeners as they
// stood when it started, minus those dropped since.
// Thread: whichever thread owns the publishing object (the message thread for the model and views).
template <typename... Args>
class Signal
{
public:
    using Listener = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription subscribe(Listener listener)
    {
        auto entry = std::make_shared<Entry>(Entry { std::move(listener), true });
        state->entries.push_back(entry);
        std::weak_ptr<State> weakState = state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription { [weakState, weakEntry] {
            auto e = weakEntry.lock();
            if (! e)
                return;
            e->live = false;
            if (auto s = weakState.lock())
                std::erase(s->entries, e);
        } };
    }

    void publish(const Args&... args) const
    {
        const auto snapshot = state->entries; // listeners may change the list while being called
        for (const auto& entry : snapshot)
            if (entry->live)
                entry->listener(args...);
    }

    std::size_t listenerCount() const { return state->entries.size(); }

private:
    struct Entry
    {
        Listener listener;
        bool live;
    };
    struct State
    {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// An observable value. Setting publishes only when the new value differs from the current one
// (operator==: lists element by element, records field by field; a NaN differs from everything).
// In-place changes made through modify() publish every time.
// An owner may also forward every change to an object-wide signal (see bindTo).
template <typename T>
class Observable
{
public:
    Observable() = default;
    explicit Observable(T initial) : value(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value; }
    operator const T&() const { return value; }

    // Stores the value; publishes only when it differs. Returns true when it published.
    bool set(T newValue)
    {
        const bool changed = ! (value == newValue);
        value = std::move(newValue);
        if (changed)
            notify();
        return changed;
    }

    Observable& operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    // Changes the value in place and always publishes.
    template <typename Fn>
    void modify(Fn&& change)
    {
        change(value);
        notify();
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> listener)
    {
        return changed.subscribe(std::move(listener));
    }

    // Every change of this property also fires the owner's object-wide signal.
    void bindTo(Signal<>& objectChanged) { owner = &objectChanged; }

private:
    void notify()
    {
        changed.publish(value);
        if (owner != nullptr)
            owner->publish();
    }

    T value {};
    Signal<T> changed;
    Signal<>* owner = nullptr;
};

} // namespace tavo
