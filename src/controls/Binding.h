#pragma once

#include "model/Observable.h"

#include <functional>
#include <memory>
#include <utility>

namespace tavo {

// A two-way binding a control is built with: read the value, write it, and (optionally) be told when it
// changes elsewhere so the control can repaint. The owner decides where the value lives and what a write
// does (clamp again, keep an order, mark the setlist changed); the control never keeps a copy of it.
// Thread: message thread only.
template <typename T>
struct Binding
{
    std::function<T()> get;
    std::function<void(const T&)> set;
    // Calls the listener after every change of the value; empty when nothing can change it from outside.
    std::function<Subscription(std::function<void()>)> observe;

    // Bound to an observable property (an Observable or a MixParameter): reads and assigns it, and
    // follows its published changes. The property must outlive the binding's users.
    template <typename Property>
    static Binding to(Property& property)
    {
        return { [&property] { return static_cast<T>(property.get()); },
                 [&property](const T& value) { property = value; },
                 [&property](std::function<void()> listener) {
                     return property.subscribe([listener = std::move(listener)](const auto&) { listener(); });
                 } };
    }

    // A plain value held by the binding itself (tests, previews, snapshots).
    static Binding holding(T initial)
    {
        auto value = std::make_shared<Observable<T>>(std::move(initial));
        return { [value] { return value->get(); }, [value](const T& v) { *value = v; },
                 [value](std::function<void()> listener) {
                     return value->subscribe([listener = std::move(listener)](const T&) { listener(); });
                 } };
    }

    // Follows changes when the binding can report them; the subscription ends the following.
    Subscription follow(std::function<void()> listener) const
    {
        return observe ? observe(std::move(listener)) : Subscription {};
    }
};

} // namespace tavo
