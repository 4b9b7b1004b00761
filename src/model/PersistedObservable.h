#pragma once

#include "model/Observable.h"

#include <functional>
#include <utility>

namespace tavo {

// An observable value that is also kept in a settings store: every assignment, changed or not, is handed to
// the writer first; the change is then published on the usual rule (only when the value differs).
// restore() sets the value read from the store without writing it back.
// Thread: the owner's (the main thread).
template <typename T>
class PersistedObservable
{
public:
    using Writer = std::function<void(const T&)>;

    PersistedObservable() = default;
    explicit PersistedObservable(T initial) : value(std::move(initial)) {}

    const T& get() const { return value.get(); }
    operator const T&() const { return value.get(); }

    // Writes the setting, then stores the value; returns true when it published.
    bool set(T newValue)
    {
        if (writer)
            writer(newValue);
        return value.set(std::move(newValue));
    }

    PersistedObservable& operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> listener)
    {
        return value.subscribe(std::move(listener));
    }

    void bindTo(Signal<>& objectChanged) { value.bindTo(objectChanged); }

    void persistWith(Writer newWriter) { writer = std::move(newWriter); }
    void restore(T stored) { value.set(std::move(stored)); }

private:
    Observable<T> value;
    Writer writer;
};

} // namespace tavo
