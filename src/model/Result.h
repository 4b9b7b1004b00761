#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tavo {

// The outcome of an operation that can fail: a value, or an error description meant for a diagnostic line.
// Exceptions never cross these boundaries; callers test ok() and read value() or error().
template <typename T>
class Result
{
public:
    static Result success(T value) { return Result { std::in_place_index<0>, std::move(value) }; }
    static Result failure(std::string message) { return Result { std::in_place_index<1>, Failure { std::move(message) } }; }

    bool ok() const noexcept { return state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // Only valid when ok().
    const T& value() const& { return std::get<0>(state); }
    T& value() & { return std::get<0>(state); }
    T&& value() && { return std::get<0>(std::move(state)); }

    // Only valid when !ok().
    const std::string& error() const { return std::get<1>(state).message; }

private:
    struct Failure
    {
        std::string message;
    };

    template <std::size_t index, typename V>
    Result(std::in_place_index_t<index> tag, V&& v) : state(tag, std::forward<V>(v))
    {
    }

    std::variant<T, Failure> state;
};

} // namespace tavo
