#pragma once

#include "model/Observable.h"

#include <functional>
#include <utility>

namespace tavo {

// An observable mixer value of a channel whose every assignment also applies it to the audio graph: the change
// is published only when the value differs, but the effect runs on every assignment, also of the same value
// and after an in-place change.
// Thread: main.
template <typename T>
class MixParameter
{
public:
    explicit MixParameter(T initial) : value(std::move(initial)) {}
    MixParameter(const MixParameter&) = delete;
    MixParameter& operator=(const MixParameter&) = delete;

    const T& get() const { return value.get(); }
    operator const T&() const { return value.get(); }

    // Stores the value (publishing when it differs), then runs the effect. Returns true when it published.
    bool set(T newValue)
    {
        const bool published = value.set(std::move(newValue));
        if (effect)
            effect();
        return published;
    }

    MixParameter& operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    template <typename Fn>
    void modify(Fn&& change)
    {
        value.modify(std::forward<Fn>(change));
        if (effect)
            effect();
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> listener)
    {
        return value.subscribe(std::move(listener));
    }

    void bindTo(Signal<>& objectChanged) { value.bindTo(objectChanged); }
    void onAssignment(std::function<void()> newEffect) { effect = std::move(newEffect); }

private:
    Observable<T> value;
    std::function<void()> effect;
};

} // namespace tavo
